/*
 * Parses spreadsheet number format codes and shows a cell's number the way the code lays it out,
 * or reports that it cannot. The constructor decides whether a code is General, too long, or a
 * list of ';'-separated sections, and parseSection turns each section into tokens while setting
 * the date and time flags shared by the whole format. show then chooses between the date or time
 * path, which prints a fixed year-month-day and hour:minute:second form through civilFromDays, and
 * the number path. The number path picks a section by sign and hands it to render, which gets
 * rounded digits from digitsOf and General text from generalText.
 */
#include "numberformat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace numberformat {

namespace {

// Every whole number up to this is exact in a double, so such values are printed in full rather
// than cut to 15 significant digits.
constexpr double ExactLimit = 9007199254740992.0; // 2^53

// Lowers ASCII letters only; the bytes of multibyte UTF-8 characters pass through unchanged.
std::string lower(const std::string &s)
{
    std::string out = s;
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

// The length of the UTF-8 character that starts at s[at] (1 for a stray byte).
size_t charLength(const std::string &s, size_t at)
{
    // The lead byte gives the length, and a continuation byte counts as 1. The result is clipped
    // at the string's end, so "\xE2\x82" at 0 gives 2, not 3, and callers never step past the
    // code.
    const unsigned char c = static_cast<unsigned char>(s[at]);
    size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return at + n <= s.size() ? n : s.size() - at;
}

// word must already be lower case: only the string's ASCII letters are lowered before comparing,
// and running out of string is a mismatch.
bool startsWithNoCase(const std::string &s, size_t at, const char *word)
{
    for (size_t i = 0; word[i]; ++i) {
        if (at + i >= s.size())
            return false;
        char c = s[at + i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

// The decimal digits of value (not negative) rounded half away from zero to decimals
// places: the whole part without leading zeros ("" for 0) and exactly decimals digits
// after the point. Spreadsheets show at most 15 significant digits, whole numbers up to
// 2^53 excepted; scale multiplies by 10^scale (percent).
void digitsOf(double value, int scale, int decimals, std::string &whole, std::string &fraction)
{
    // Whole-number path: 12 with scale 2 and 2 decimals gives whole "1200" and fraction "00", and
    // 0 gives an empty whole.
    if (value == std::trunc(value) && value <= ExactLimit) {
        whole = value == 0.0 ? std::string() : std::to_string(static_cast<unsigned long long>(value));
        if (!whole.empty())
            whole.append(size_t(scale), '0');
        fraction.assign(size_t(decimals), '0');
        return;
    }
    char buffer[40];
    // "%.14e" yields 15 significant digits. 1234.5678 prints as 1.23456780000000e+03, so the
    // mantissa is "123456780000000" and the exponent is 3.
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    std::string mantissa;
    const char *p = buffer;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            mantissa += *p;
    }
    // For 1234.5678 and scale 0, point is 4. For 0.125 in percent, scale 2, point is -1+1+2 = 2,
    // which shows 12.5.
    const long point = (*p == 'e' ? std::atol(p + 1) : 0) + 1 + scale; // digits before the point
    std::string all; // whole and fraction digits, the point after `point` of them
    long at = point;
    // 0.00123 has exponent -3, so point is -2. Two zeros are put before "123…" and the whole part
    // stays empty.
    if (point <= 0) {
        all = std::string(size_t(-point), '0') + mantissa;
        at = 0;
    } else {
        all = mantissa;
        // A value above 2^53 that is not whole has more places before the point than the
        // mantissa's 15 digits, so zeros fill the gap.
        if (long(all.size()) < point)
            all.append(size_t(point - long(all.size())), '0');
    }
    const size_t keep = size_t(at) + size_t(decimals);
    // The first digit past keep decides the rounding. Since value is a magnitude, this rounds half
    // away from zero.
    if (all.size() > keep) {
        const bool up = all[keep] >= '5';
        all.resize(keep);
        // The carry runs left over nines. For 9.996 with 2 decimals, "999" becomes "000", a '1' is
        // put in front and at grows, giving whole "10" and fraction "00".
        if (up) {
            long i = long(keep) - 1;
            for (; i >= 0 && all[size_t(i)] == '9'; --i)
                all[size_t(i)] = '0';
            if (i >= 0) {
                ++all[size_t(i)];
            } else {
                all.insert(all.begin(), '1');
                ++at;
            }
        }
    } else {
        all.append(keep - all.size(), '0');
    }
    whole = all.substr(0, size_t(at));
    fraction = all.substr(size_t(at));
    // Leading zeros are dropped so a zero whole part is "", the same as on the exact path.
    const size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? std::string() : whole.substr(first);
}

// Appends value with at least width digits.
void appendDigits(std::string &out, unsigned value, int width)
{
    // Digits are collected least significant first and then copied out reversed, padded with zeros
    // to width: 7 at width 2 gives "07".
    char digits[12];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    while (n > 0)
        out += digits[--n];
}

} // namespace

// Converts a day count where 0 is 1970-01-01 into a proleptic Gregorian date. It shifts the count
// to start on a 1 March, splits it into 400-year eras of 146097 days, and finds the year of the
// era and the day within a March-based year, so the leap day comes last. It then maps the
// March-based month back to 1–12 and moves January and February into the next year.
void civilFromDays(long long days, int &year, unsigned &month, unsigned &day)
{
    days += 719468;
    // Floor division, so negative counts land in the era before rather than rounding toward zero.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Returns whole numbers up to 2^53 in full. Other numbers get 15 significant digits with trailing
// zeros dropped and no exponent form. Non-finite values and magnitudes under 5e-11 give "0".
std::string generalText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) <= ExactLimit) {
        if (value == 0.0)
            return "0";
        return std::to_string(static_cast<long long>(value));
    }
    if (!std::isfinite(value) || std::fabs(value) < 5e-11)
        return "0";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    const char *p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::string digits;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits += *p;
    }
    // 0.1 + 0.2 prints as 3.00000000000000e-01, leaving digits "3" and exponent -1, which gives
    // "0.3".
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty())
        return "0";
    std::string s;
    // 1.5e-3 gives "0.0015"; 1.5e20 gives "15" followed by 19 zeros; 1234.5 gives "1234.5".
    if (exponent < 0)
        s = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    else if (digits.size() <= size_t(exponent) + 1)
        s = digits + std::string(size_t(exponent) + 1 - digits.size(), '0');
    else
        s = digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
    return negative ? "-" + s : s;
}

