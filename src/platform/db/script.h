#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace script {

// Splits an SQL script into statements: a statement ends with ';' at the end of a line;
// lines starting with "--" are comments.
QStringList statements(const QString &scriptText);

// Runs every statement of a UTF-8 script file in one transaction. Throws sql::Error
// naming the file and the failing statement.
void runFile(const QSqlDatabase &db, const QString &path);

} // namespace script
