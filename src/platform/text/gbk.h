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

// Whether every character of text has a GBK code.
bool representable(const QString &text);

} // namespace gbk
