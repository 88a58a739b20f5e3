#include "gbk.h"

#include <QList>

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace {

// Converts with a fresh iconv descriptor; on a character the target lacks it writes
// `replacement` and goes on. Returns false if anything was replaced.
bool convert(const char *to, const char *from, const QByteArray &in, QByteArray &out, const QByteArray &replacement,
             int unitSize)
{
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    bool clean = true;
    out.reserve(in.size() * 2 + 16);
    char *inPtr = const_cast<char *>(in.constData());
    size_t inLeft = size_t(in.size());
    char buffer[4096];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, int(sizeof buffer - outLeft));
        if (rc == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: skip one input unit and mark it.
            clean = false;
            out.append(replacement);
            size_t skip = std::min<size_t>(size_t(unitSize), inLeft);
            if (unitSize == 1 && errno == EILSEQ && inLeft >= 2 && static_cast<unsigned char>(*inPtr) >= 0x81)
                skip = 1; // a bad double-byte sequence: drop the lead byte only
            inPtr += skip;
            inLeft -= skip;
        }
    }
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, int(sizeof buffer - outLeft));
    iconv_close(cd);
    return clean;
}

QByteArray toUcs4(const QString &text)
{
    QByteArray bytes;
    const QList<uint> codes = text.toUcs4();
    bytes.resize(codes.size() * 4);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        uint c = codes[i];
        bytes[i * 4 + 0] = char(c >> 24);
        bytes[i * 4 + 1] = char(c >> 16);
        bytes[i * 4 + 2] = char(c >> 8);
        bytes[i * 4 + 3] = char(c);
    }
    return bytes;
}

} // namespace

namespace gbk {

namespace tables {
// Generated at build time (tools/gbk-gen).
extern const unsigned short gbk[0x10000];
extern const unsigned short gb18030[0x10000];
} // namespace tables

quint16 code(char16_t c)
{
    return tables::gbk[c];
}

quint16 gb18030Code(char16_t c)
{
    return tables::gb18030[c];
}

QByteArray encode(const QString &text, bool *lossless)
{
    QByteArray out;
    bool clean = convert("GBK", "UCS-4BE", toUcs4(text), out, QByteArray("?"), 4);
    if (lossless)
        *lossless = clean;
    return out;
}

QByteArray encodeGb18030(const QString &text)
{
    QByteArray out;
    convert("GB18030", "UCS-4BE", toUcs4(text), out, QByteArray("?"), 4);
    return out;
}

QString decode(const QByteArray &bytes)
{
    QByteArray out;
    convert("UTF-8", "GB18030", bytes, out, QByteArray("\xEF\xBF\xBD"), 1);
    return QString::fromUtf8(out);
}

} // namespace gbk
