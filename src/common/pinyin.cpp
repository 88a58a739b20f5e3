#include "pinyin.h"

#include "platform/text/gbk.h"

#include <QList>

#include <array>

// Initials of the GBK double-byte codes outside GB 2312 level 1 (pinyintable.cpp).
extern const char pinyinInitialTable[];

namespace {

constexpr int tableColumns = 0xFE - 0x40 + 1; // trail bytes 0x40 to 0xFE, 0x7F included

// GB 2312 level 1 (B0A1 to D7F9) is ordered by pinyin: each letter runs from its first
// code to the next letter's.
struct Block {
    unsigned short first;
    char letter;
};
constexpr std::array<Block, 23> level1Blocks = {{
    {0xB0A1, 'a'}, {0xB0C5, 'b'}, {0xB2C1, 'c'}, {0xB4EE, 'd'}, {0xB6EA, 'e'}, {0xB7A2, 'f'},
    {0xB8C1, 'g'}, {0xB9FE, 'h'}, {0xBBF7, 'j'}, {0xBFA6, 'k'}, {0xC0AC, 'l'}, {0xC2E8, 'm'},
    {0xC4C3, 'n'}, {0xC5B6, 'o'}, {0xC5BE, 'p'}, {0xC6DA, 'q'}, {0xC8BB, 'r'}, {0xC8F6, 's'},
    {0xCBFA, 't'}, {0xCDDA, 'w'}, {0xCEF4, 'x'}, {0xD1B9, 'y'}, {0xD4D1, 'z'},
}};
constexpr unsigned short level1Last = 0xD7F9;

// Level-1 characters read by another of their readings than their place in the order.
constexpr std::array<Block, 25> level1Exceptions = {{
    {0xB0D2, 'p'}, // 耙 pa
    {0xB1D9, 'p'}, // 辟 pi
    {0xB3A4, 'z'}, // 长 zhang
    {0xB3D7, 's'}, // 匙 shi
    {0xB4B1, 'z'}, // 幢 zhuang
    {0xB5D4, 'z'}, // 翟 zhai
    {0xB5F7, 't'}, // 调 tiao
    {0xB6DA, 't'}, // 囤 tun
    {0xB8AC, 'p'}, // 脯 pu
    {0xB8F2, 'h'}, // 蛤 ha
    {0xBABB, 'b'}, // 夯 ben
    {0xBAD1, 'm'}, // 貉 mo
    {0xBCF7, 'k'}, // 槛 kan
    {0xBDC4, 'y'}, // 侥 yao
    {0xBFA9, 'g'}, // 咯 ge
    {0xC6D9, 'b'}, // 瀑 bao
    {0xC9B2, 'c'}, // 刹 cha
    {0xCBDE, 'x'}, // 宿 xiu
    {0xCFC3, 's'}, // 厦 sha
    {0xD0AE, 'j'}, // 挟 jia
    {0xD0D0, 'h'}, // 行 hang
    {0xD0F3, 'c'}, // 畜 chu
    {0xD3F5, 'x'}, // 吁 xu
    {0xD4F8, 'c'}, // 曾 ceng
    {0xD5A4, 's'}, // 栅 shan
}};

char level1Initial(unsigned short code)
{
    for (const Block &e : level1Exceptions)
        if (e.first == code)
            return e.letter;
    char letter = 0;
    for (const Block &b : level1Blocks)
        if (code >= b.first)
            letter = b.letter;
    return letter;
}

// Row 0xA2: the value of the numbered symbols (ⅰ, ⒈, ⑴, ①, ㈠, Ⅰ ...), 0 for none.
int numeralValue(unsigned char trail)
{
    struct Run {
        unsigned char first, last;
    };
    static constexpr Run runs[] = {{0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8}, {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}};
    for (const Run &r : runs)
        if (trail >= r.first && trail <= r.last)
            return trail - r.first + 1;
    return 0;
}

// Row 0xA6: Greek capitals (A1 to B8) and small letters (C1 to D8), alpha to omega.
char greekInitial(unsigned char trail)
{
    static constexpr char initials[] = "abgdezetiklmnxoprstupkpo";
    if (trail >= 0xA1 && trail <= 0xB8)
        return initials[trail - 0xA1];
    if (trail >= 0xC1 && trail <= 0xD8)
        return initials[trail - 0xC1];
    return 0;
}

// Row 0xA3: full-width parentheses, digits, letters and square brackets.
char fullWidthAscii(unsigned char trail)
{
    const bool kept = trail == 0xA8 || trail == 0xA9 || (trail >= 0xB0 && trail <= 0xB9)
                      || (trail >= 0xC1 && trail <= 0xDB) || trail == 0xDD || (trail >= 0xE1 && trail <= 0xFA);
    return kept ? char(trail - 0x80) : 0;
}

// The single-byte characters a mnemonic keeps.
bool keptSingleByte(unsigned char c)
{
    if (c < 0x21 || c > 0x7A)
        return false;
    switch (c) {
    case '\'':
    case ',':
    case '/':
    case ';':
    case '=':
    case '\\':
    case '_':
    case '`':
        return false;
    default:
        return true;
    }
}

char doubleByteInitial(unsigned char lead, unsigned char trail)
{
    switch (lead) {
    case 0xA2: {
        const int value = numeralValue(trail);
        return value ? QByteArray::number(value).at(0) : 0;
    }
    case 0xA3:
        return fullWidthAscii(trail);
    case 0xA6:
        return greekInitial(trail);
    default:
        break;
    }
    if (lead == 0xFF || trail == 0xFF)
        return 0;
    const unsigned short code = static_cast<unsigned short>(lead << 8 | trail);
    if (lead >= 0xB0 && lead <= 0xD7 && trail >= 0xA1 && code <= level1Last)
        return level1Initial(code);
    const char c = pinyinInitialTable[(lead - 0x81) * tableColumns + (trail - 0x40)];
    return c == '.' ? 0 : c;
}

} // namespace

bool IsGbkLeadByte(unsigned char byte)
{
    return byte >= 0x81;
}

QString CharToPinyinInitial(const char *bytes, int length)
{
    if (length <= 0)
        return QString();
    const auto lead = static_cast<unsigned char>(bytes[0]);
    char initial = 0;
    if (length == 2 && IsGbkLeadByte(lead) && static_cast<unsigned char>(bytes[1]) >= 0x40)
        initial = doubleByteInitial(lead, static_cast<unsigned char>(bytes[1]));
    else if (keptSingleByte(lead))
        initial = char(lead);
    return initial ? QString(QLatin1Char(initial)) : QString();
}

QString PinyinInitials(const QByteArray &gbkText)
{
    QString result;
    const char *p = gbkText.constData();
    const char *end = p + gbkText.size();
    while (p < end) {
        const int length = IsGbkLeadByte(static_cast<unsigned char>(*p)) && p + 1 < end ? 2 : 1;
        result += CharToPinyinInitial(p, length);
        p += length;
    }
    return result;
}

QString PinyinInitials(const QString &text)
{
    bool lossless = true;
    QByteArray bytes = gbk::encode(text, &lossless);
    if (!lossless) {
        // Encode character by character and leave out those GBK lacks.
        bytes.clear();
        const QList<uint> codes = text.toUcs4();
        for (uint code : codes) {
            const char32_t one[] = {char32_t(code)};
            bool ok = true;
            const QByteArray encoded = gbk::encode(QString::fromUcs4(one, 1), &ok);
            if (ok)
                bytes += encoded;
        }
    }
    return PinyinInitials(bytes);
}
