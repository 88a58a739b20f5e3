/*
 * Checks that PinyinInitials and CharToPinyinInitial produce the exact expected strings of
 * initials, using Qt Test data-driven slots. examples feeds Unicode text, and bytes feeds raw GBK
 * byte arrays. singleBytes tries each byte below 0x81 on its own. levelOne walks every level-1
 * code from 0xB0A1 to 0xD7F9 and builds each expected letter from a block table plus 25
 * exceptions, which it finds by decoding each code with gbk::decode. The helper code builds the
 * two-byte input that bytes and levelOne use.
 */
#include "common/pinyin.h"
#include "platform/text/gbk.h"

#include <QtTest>

namespace {

// Splits a 16-bit GBK code into its lead byte followed by its trail byte, so 0xA2A1 becomes 0xA2
// then 0xA1; each char cast keeps only the low 8 bits.
QByteArray code(unsigned short gbk)
{
    QByteArray b;
    b.append(char(gbk >> 8));
    b.append(char(gbk & 0xFF));
    return b;
}

} // namespace

class TestPinyin : public QObject {
    Q_OBJECT

private slots:
    // ASCII letters, digits and some punctuation are expected unchanged, full-width forms come out
    // as their ASCII counterparts, and marks with no mapping vanish. Rows named for several
    // readings or a common reading fix the single letter expected for characters with more than
    // one pronunciation.
    void examples_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        QTest::newRow("心电图") << "心电图"
                                << "xdt";
        QTest::newRow("血常规") << "血常规"
                                << "xcg";
        QTest::newRow("肝功能") << "肝功能"
                                << "ggn";
        QTest::newRow("B超") << "B超"
                             << "Bc";
        QTest::newRow("全血细胞计数(CBC)") << "全血细胞计数(CBC)"
                                           << "qxxbjs(CBC)";
        QTest::newRow("①号") << "①号"
                             << "1h";
        QTest::newRow("β2微球蛋白") << "β2微球蛋白"
                                    << "b2wqdb";
        // The blank is dropped while the hyphen is kept, so "A-1 检查" gives "A-1jc".
        QTest::newRow("A-1 检查") << "A-1 检查"
                                  << "A-1jc";
        // The underscore is dropped, unlike the hyphen in the row above.
        QTest::newRow("ab_c") << "ab_c"
                              << "abc";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("several readings: 长") << "长"
                                              << "z";
        QTest::newRow("several readings: 行") << "行"
                                              << "h";
        QTest::newRow("level 2: 胱") << "胱"
                                     << "g";
        QTest::newRow("level 2: 髂") << "髂"
                                     << "q";
        QTest::newRow("level 2: 肽") << "肽"
                                     << "t";
        QTest::newRow("level 2: 亍") << "亍"
                                     << "c";
        QTest::newRow("level 2, common reading: 牙龈") << "牙龈"
                                                       << "yy";
        QTest::newRow("level 2, common reading: 豆豉") << "豆豉"
                                                       << "dc";
        QTest::newRow("level 2, common reading: 蹒跚") << "蹒跚"
                                                       << "ps";
        QTest::newRow("level 2, common reading: 川芎") << "川芎"
                                                       << "cx";
        QTest::newRow("level 2, common reading: 艹") << "艹"
                                                     << "c";
        QTest::newRow("level 2, common reading: 丬") << "丬"
                                                     << "p";
        QTest::newRow("level 2, common reading: 碌碡") << "碌碡"
                                                       << "lz";
        QTest::newRow("level 2, common reading: 蚵") << "蚵"
                                                     << "k";
        QTest::newRow("GBK/3: 丂") << "丂"
                                   << "y";
        QTest::newRow("GBK/4: 繞") << "繞"
                                   << "r";
        QTest::newRow("unit character 瓩") << "瓩"
                                           << "q";
        QTest::newRow("full-width parentheses") << "（Ａ１）"
                                                << "(A1)";
        QTest::newRow("full-width exclamation mark") << "！"
                                                     << "";
        QTest::newRow("Greek omega, capital and small") << "Ωω"
                                                        << "oo";
        QTest::newRow("Greek theta") << "θ"
                                     << "t";
        // Only the first digit of a numeral's value is expected, so twelve gives "1"; the A2 rows
        // in bytes_data likewise give "2" for twenty.
        QTest::newRow("twelve in Roman numerals") << "Ⅻ"
                                                  << "1";
        QTest::newRow("kana, Cyrillic, box drawing") << "あА─"
                                                     << "";
        // Characters outside GBK, here an emoji and the euro sign, are skipped without disturbing
        // the 心 between them.
        QTest::newRow("not in GBK") << "😀心€"
                                    << "x";
    }
    // This calls PinyinInitials with a QString; bytes calls the same name with a QByteArray of raw
    // GBK, so both overloads are covered.
    void examples()
    {
        QFETCH(QString, text);
        QFETCH(QString, initials);
        QCOMPARE(PinyinInitials(text), initials);
    }

    // Rows here use raw bytes, so they can hold malformed sequences and exact code boundaries that
    // no QString could produce.
    void bytes_data()
    {
        QTest::addColumn<QByteArray>("gbk");
        QTest::addColumn<QString>("initials");
        // A lead byte with no trail at the end of the input is dropped, and the ASCII before it is
        // kept.
        QTest::newRow("lone trailing lead byte") << QByteArray("ab\x81") << "ab";
        QTest::newRow("lone trailing 0xFF") << QByteArray("a\xFF") << "a";
        QTest::newRow("byte 0x80") << QByteArray("\x80"
                                                 "a")
                                   << "a";
        // A lead byte followed by a byte below 0x40 still takes that byte as its trail, so in 0x81
        // '1' '2' the '1' is lost and only "2" remains.
        QTest::newRow("trail below 0x40 swallows it") << QByteArray("\x81"
                                                                    "12")
                                                      << "2";
        QTest::newRow("lead 0xFF") << (code(0xFFA1) + "x") << "x";
        QTest::newRow("trail 0xFF") << (code(0xB0FF) + "x") << "x";
        QTest::newRow("trail 0x7F") << code(0x817F) << "";
        // The A2 rows probe both edges of each numeral run: inside a run only the first digit of
        // the value comes out, and the codes just before or after a run give nothing.
        QTest::newRow("A2 below the numerals") << code(0xA2A0) << "";
        QTest::newRow("A2 trail 0xFF") << code(0xA2FF) << "";
        QTest::newRow("A2A1 small roman one") << code(0xA2A1) << "1";
        QTest::newRow("A2AA small roman ten") << code(0xA2AA) << "1";
        QTest::newRow("A2AB no numeral") << code(0xA2AB) << "";
        QTest::newRow("A2B0 no numeral") << code(0xA2B0) << "";
        QTest::newRow("A2B1 one with full stop") << code(0xA2B1) << "1";
        QTest::newRow("A2C4 twenty with full stop") << code(0xA2C4) << "2";
        QTest::newRow("A2C5 parenthesised one") << code(0xA2C5) << "1";
        QTest::newRow("A2D8 parenthesised twenty") << code(0xA2D8) << "2";
        QTest::newRow("A2D9 circled one") << code(0xA2D9) << "1";
        QTest::newRow("A2E2 circled ten") << code(0xA2E2) << "1";
        QTest::newRow("A2E3 no numeral") << code(0xA2E3) << "";
        QTest::newRow("A2E5 parenthesised Chinese one") << code(0xA2E5) << "1";
        QTest::newRow("A2EE parenthesised Chinese ten") << code(0xA2EE) << "1";
        QTest::newRow("A2EF no numeral") << code(0xA2EF) << "";
        QTest::newRow("A2F1 roman one") << code(0xA2F1) << "1";
        QTest::newRow("A2F9 roman nine") << code(0xA2F9) << "9";
        QTest::newRow("A2FD no numeral") << code(0xA2FD) << "";
        // Row A3 holds full-width ASCII. Brackets, parentheses, digits and letters are kept, but
        // backslash and brace are dropped, matching the kept set in singleBytes.
        QTest::newRow("A3A8 left parenthesis") << code(0xA3A8) << "(";
        QTest::newRow("A3B0 digit zero") << code(0xA3B0) << "0";
        QTest::newRow("A3C1 capital A") << code(0xA3C1) << "A";
        QTest::newRow("A3DB left bracket") << code(0xA3DB) << "[";
        QTest::newRow("A3DC backslash") << code(0xA3DC) << "";
        QTest::newRow("A3DD right bracket") << code(0xA3DD) << "]";
        QTest::newRow("A3E1 small a") << code(0xA3E1) << "a";
        QTest::newRow("A3FA small z") << code(0xA3FA) << "z";
        QTest::newRow("A3FB brace") << code(0xA3FB) << "";
        // Greek capitals and smalls both map to a lowercase Latin initial, and the code right
        // after each Omega gives nothing.
        QTest::newRow("A6A1 Alpha") << code(0xA6A1) << "a";
        QTest::newRow("A6B8 Omega") << code(0xA6B8) << "o";
        QTest::newRow("A6B9 after Omega") << code(0xA6B9) << "";
        QTest::newRow("A6C1 alpha") << code(0xA6C1) << "a";
        QTest::newRow("A6D8 omega") << code(0xA6D8) << "o";
        QTest::newRow("A6D9 after omega") << code(0xA6D9) << "";
        // Codes in user-defined areas give an empty result.
        QTest::newRow("user-defined AAA1") << code(0xAAA1) << "";
        QTest::newRow("user-defined F8A1") << code(0xF8A1) << "";
        QTest::newRow("user-defined A140") << code(0xA140) << "";
        // This is one past 0xD7F9, the last code levelOne checks.
        QTest::newRow("D7FA after level 1") << code(0xD7FA) << "";
        QTest::newRow("8140 first GBK/3") << code(0x8140) << "y";
        QTest::newRow("D8A1 first level 2") << code(0xD8A1) << "c";
    }
    void bytes()
    {
        QFETCH(QByteArray, gbk);
        QFETCH(QString, initials);
        QCOMPARE(PinyinInitials(gbk), initials);
    }

    // Each byte from 0x00 to 0x80 is passed alone with length 1. Only bytes in kept come back as
    // themselves, and byte zero is expected empty explicitly.
    void singleBytes()
    {
        const QByteArray kept = "!\"#$%&()*+-.0123456789:<>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^abcdefghijklmnopqrstuvwxyz";
        for (int c = 0; c < 0x81; ++c) {
            const char byte = char(c);
            const QString expected = kept.contains(byte) && c != 0 ? QString(QLatin1Char(byte)) : QString();
            // The failure message is the byte in hex, so a failure names the byte that broke.
            QVERIFY2(CharToPinyinInitial(&byte, 1) == expected, qPrintable(QString::number(c, 16)));
        }
        // A length of 0 must give an empty string even though the pointer points at "a".
        QCOMPARE(CharToPinyinInitial("a", 0), QString());
    }

    // Every level-1 character takes the letter of its block in the standard's pinyin
    // order, except the 25 the table reads otherwise.
    void levelOne()
    {
        // A code belongs to the last block whose first it reaches, so blocks must stay in
        // ascending order. There are no blocks for i, u or v.
        struct Block {
            unsigned short first;
            char letter;
        };
        const Block blocks[] = {{0xB0A1, 'a'}, {0xB0C5, 'b'}, {0xB2C1, 'c'}, {0xB4EE, 'd'}, {0xB6EA, 'e'},
                                {0xB7A2, 'f'}, {0xB8C1, 'g'}, {0xB9FE, 'h'}, {0xBBF7, 'j'}, {0xBFA6, 'k'},
                                {0xC0AC, 'l'}, {0xC2E8, 'm'}, {0xC4C3, 'n'}, {0xC5B6, 'o'}, {0xC5BE, 'p'},
                                {0xC6DA, 'q'}, {0xC8BB, 'r'}, {0xC8F6, 's'}, {0xCBFA, 't'}, {0xCDDA, 'w'},
                                {0xCEF4, 'x'}, {0xD1B9, 'y'}, {0xD4D1, 'z'}};
        // This is keyed by the decoded character, so each match depends on gbk::decode turning the
        // code into the right QString.
        const QHash<QString, char> exceptions = {{"耙", 'p'}, {"辟", 'p'}, {"长", 'z'}, {"匙", 's'}, {"幢", 'z'},
                                                 {"翟", 'z'}, {"调", 't'}, {"囤", 't'}, {"脯", 'p'}, {"蛤", 'h'},
                                                 {"夯", 'b'}, {"貉", 'm'}, {"槛", 'k'}, {"侥", 'y'}, {"咯", 'g'},
                                                 {"瀑", 'b'}, {"刹", 'c'}, {"宿", 'x'}, {"厦", 's'}, {"挟", 'j'},
                                                 {"行", 'h'}, {"畜", 'c'}, {"吁", 'x'}, {"曾", 'c'}, {"栅", 's'}};

        int characters = 0;
        int otherwise = 0;
        // Lead bytes 0xB0 to 0xD7 and trail bytes 0xA1 to 0xFE give 94 codes per row. That is 40
        // rows, minus the 5 codes after 0xD7F9, which makes the 3755 checked below.
        for (int lead = 0xB0; lead <= 0xD7; ++lead) {
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                const unsigned short gbkCode = static_cast<unsigned short>(lead << 8 | trail);
                // This ends the last row at 0xD7F9; the break only leaves the trail loop, but 0xD7
                // is the last lead byte.
                if (gbkCode > 0xD7F9)
                    break;
                char letter = 0;
                // Keeping the last match picks the highest start at or below the code. For
                // example, 0xB2C0 reaches 0xB0C5 but not 0xB2C1, so it gets 'b'.
                for (const Block &b : blocks)
                    if (gbkCode >= b.first)
                        letter = b.letter;
                const QByteArray bytes = code(gbkCode);
                const QString character = gbk::decode(bytes);
                if (exceptions.contains(character)) {
                    letter = exceptions.value(character);
                    ++otherwise;
                }
                // The failure message shows the code in hex and its character.
                QVERIFY2(PinyinInitials(bytes) == QString(QLatin1Char(letter)),
                         qPrintable(QString::number(gbkCode, 16) + QLatin1Char(' ') + character));
                ++characters;
            }
        }
        // The counts show the loop covered the whole level and met each exception exactly once.
        QCOMPARE(characters, 3755);
        QCOMPARE(otherwise, 25);
    }
};

// QTEST_GUILESS_MAIN runs the slots with only a core application, since this test creates no
// widgets.
QTEST_GUILESS_MAIN(TestPinyin)
#include "test_pinyin.moc"
