#pragma once

#include "platform/text/usererror.h"

#include <QString>

class Tdbhouse;

// Backup and restore of the local database file (dat/kvqdemo.db). The data module's local
// connection is closed while the file is copied and opened again afterwards.
namespace backup {

// The program folder's "backup".
QString defaultFolder();

// Why a backup or a restore did not happen, in the operator's words. Shown in an information
// box, as the backup screen has always shown them.
class Error : public UserError {
public:
    explicit Error(const QString &message)
        : UserError(message, Box::Information)
    {}
};

// Copies the live file into folder under its own name, replacing an earlier backup there.
// A symbolic link under that name is refused, never followed. Throws Error: the folder is
// not there and could not be made (one level), is the folder of the live file itself, holds
// a symbolic link under the file's name, or the copy failed (with the system's reason on a
// line of its own; an earlier backup there stays whole).
void backUp(Tdbhouse &data, const QString &folder);
// Replaces the live file by a copy of source, which must be a sound local file of this
// program (SQLite's integrity check passing, each table of schema/local.sql present with
// the same columns: names, types and keys). The replaced file stays beside it as a dated
// copy (kvqdemo-YYYYMMDD-HHMMSS.db). Throws Error: source is not there; it is the live file
// itself or no file of the program's (the message then says, on a line of its own, what
// differs); or the copy failed.
void restore(Tdbhouse &data, const QString &source);

// Writes a copy of source to target through a new temporary file beside target that is
// renamed over it at the end, so a failed copy leaves target as it was and a symbolic link
// at target is replaced, never written through. Throws Error with the system's reason.
void copyReplacing(const QString &source, const QString &target);

} // namespace backup
