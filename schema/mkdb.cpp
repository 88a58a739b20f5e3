// Creates an SQLite database file from DDL and seed scripts:
//   examdesk-mkdb [--if-missing] OUTPUT.db SCRIPT.sql...
// The file is built beside its target and renamed into place, so a failure leaves nothing.
#include "platform/db/connection.h"
#include "platform/db/script.h"
#include "platform/db/sql.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool ifMissing = false;
    // --if-missing is only recognised as the very first argument.
    if (!args.isEmpty() && args.first() == QLatin1String("--if-missing")) {
        ifMissing = true;
        args.removeFirst();
    }
    // An output path and at least one script are required.
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: examdesk-mkdb [--if-missing] OUTPUT.db SCRIPT.sql...\n");
        return 2;
    }
    const QString output = QFileInfo(args.takeFirst()).absoluteFilePath();
    // With the flag, an existing output is left alone and no script runs.
    if (ifMissing && QFileInfo::exists(output))
        return 0;
    QDir().mkpath(QFileInfo(output).absolutePath());
    // A stale .new left by an earlier run is removed so that the build starts from an empty file.
    const QString temporary = output + QStringLiteral(".new");
    QFile::remove(temporary);
    {
        // The scope closes the created empty file before the connection opens it.
        QFile create(temporary);
        if (!create.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(temporary), qPrintable(create.errorString()));
            return 1;
        }
    }
    const QString name = QStringLiteral("mkdb");
    try {
        connection::openSqliteFile(name, temporary);
        // Scripts run in the order given, so DDL must come before the seeds that depend on it.
        for (const QString &path : args)
            script::runFile(QSqlDatabase::database(name), path);
    } catch (const sql::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        // The connection is closed before its file is removed.
        connection::close(name);
        QFile::remove(temporary);
        return 1;
    }
    connection::close(name);
    // QFile::rename will not replace an existing file, so the old output is removed first.
    QFile::remove(output);
    if (!QFile::rename(temporary, output)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
