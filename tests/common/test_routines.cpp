/*
 * Tests several unrelated routines with Qt Test: Chinese capital amounts, money::text with
 * money::parse, RoundTo, the numeric key filter as a function and as an event filter on a
 * QLineEdit, and SplitString. Most checks are data-driven. Each _data slot builds rows, and the
 * matching slot fetches them by column name, so the column names in each pair must agree.
 */
#include "common/capitals.h"
#include "common/keyfilter.h"
#include "common/rounding.h"
#include "common/splitstring.h"
#include "platform/text/money.h"

#include <QLineEdit>
#include <QtTest>

#include <cmath>
#include <limits>

class TestRoutines : public QObject {
    Q_OBJECT

private slots:
    // An expected string ends in 整 when no 分 appears. A zero integer part gives no digit before 元,
    // as the rows for 0, 0.5 and .5 show, and empty text gives just 整.
    void capitals_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("capitals");
        QTest::newRow("1234.5") << "1234.5"
                                << "壹仟贰佰叁拾肆元伍角整";
        // A gap of zeros inside the number becomes a single 零, as in 101 and 100000005.
        QTest::newRow("101") << "101"
                             << "壹佰零壹元整";
        QTest::newRow("120000") << "120000"
                                << "壹拾贰万元整";
        QTest::newRow("100000000") << "100000000"
                                   << "壹亿元整";
        QTest::newRow("12.05") << "12.05"
                               << "壹拾贰元零伍分";
        QTest::newRow("12.34") << "12.34"
                               << "壹拾贰元叁角肆分";
        QTest::newRow("0") << "0"
                           << "元整";
        QTest::newRow("0.5") << "0.5"
                             << "元伍角整";
        QTest::newRow("empty") << ""
                               << "整";
        QTest::newRow("10.5") << "10.5"
                              << "壹拾元伍角整";
        QTest::newRow("1010") << "1010"
                              << "壹仟零壹拾元整";
        QTest::newRow("100000005") << "100000005"
                                   << "壹亿零伍元整";
        // A third decimal is not rounded: its digit follows 分 with no unit.
        QTest::newRow("third decimal") << "1.234"
                                       << "壹元贰角叁分肆";
        QTest::newRow("100005") << "100005"
                                << "壹拾万零伍元整";
        QTest::newRow("110000000") << "110000000"
                                   << "壹亿壹仟万元整";
        QTest::newRow("100010000") << "100010000"
                                   << "壹亿零壹万元整";
        // Nine integer digits is the most accepted; the ten-digit row in capitalsRefused is
        // refused.
        QTest::newRow("largest") << "999999999.99"
                                 << "玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
        QTest::newRow("negative") << "-12.5"
                                  << "负壹拾贰元伍角整";
        QTest::newRow("negative zero") << "-0"
                                       << "元整";
        QTest::newRow("leading zeros") << "007"
                                       << "柒元整";
        QTest::newRow("no integer digits") << ".5"
                                           << "元伍角整";
        QTest::newRow("blanks around") << " 12 "
                                       << "壹拾贰元整";
    }
    // Every row must also pass CanWriteChineseCapitals, so the two functions have to agree on what
    // they accept.
    void capitals()
    {
        QFETCH(QString, amount);
        QFETCH(QString, capitals);
        QVERIFY(CanWriteChineseCapitals(amount));
        QCOMPARE(AmountToChineseCapitals(amount), capitals);
    }

    void capitalsRefused_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::newRow("ten digits") << "1000000000";
        QTest::newRow("exponent") << "1e+21";
        // money::text writes no exponent, so this is 1e21 written out as 22 integer digits, which
        // is too long and must also be refused.
        QTest::newRow("money text of 1e21") << money::text(1e21);
        QTest::newRow("letters") << "12a";
        QTest::newRow("sign alone") << "-";
        QTest::newRow("point alone") << ".";
        QTest::newRow("grouping") << "1,000";
    }
    // The reason must quote the amount, and the conversion must give an empty string for anything
    // refused.
    void capitalsRefused()
    {
        QFETCH(QString, amount);
        QString why;
        QVERIFY(!CanWriteChineseCapitals(amount, &why));
        QVERIFY(why.contains(amount));
        QCOMPARE(AmountToChineseCapitals(amount), QString());
    }

    // The expected texts have at most 15 significant digits and no exponent. Negative zero,
    // infinity and values that round to nothing within ten decimals all print as "0" with no sign.
    void moneyText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.3";
        QTest::newRow("whole amount") << 100.0 << "100";
        QTest::newRow("one decimal") << 1234.5 << "1234.5";
        QTest::newRow("negative") << -12.5 << "-12.5";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("fifteen digits") << 1.0 / 3.0 << "0.333333333333333";
        QTest::newRow("small, no exponent") << 1e-5 << "0.00001";
        QTest::newRow("small with digits") << 0.00001234 << "0.00001234";
        QTest::newRow("large, no exponent") << 1e15 << "1000000000000000";
        // Digits past the fifteenth are rounded and replaced by zeros, so 123456789012345678
        // becomes 123456789012346000.
        QTest::newRow("past fifteen digits") << 123456789012345678.0 << "123456789012346000";
        QTest::newRow("ten decimals") << 1e-10 << "0.0000000001";
        QTest::newRow("tiny negative") << -1e-20 << "0";
        QTest::newRow("negative below ten decimals") << -4e-11 << "0";
        QTest::newRow("residue of a sum") << 10.1 + 20.2 - 30.3 << "0";
        QTest::newRow("negative small") << -0.00001 << "-0.00001";
        QTest::newRow("64-digit integer part") << 1e63 << "1" + QString(63, '0');
        // The 15 digits rounded up would pass the largest double: the ones below are kept.
        QTest::newRow("largest double") << std::numeric_limits<double>::max() << "179769313486231" + QString(294, '0');
        QTest::newRow("lowest double") << std::numeric_limits<double>::lowest()
                                       << "-179769313486231" + QString(294, '0');
        QTest::newRow("just below the largest") << 1.797693134862315e308 << "179769313486231" + QString(294, '0');
        QTest::newRow("largest rounding down") << 1.79769313486231e308 << "179769313486231" + QString(294, '0');
        // Rounding ...62296 at the fifteenth digit gives ...6230, whose trailing zero joins the
        // padding: 14 digits plus 295 zeros.
        QTest::newRow("rounding up below the top") << 1.797693134862296e308 << "17976931348623" + QString(295, '0');
        QTest::newRow("a cent short of a billion") << 999999999.99 << "999999999.99";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "0";
    }
    void moneyText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(money::text(value), text);
        // Every text it gives reads back, and reads back to itself.
        double back = -1;
        QVERIFY(money::parse(text, &back));
        QCOMPARE(money::text(back), text);
    }

    // Near the largest double, where the 15 digits could round past it, every text reads back.
    void moneyTextOfTheLargestReadsBack()
    {
        double v = std::numeric_limits<double>::max();
        // Walks 2000 doubles down from the largest, each with both signs, so every text near the
        // top is shown to read back to itself.
        for (int step = 0; step < 2000; ++step, v = std::nextafter(v, 0.0)) {
            for (const double signed_ : {v, -v}) {
                const QString text = money::text(signed_);
                double back = 0;
                QVERIFY2(money::parse(text, &back), qPrintable(text.left(20)));
                QCOMPARE(money::text(back), text);
            }
        }
        // This proves the walk reached more than 5e-15 of the largest double below it, past the
        // narrow top band where rounding to 15 digits could exceed the largest double.
        QVERIFY(std::numeric_limits<double>::max() - v > 5e-15 * std::numeric_limits<double>::max());
    }

    // These rows show RoundTo works on the exact binary value: 2.675 is stored just below the half
    // and goes down, while exact ties such as 0.125 go to the even digit. Negative digits act as
    // 0, and values that are too large or given too many digits come back unchanged.
    void roundTo_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<double>("expected");
        QTest::newRow("2.675 lies below the half") << 2.675 << 2 << 2.67;
        QTest::newRow("1.005 lies below the half") << 1.005 << 2 << 1.0;
        QTest::newRow("12.345 lies above the half") << 12.345 << 2 << 12.35;
        QTest::newRow("0.125 tie to even") << 0.125 << 2 << 0.12;
        QTest::newRow("0.375 tie to even") << 0.375 << 2 << 0.38;
        QTest::newRow("-0.125 tie to even") << -0.125 << 2 << -0.12;
        QTest::newRow("0.285 lies below the half") << 0.285 << 2 << 0.28;
        QTest::newRow("2.5 to integer") << 2.5 << 0 << 2.0;
        QTest::newRow("1.5 to integer") << 1.5 << 0 << 2.0;
        QTest::newRow("-2.5 to integer") << -2.5 << 0 << -2.0;
        QTest::newRow("negative digits round to integer") << 3.5 << -1 << 4.0;
        QTest::newRow("sum of amounts") << 0.1 + 0.2 << 2 << 0.3;
        QTest::newRow("past 64-bit integers") << 1e17 << 4 << 1e17;
        QTest::newRow("more digits than a double has") << 0.1 << 30 << 0.1;
    }
    void roundTo()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(double, expected);
        const double result = RoundTo(value, digits);
        // The result is compared with ==, and on failure it is printed to 17 digits so the exact
        // value shows.
        QVERIFY2(result == expected, qPrintable(QString::number(result, 'g', 17)));
    }

    // The key passes for digits, minus, point, backspace (8) and escape (27); plus, blank, enter
    // (13), letters and Chinese are rejected.
    void keyFilter_data()
    {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<bool>("passes");
        QTest::newRow("digit 0") << QChar(u'0') << true;
        QTest::newRow("digit 9") << QChar(u'9') << true;
        QTest::newRow("minus") << QChar(u'-') << true;
        QTest::newRow("point") << QChar(u'.') << true;
        QTest::newRow("backspace") << QChar(8) << true;
        QTest::newRow("escape") << QChar(27) << true;
        QTest::newRow("small letter") << QChar(u'a') << false;
        QTest::newRow("capital letter") << QChar(u'Z') << false;
        QTest::newRow("plus") << QChar(u'+') << false;
        QTest::newRow("blank") << QChar(u' ') << false;
        QTest::newRow("enter") << QChar(13) << false;
        QTest::newRow("Chinese") << QChar(u'中') << false;
    }
    void keyFilter()
    {
        QFETCH(QChar, key);
        QFETCH(bool, passes);
        QChar changed = key;
        // The filter both returns its result and writes it through the reference: the key itself,
        // or QChar(0) when it is rejected.
        QCOMPARE(NumericKeyFilter(changed), passes ? key : QChar(0));
        QCOMPARE(changed, passes ? key : QChar(0));
    }

    // Typing "1a.-b2 x" leaves "1.-2" because the letters and the blank are stopped. Backspace and
    // Return still reach the edit, so Return fires returnPressed once even though enter fails
    // NumericKeyFilter.
    void keyFilterOnAnEdit()
    {
        QLineEdit edit;
        NumericKeyEventFilter filter;
        edit.installEventFilter(&filter);
        QSignalSpy entered(&edit, &QLineEdit::returnPressed);
        QTest::keyClicks(&edit, "1a.-b2 x");
        QCOMPARE(edit.text(), QStringLiteral("1.-2"));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QStringLiteral("1.-"));
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(entered.count(), 1);
    }

    // Empty pieces are kept in every position, and empty text gives one empty piece rather than
    // none.
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("three pieces") << "甲|乙|丙" << QStringList{"甲", "乙", "丙"};
        QTest::newRow("empty text") << "" << QStringList{""};
        QTest::newRow("no separator") << "abc" << QStringList{"abc"};
        QTest::newRow("empty piece inside") << "a||b" << QStringList{"a", "", "b"};
        QTest::newRow("separator at the end") << "a|" << QStringList{"a", ""};
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QCOMPARE(SplitString(text, u'|'), pieces);
    }
};

// QTEST_MAIN creates a full application object, which the QLineEdit in keyFilterOnAnEdit needs.
QTEST_MAIN(TestRoutines)
#include "test_routines.moc"
