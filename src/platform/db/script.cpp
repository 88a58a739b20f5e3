/*
 * Splits SQL scripts into statements and runs script files through the sql layer. runFile() reads
 * the whole file and cuts it with statements(). It then executes each statement directly inside
 * one sql::Transaction, so any failure stops before commit and the transaction's destructor rolls
 * the file back.
 */
#include "script.h"

#include "sql.h"

#include <QFile>

namespace script {

QStringList statements(const QString &scriptText)
{
    QStringList result;
    QString current;
    const QStringList lines = scriptText.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // Comment lines are dropped whole, so a ';' ending a comment line never ends a statement.
        if (line.isEmpty() || line.startsWith(QLatin1String("--")))
            continue;
        current += raw + QLatin1Char('\n');
        if (line.endsWith(QLatin1Char(';'))) {
            QString s = current.trimmed();
            // Removes the final ';'. A lone ';' leaves nothing and is skipped.
            s.chop(1);
            if (!s.trimmed().isEmpty())
                result << s;
            current.clear();
        }
    }
    // Text after the last ';' still becomes a statement.
    if (!current.trimmed().isEmpty())
        result << current.trimmed();
    return result;
}

void runFile(const QSqlDatabase &db, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw sql::Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
    const QStringList list = statements(QString::fromUtf8(file.readAll()));
    sql::Transaction transaction(db);
    for (const QString &s : list) {
        try {
            sql::direct(db, s);
        } catch (const sql::Error &e) {
            // The message names the file and the first 200 characters of the statement, while the
            // cause and native code pass through unchanged.
            throw sql::Error(QStringLiteral("%1: %2\n%3").arg(path, e.message(), s.left(200)), e.cause(),
                             e.nativeCode());
        }
    }
    transaction.commit();
}

} // namespace script
