#pragma once

#include <QString>

class Tdbhouse;

// Backup and restore of the local database file (dat/kvqdemo.db). The data module's local
// connection is closed while the file is copied and opened again afterwards.
namespace backup {

// The program folder's "backup".
QString defaultFolder();

enum class Result {
    Done,
    FolderMissing, // the backup folder is not there and could not be made (one level)
    WrongFolder,   // the folder of the live file itself
    SourceMissing, // the file to restore is not there
    WrongSource,   // the live file itself, or not a sound local file of this program
    TargetIsLink,  // the backup file's name in the folder is a symbolic link
    CopyFailed
};

// Copies the live file into folder under its own name, replacing an earlier backup there.
// A symbolic link under that name is refused, never followed.
Result backUp(Tdbhouse &data, const QString &folder, QString *error = nullptr);
// Replaces the live file by a copy of source, which must be a sound local file of this
// program (SQLite's integrity check passing, each table of schema/local.sql present with
// the same columns: names, types and keys). The replaced file stays beside it as a dated
// copy (kvqdemo-YYYYMMDD-HHMMSS.db). WrongSource for another file, *error saying what
// differs when it is no file of the program's.
Result restore(Tdbhouse &data, const QString &source, QString *error = nullptr);

// Writes a copy of source to target through a new temporary file beside target that is
// renamed over it at the end, so a failed copy leaves target as it was and a symbolic link
// at target is replaced, never written through.
bool copyReplacing(const QString &source, const QString &target, QString *error = nullptr);

} // namespace backup
