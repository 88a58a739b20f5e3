#pragma once

#include <QStringView>
#include <QtGlobal>

// Chinese text in the order the databases sort it ("pinyin" on SQLite, the dialect's
// order on the servers): the byte order of its GB18030 codes. That is pinyin order for the
// common characters, with digits and Latin letters (capitals first) before them. Lists
// sorted on the desk use it too, so a click on a title orders as the database did.
namespace pinyinorder {

// The GB18030 code of a character as a number that orders as its bytes (left-aligned in
// four); a character GB18030 lacks reads as '?'.
quint32 key(char32_t c);

// <0, 0 or >0 as a sorts before, with or after b.
int compare(QStringView a, QStringView b);
int compareUtf8(const unsigned char *a, int lenA, const unsigned char *b, int lenB);

} // namespace pinyinorder
