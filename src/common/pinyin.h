#pragma once

#include <QByteArray>
#include <QString>

// Search mnemonics: the initial letters of the Mandarin readings of a text's characters
// ("心电图" gives "xdt", "B超" gives "Bc"). Full-width letters, digits and parentheses give
// their ASCII forms, numbered symbols their first digit ("①号" gives "1h"), Greek letters the
// first letter of their transliteration; blanks, punctuation other than !"#$%&()*+-.:<>?@[]^
// and characters without a reading give nothing. Pure functions, cheap enough for every keystroke.

// The initials of a text in GBK bytes.
QString PinyinInitials(const QByteArray &gbkText);
// The initials of a text; characters GBK cannot encode give nothing.
QString PinyinInitials(const QString &text);

// The initial of one character given by its first byte and length (1 or 2), or an empty text.
QString CharToPinyinInitial(const char *bytes, int length);

// Whether a byte starts a GBK double-byte character (0x81 or above).
bool IsGbkLeadByte(unsigned char byte);
