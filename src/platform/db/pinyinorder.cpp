#include "pinyinorder.h"

#include <algorithm>
#include <vector>

#include <iconv.h>

namespace pinyinorder {

namespace {

// GB18030 codes are prefix-free (a two-byte code's second byte is never a digit, a
// four-byte code's always is), so two texts compare as the codes of their first
// differing characters. Each character's code is looked up, never converted per call.
class Gb18030Order {
public:
    Gb18030Order()
        : m_bmp(0x10000, 0)
    {
        iconv_t cd = iconv_open("GB18030", "UCS-4BE");
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                m_bmp[c] = Unconvertible;
            else
                m_bmp[c] = cd == iconv_t(-1) ? Unconvertible : convert(cd, c);
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }

    // The code of a character as a number that orders as its bytes (left-aligned in four).
    quint32 key(char32_t c) const
    {
        if (c < 0x10000)
            return m_bmp[c];
        if (c > 0x10FFFF)
            return Unconvertible;
        // Beyond the BMP the four-byte codes run in step with the code points.
        quint32 n = quint32(c - 0x10000);
        const quint32 b4 = 0x30 + n % 10;
        n /= 10;
        const quint32 b3 = 0x81 + n % 126;
        n /= 126;
        const quint32 b2 = 0x30 + n % 10;
        n /= 10;
        const quint32 b1 = 0x90 + n;
        return b1 << 24 | b2 << 16 | b3 << 8 | b4;
    }

    int compare(const unsigned char *a, int lenA, const unsigned char *b, int lenB) const
    {
        int i = 0;
        const int common = std::min(lenA, lenB);
        while (i < common && a[i] == b[i])
            ++i;
        if (i == common)
            return lenA < lenB ? -1 : (lenA > lenB ? 1 : 0);
        // Back to the first byte of the character that differs.
        while (i > 0 && (a[i] & 0xC0) == 0x80)
            --i;
        int ia = i;
        int ib = i;
        while (ia < lenA && ib < lenB) {
            const quint32 ka = key(next(a, lenA, ia));
            const quint32 kb = key(next(b, lenB, ib));
            if (ka != kb)
                return ka < kb ? -1 : 1;
        }
        const int restA = lenA - ia;
        const int restB = lenB - ib;
        return restA == restB ? 0 : (restA < restB ? -1 : 1);
    }

private:
    // What the converter gives a character GB18030 lacks: '?'.
    static constexpr quint32 Unconvertible = quint32('?') << 24;

    static quint32 convert(iconv_t cd, char32_t c)
    {
        char in[4] = {char(c >> 24), char((c >> 16) & 0xFF), char((c >> 8) & 0xFF), char(c & 0xFF)};
        unsigned char out[8] = {};
        char *inp = in;
        char *outp = reinterpret_cast<char *>(out);
        size_t inLeft = sizeof in;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1))
            return Unconvertible;
        const size_t n = sizeof out - outLeft;
        if (n == 0 || n > 4)
            return Unconvertible;
        quint32 k = 0;
        for (size_t j = 0; j < 4; ++j)
            k = k << 8 | (j < n ? out[j] : 0);
        return k;
    }

    // Decodes the UTF-8 character at i and moves past it; a malformed byte reads as U+FFFD.
    static char32_t next(const unsigned char *s, int len, int &i)
    {
        const unsigned char c = s[i];
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            return c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            ++i;
            return 0xFFFD;
        }
        if (i + extra >= len) {
            i = len;
            return 0xFFFD;
        }
        for (int j = 1; j <= extra; ++j) {
            if ((s[i + j] & 0xC0) != 0x80) {
                ++i;
                return 0xFFFD;
            }
            cp = cp << 6 | (s[i + j] & 0x3F);
        }
        i += extra + 1;
        return cp;
    }

    std::vector<quint32> m_bmp;
};

const Gb18030Order &order()
{
    static const Gb18030Order table;
    return table;
}

// The code point at i of UTF-16 text, moving past it; a lone surrogate reads as itself.
char32_t next(QStringView text, qsizetype &i)
{
    const char16_t u = text[i].unicode();
    ++i;
    if (QChar::isHighSurrogate(u) && i < text.size() && QChar::isLowSurrogate(text[i].unicode()))
        return QChar::surrogateToUcs4(u, text[i++].unicode());
    return u;
}

} // namespace

quint32 key(char32_t c)
{
    return order().key(c);
}

int compare(QStringView a, QStringView b)
{
    const Gb18030Order &o = order();
    qsizetype i = 0;
    const qsizetype common = std::min(a.size(), b.size());
    while (i < common && a[i] == b[i])
        ++i;
    // Back to the first unit of the character that differs.
    if (i > 0 && i < common && QChar::isLowSurrogate(a[i].unicode()))
        --i;
    qsizetype ia = i;
    qsizetype ib = i;
    while (ia < a.size() && ib < b.size()) {
        const quint32 ka = o.key(next(a, ia));
        const quint32 kb = o.key(next(b, ib));
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    const bool restA = ia < a.size();
    const bool restB = ib < b.size();
    return restA == restB ? 0 : (restA ? 1 : -1);
}

int compareUtf8(const unsigned char *a, int lenA, const unsigned char *b, int lenB)
{
    return order().compare(a, lenA, b, lenB);
}

} // namespace pinyinorder
