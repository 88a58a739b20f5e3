/*
 * Splits text at each separator and keeps the empty pieces.
 */
#include "splitstring.h"

QStringList SplitString(const QString &text, QChar separator)
{
    return text.split(separator, Qt::KeepEmptyParts);
}
