/*
 * Strips every character at or below U+0020 from both ends of a string, leaving the inner text
 * untouched.
 */
#include "trim.h"

namespace text {

QString trim(const QString &value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && value.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && value.at(end - 1).unicode() <= 0x20)
        --end;
    return value.mid(begin, end - begin);
}

} // namespace text