Format::Format(const std::string &code)
{
    const std::string low = lower(code);
    // An empty code, "General" in any case, or "@" is General, and show then returns a default
    // Shown.
    if (code.empty() || low == "general" || code == "@") {
        m_general = true;
        return;
    }
    // Spreadsheets take codes of 255 characters and 30 decimals at most.
    if (code.size() > 1024) {
        m_unsupported = true;
        return;
    }
    // Sections for positive numbers, negative ones, zero and text, split at ';' outside
    // quotes, brackets and escapes.
    std::vector<std::string> parts(1);
    // Quoted text, bracketed parts and escaped characters are copied whole, so a ';' inside them
    // does not split. An unterminated quote or bracket runs to the end, and "0;[Red]-0" gives two
    // sections.
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const size_t end = code.find('"', i + 1);
            const size_t stop = end == std::string::npos ? code.size() : end + 1;
            parts.back() += code.substr(i, stop - i);
            i = stop - 1;
        } else if (c == '[') {
            const size_t end = code.find(']', i + 1);
            const size_t stop = end == std::string::npos ? code.size() : end + 1;
            parts.back() += code.substr(i, stop - i);
            i = stop - 1;
        } else if ((c == '\\' || c == '_' || c == '*') && i + 1 < code.size()) {
            // The escape sign stays together with the whole UTF-8 character after it.
            const size_t n = 1 + charLength(code, i + 1);
            parts.back() += code.substr(i, n);
            i += n - 1;
        } else if (c == ';') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    // Every section is parsed, so a date letter in any of them makes the whole format a date or
    // time. show only ever picks one of the first three sections.
    for (const std::string &part : parts) {
        m_sections.emplace_back();
        parseSection(part, m_sections.back());
    }
}

