#pragma once

#include <QByteArray>
#include <QString>

// GBK (code page 936) text as the rest of the centre's files use it, through iconv.
namespace gbk {

// Encodes to GBK. Characters GBK lacks become '?' and clear *lossless.
QByteArray encode(const QString &text, bool *lossless = nullptr);

// Encodes to GB18030: GBK for every character GBK has, four-byte codes for the rest.
QByteArray encodeGb18030(const QString &text);

// Decodes GBK (or GB18030, its superset). Invalid bytes become U+FFFD.
QString decode(const QByteArray &bytes);

// The GBK code of a character of the BMP by lookup, as encode() gives it: the two-byte code,
// or a byte below 0x80; 0 where GBK has none, and for codes not every reader knows (private
// use, glibc's 0x80 for the euro sign).
quint16 code(char16_t c);

// The GB18030 code of a character of the BMP where it takes two bytes, as encodeGb18030()
// gives it; 0 for one byte, four bytes and surrogates.
quint16 gb18030Code(char16_t c);

} // namespace gbk
