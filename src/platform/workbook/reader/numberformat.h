#pragma once

#include <string>
#include <vector>

// A cell's number format (its code, as "0.00", "\"K\"000" or "yyyy-mm-dd") applied to a
// number the way the spreadsheet program shows it: digit placeholders with their zero
// padding, decimals, grouping, percent and the literal text around them. Dates and times
// come out in the program's own forms ("yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss", "hh:mm:ss"),
// computed in closed form. What the format would show that cannot be written here (an
// exponent, a fraction, a condition, Chinese numerals) is not guessed at.
namespace numberformat {

struct Shown {
    enum Kind {
        General,     // the number in its shortest form: the format adds nothing
        Text,        // text holds the number as shown
        Unsupported, // the format shows the number in a way this cannot write
        BadDate,     // a date format on a number that is no date from 1900 (1904) to 9999-12-31
        BadTime,     // a time format on a number outside a day (0 to 1)
    };
    Kind kind = General;
    std::string text; // UTF-8
};

class Format {
public:
    // The format of a code in UTF-8; "General" and "@" show numbers in their shortest form.
    explicit Format(const std::string &code);
    // A format whose code cannot be read: every number in it is Unsupported.
    static Format unreadable();

    bool isGeneral() const { return m_general; }
    bool isDate() const { return m_date || m_time; }
    // The number as the format shows it; date1904 is the workbook's day count.
    Shown show(double value, bool date1904) const;

private:
    struct Token {
        enum Kind { Literal, Zero, Hash, Question, Point, Group, Percent, GeneralNumber };
        Kind kind = Literal;
        std::string text;
    };
    struct Section {
        std::vector<Token> tokens;
        bool supported = true;
        bool hasDigits = false;
        bool empty = true;
    };

    void parseSection(const std::string &code, Section &section);
    std::string render(const Section &section, double magnitude, bool minus, bool &ok) const;

    std::vector<Section> m_sections;
    bool m_general = false;
    bool m_date = false;
    bool m_time = false;
    bool m_unsupported = false;
};

// A date in the proleptic Gregorian calendar from a count of days since 1970-01-01.
void civilFromDays(long long days, int &year, unsigned &month, unsigned &day);

// The number as a cell of the General format shows it: whole numbers up to 2^53 in full,
// others with at most 15 significant digits, never in exponent form.
std::string generalText(double value);

} // namespace numberformat