void Format::parseSection(const std::string &code, Section &section)
{
    // Letters of dates and times in the order they come: 'y', 'd', 'm', 'h', 's', 'a' (AM/PM).
    std::string dateLetters;
    bool unknownLetter = false;
    bool text = false;
    bool slash = false;
    // Adjacent literal text merges into one token, so the tokens alternate between literals and
    // placeholders.
    auto literal = [&section](const std::string &t) {
        if (!section.tokens.empty() && section.tokens.back().kind == Token::Literal)
            section.tokens.back().text += t;
        else
            section.tokens.push_back(Token{Token::Literal, t});
    };
    auto add = [&section](Token::Kind kind) { section.tokens.push_back(Token{kind, {}}); };
    for (size_t i = 0; i < code.size();) {
        // empty stays true only for a section with no characters at all, such as the middle one of
        // "0;;0".
        section.empty = false;
        const char c = code[i];
        if (c == '"') {
            size_t end = code.find('"', i + 1);
            if (end == std::string::npos)
                end = code.size();
            literal(code.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == '\\' && i + 1 < code.size()) {
            const size_t n = charLength(code, i + 1);
            literal(code.substr(i + 1, n));
            i += 1 + n;
            continue;
        }
        // '_' leaves room as wide as the next character, written as one blank. '*' fills with the
        // next character, which is written as nothing. Both consume that character.
        if ((c == '_' || c == '*') && i + 1 < code.size()) {
            if (c == '_')
                literal(" "); // room as wide as the character: a blank in text
            i += 1 + charLength(code, i + 1);
            continue;
        }
        if (c == '[') {
            size_t end = code.find(']', i + 1);
            if (end == std::string::npos)
                end = code.size();
            const std::string inside = code.substr(i + 1, end - i - 1);
            const std::string low = lower(inside);
            i = end + 1;
            static const char *colours[] = {"black", "blue", "cyan", "green", "magenta", "red", "white", "yellow"};
            // Colours, including numbered ones like "[Color12]", do not change the text and are
            // skipped.
            bool colour = low.rfind("color", 0) == 0;
            for (const char *name : colours)
                colour = colour || low == name;
            if (colour)
                continue;
            // A currency part such as "[$€-407]" adds the text between '$' and the first dash,
            // here "€".
            if (!inside.empty() && inside[0] == '$') {
                const size_t dash = inside.find('-');
                literal(inside.substr(1, dash == std::string::npos ? std::string::npos : dash - 1));
                continue;
            }
            // Elapsed time such as "[h]" or "[mm]" uses one repeated letter. A minutes 'm' becomes
            // 'n' so it is never taken for a month.
            if (!low.empty() && low.find_first_not_of(low[0]) == std::string::npos
                && (low[0] == 'h' || low[0] == 'm' || low[0] == 's')) {
                dateLetters += low[0] == 'm' ? 'n' : low[0]; // elapsed minutes are minutes
                continue;
            }
            // A condition ([>100]), Chinese numerals ([DBNum1]) and the like.
            m_unsupported = true;
            continue;
        }
        // A General inside a longer code, such as General followed by a quoted unit, becomes one
        // token that render fills with generalText.
        if (startsWithNoCase(code, i, "general")) {
            add(Token::GeneralNumber);
            i += 7;
            continue;
        }
        // "am/pm" and "a/p" are matched before single letters, because 'a' and 'p' would otherwise
        // be unknown letters.
        if (startsWithNoCase(code, i, "am/pm") || startsWithNoCase(code, i, "a/p")) {
            dateLetters += 'a';
            i += startsWithNoCase(code, i, "am/pm") ? 5 : 3;
            continue;
        }
        const char l = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        // Only 'e' followed by a sign is an exponent; a bare 'e' is an era, handled below.
        if ((l == 'e') && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
            m_unsupported = true; // an exponent
            i += 2;
            continue;
        }
        switch (l) {
        case '0':
            add(Token::Zero);
            section.hasDigits = true;
            break;
        case '#':
            add(Token::Hash);
            section.hasDigits = true;
            break;
        case '?':
            add(Token::Question);
            section.hasDigits = true;
            break;
        // Only the first '.' is the decimal point; any later one is plain text.
        case '.': {
            bool point = false;
            for (const Token &t : section.tokens)
                point = point || t.kind == Token::Point;
            if (point)
                literal(".");
            else
                add(Token::Point);
            break;
        }
        case ',':
            add(Token::Group);
            break;
        case '%':
            add(Token::Percent);
            break;
        case '@':
            text = true;
            break;
        // In a date, '/' is just a separator. Next to digit places it makes a fraction, refused
        // after the loop.
        case '/':
            slash = true;
            literal("/");
            break;
        case 'y':
        case 'd':
        case 'm':
        case 'h':
        case 's':
            dateLetters += l;
            break;
        case 'e':
        case 'g':
        case 'b':
            dateLetters += 'y'; // eras and Buddhist years: a date
            break;
        default:
            // An unknown ASCII letter refuses the section. Any other character, including a whole
            // UTF-8 character, is copied as text.
            if ((l >= 'a' && l <= 'z'))
                unknownLetter = true;
            else
                literal(code.substr(i, charLength(code, i)));
            i += charLength(code, i);
            continue;
        }
        ++i;
    }
    // Dates and times skip the number checks and never use the tokens, since show prints them in
    // its own fixed form.
    if (!dateLetters.empty()) {
        // "hh" is one hours field, "mm" one month or minutes field.
        std::string fields;
        // Repeats are collapsed, so the letters of "yyyy-mm-dd" become "ymd" and those of
        // "hh:mm:ss" become "hms".
        for (char d : dateLetters) {
            if (fields.empty() || fields.back() != d)
                fields += d;
        }
        dateLetters = fields;
        // A month 'm' right after hours or right before seconds is minutes.
        for (size_t k = 0; k < dateLetters.size(); ++k) {
            const char d = dateLetters[k];
            if (d == 'y' || d == 'd') {
                m_date = true;
            } else if (d == 'h' || d == 's' || d == 'a' || d == 'n') {
                m_time = true;
            } else if (d == 'm') {
                // In "ymd" the 'm' sits between 'y' and 'd', so it is a month; in "hms" it follows
                // 'h', so it is minutes.
                const bool minutes = (k > 0 && dateLetters[k - 1] == 'h')
                                     || (k + 1 < dateLetters.size() && dateLetters[k + 1] == 's');
                (minutes ? m_time : m_date) = true;
            }
        }
        return;
    }
    if (unknownLetter || text || (slash && section.hasDigits))
        section.supported = false; // letters it cannot place, text in a number, a fraction
    // Commas between digit placeholders of the whole part group thousands; after the last
    // one they divide by a thousand, which is not written here.
    bool digitSeen = false, point = false;
    for (size_t k = 0; k < section.tokens.size(); ++k) {
        const Token::Kind kind = section.tokens[k].kind;
        if (kind == Token::Point)
            point = true;
        if (kind == Token::Zero || kind == Token::Hash || kind == Token::Question)
            digitSeen = true;
        if (kind != Token::Group)
            continue;
        bool digitAfter = false;
        for (size_t j = k + 1; j < section.tokens.size() && section.tokens[j].kind != Token::Point; ++j) {
            const Token::Kind after = section.tokens[j].kind;
            digitAfter = digitAfter || after == Token::Zero || after == Token::Hash || after == Token::Question;
        }
        // With no digit places a comma is just text. Otherwise a comma after the point, before any
        // digit, or with no digit after it (a scaling "0,") refuses the section, while "#,##0"
        // passes.
        if (!section.hasDigits) {
            section.tokens[k] = Token{Token::Literal, ","};
        } else if (point || !digitSeen || !digitAfter) {
            section.supported = false;
        }
    }
    bool general = false;
    for (const Token &t : section.tokens)
        general = general || t.kind == Token::GeneralNumber;
    // General mixed with digit places cannot be laid out here.
    if (general && section.hasDigits)
        section.supported = false;
}

std::string Format::render(const Section &section, double magnitude, bool minus, bool &ok) const
{
    // Unsupported sections return empty text with ok false, and show turns that into Unsupported.
    ok = section.supported;
    if (!ok)
        return {};
    const std::vector<Token> &tokens = section.tokens;
    int scale = 0, decimals = 0;
    bool point = false, grouping = false;
    std::vector<size_t> wholePlaces;
    // Each '%' multiplies by 100 (scale 2). Digit places after the point count decimals, and those
    // before it are remembered by token index.
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token::Kind kind = tokens[k].kind;
        if (kind == Token::Percent)
            scale += 2;
        else if (kind == Token::Point)
            point = true;
        else if (kind == Token::Group)
            grouping = true;
        else if ((kind == Token::Zero || kind == Token::Hash || kind == Token::Question) && point)
            ++decimals;
        else if (kind == Token::Zero || kind == Token::Hash || kind == Token::Question)
            wholePlaces.push_back(k);
    }
    // These bounds also cap the strings digitsOf and the padding below can build.
    if (decimals > 30 || wholePlaces.size() > 64) {
        ok = false;
        return {};
    }
    std::string whole, fraction;
    bool anyDigit = false;
    std::vector<std::string> out(tokens.size());
    bool generalNumber = false;
    // Literal, percent and General tokens fill their own slots. Group tokens stay empty and the
    // digit slots are filled below.
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind == Token::GeneralNumber) {
            out[k] = generalText(minus ? -magnitude : magnitude);
            generalNumber = true;
        } else if (tokens[k].kind == Token::Literal) {
            out[k] = tokens[k].text;
        } else if (tokens[k].kind == Token::Percent) {
            out[k] = "%";
        }
    }
    // Literal-only sections and General tokens are just joined, and no minus sign is added here.
    if (generalNumber || !section.hasDigits) {
        std::string s;
        for (const std::string &piece : out)
            s += piece;
        return s;
    }
    digitsOf(magnitude, scale, decimals, whole, fraction);
    // A number that rounds to all zeros gets no minus sign, so -0.001 in "0.00" shows "0.00".
    anyDigit = !whole.empty() || fraction.find_first_not_of('0') != std::string::npos;

    if (grouping) {
        // For "#,##0", the only '0' is the last of four places, so least is 1 and 0.4 shows "0".
        // 1234567 shows "1,234,567".
        size_t least = 0; // digits shown at least: from the first '0' placeholder on
        for (size_t j = 0; j < wholePlaces.size(); ++j) {
            if (tokens[wholePlaces[j]].kind == Token::Zero) {
                least = wholePlaces.size() - j;
                break;
            }
        }
        std::string digits = whole;
        if (digits.size() < least)
            digits.insert(0, least - digits.size(), '0');
        std::string grouped;
        for (size_t j = 0; j < digits.size(); ++j) {
            if (j > 0 && (digits.size() - j) % 3 == 0)
                grouped += ',';
            grouped += digits[j];
        }
        // All grouped digits go into the first whole place, and the remaining places show nothing.
        for (size_t j = 0; j < wholePlaces.size(); ++j)
            out[wholePlaces[j]] = j == 0 ? grouped : std::string();
    } else {
        // Digits fill the placeholders from the right; what is left goes before the first.
        long d = long(whole.size()) - 1;
        for (size_t j = wholePlaces.size(); j-- > 0;) {
            const Token::Kind kind = tokens[wholePlaces[j]].kind;
            if (d >= 0)
                out[wholePlaces[j]] = std::string(1, whole[size_t(d--)]);
            else
                out[wholePlaces[j]] = kind == Token::Zero ? "0" : kind == Token::Question ? " " : "";
        }
        if (d >= 0 && !wholePlaces.empty())
            out[wholePlaces[0]] = whole.substr(0, size_t(d) + 1) + out[wholePlaces[0]];
    }
    // Decimals: trailing zeros of '#' places are left out, of '?' places blanked.
    size_t k = 0;
    // last ends up one past the last place that shows something: a nonzero digit or any '0' place.
    // In "0.0#" with 1.5, fraction "50" keeps only the '5', giving "1.5".
    size_t last = 0; // places up to here show their digit
    std::vector<size_t> fractionPlaces;
    bool afterPoint = false;
    for (size_t j = 0; j < tokens.size(); ++j) {
        if (tokens[j].kind == Token::Point) {
            afterPoint = true;
            // ".00" with 12.5 has no whole place, so the whole digits go into the point's slot,
            // giving "12.50".
            if (wholePlaces.empty() && !whole.empty())
                out[j] = whole; // no whole-part placeholder: the digits still show
        } else if (afterPoint
                   && (tokens[j].kind == Token::Zero || tokens[j].kind == Token::Hash
                       || tokens[j].kind == Token::Question)) {
            fractionPlaces.push_back(j);
            if (fraction[k] != '0' || tokens[j].kind == Token::Zero)
                last = k + 1;
            ++k;
        }
    }
    for (size_t j = 0; j < fractionPlaces.size(); ++j) {
        const Token::Kind kind = tokens[fractionPlaces[j]].kind;
        out[fractionPlaces[j]] = j < last ? std::string(1, fraction[j]) : kind == Token::Question ? " " : "";
    }
    // The point is appended after whatever its slot already holds, so whole digits placed there
    // come before it.
    for (size_t j = 0; j < tokens.size(); ++j) {
        if (tokens[j].kind == Token::Point)
            out[j] += ".";
    }
    // The sign goes before everything, literals included. It only appears when the positive
    // section formats a negative number.
    std::string s = minus && anyDigit ? "-" : "";
    for (const std::string &piece : out)
        s += piece;
    return s;
}

