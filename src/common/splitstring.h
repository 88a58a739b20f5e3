#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Splits text at every separator; the last piece is always there, possibly empty:
// "a||b" gives a, "", b; "a|" gives a, ""; an empty text gives one empty piece.
QStringList SplitString(const QString &text, QChar separator);