// A format that is neither General nor renderable, so show always reports Unsupported.
Format Format::unreadable()
{
    Format format{std::string()};
    format.m_general = false;
    format.m_unsupported = true;
    return format;
}

Shown Format::show(double value, bool date1904) const
{
    Shown shown;
    if (m_general)
        return shown;
    if (m_unsupported) {
        shown.kind = Shown::Unsupported;
        return shown;
    }
    if (m_date || m_time) {
        const bool dateOnly = m_date && !m_time;
        const bool timeOnly = m_time && !m_date;
        if (!std::isfinite(value)) {
            shown.kind = timeOnly ? Shown::BadTime : Shown::BadDate;
            return shown;
        }
        // Time-only formats take only values in [0, 1). "hh:mm" with 1.5 gives BadTime.
        if (timeOnly && (value < 0.0 || value >= 1.0)) {
            shown.kind = Shown::BadTime;
            return shown;
        }
        double whole = std::floor(value);
        // Seconds are rounded to the nearest one. A value just below a whole day rounds to 86400
        // and rolls into the next day as 00:00:00.
        long long seconds = dateOnly ? 0 : std::llround((value - whole) * 86400.0);
        if (seconds >= 86400) {
            seconds -= 86400;
            whole += 1.0;
        }
        std::string time;
        if (!dateOnly) {
            appendDigits(time, unsigned(seconds / 3600), 2);
            time += ':';
            appendDigits(time, unsigned(seconds / 60 % 60), 2);
            time += ':';
            appendDigits(time, unsigned(seconds % 60), 2);
        }
        if (timeOnly) {
            shown.kind = Shown::Text;
            shown.text = time;
            return shown;
        }
        // Day 1 is 1900-01-01, and the spreadsheet counts a 29 February 1900 (day 60) that
        // never was; in the 1904 count day 0 is 1904-01-01. The last day shown is 9999-12-31.
        const double first = date1904 ? 0.0 : 1.0;
        const double lastDay = date1904 ? 2957003.0 : 2958465.0;
        if (whole < first || whole > lastDay) {
            shown.kind = Shown::BadDate;
            return shown;
        }
        const long long n = static_cast<long long>(whole);
        std::string date;
        if (!date1904 && n == 60) {
            date = "1900-02-29";
        } else {
            // Serial 25569 gives day 0, which is 1970-01-01. Days after the fictitious 29 February
            // lose one more. In the 1904 count, serial 0 gives -24107, which is 1904-01-01.
            const long long days = date1904 ? n - 24107 : n - 25567 - (n < 60 ? 1 : 2);
            int year = 0;
            unsigned month = 0, day = 0;
            civilFromDays(days, year, month, day);
            appendDigits(date, unsigned(year), 4);
            date += '-';
            appendDigits(date, month, 2);
            date += '-';
            appendDigits(date, day, 2);
        }
        shown.kind = Shown::Text;
        shown.text = dateOnly ? date : date + " " + time;
        return shown;
    }
    if (!std::isfinite(value)) {
        shown.kind = Shown::Unsupported;
        return shown;
    }
    // The section for the number: positive (and zero), negative, zero.
    const Section *section = &m_sections[0];
    bool minus = value < 0.0;
    if (m_sections.size() >= 2 && value < 0.0) {
        section = &m_sections[1];
        minus = false;
    } else if (m_sections.size() >= 3 && value == 0.0) {
        section = &m_sections[2];
    }
    // An empty chosen section hides the number: "0;;" shows negatives as empty text.
    if (section->empty) {
        shown.kind = Shown::Text;
        return shown;
    }
    bool ok = true;
    shown.text = render(*section, std::fabs(value), minus, ok);
    shown.kind = ok ? Shown::Text : Shown::Unsupported;
    return shown;
}

} // namespace numberformat
