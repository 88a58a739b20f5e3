#include "biffscan.h"

#include <freexl.h>
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace biffscan {

namespace {

constexpr uint32_t EndOfChain = 0xFFFFFFFE;

bool read16(const std::string &d, size_t at, uint16_t &v)
{
    if (at > d.size() || d.size() - at < 2)
        return false;
    v = uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
    return true;
}

bool read32(const std::string &d, size_t at, uint32_t &v)
{
    if (at > d.size() || d.size() - at < 4)
        return false;
    v = uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16
        | uint32_t(uint8_t(d[at + 3])) << 24;
    return true;
}

void appendUtf8(std::string &out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The compound document: sectors chained through the allocation table.
class Ole2 {
public:
    explicit Ole2(const std::string &file)
        : m_file(file)
    {}

    bool stream(std::string &out, std::string &why)
    {
        uint16_t shift = 0, miniShift = 0;
        uint32_t fatCount = 0, firstDir = 0, cutoff = 0, firstMiniFat = 0, miniFatCount = 0, firstDifat = 0,
                 difatCount = 0;
        if (!read16(m_file, 0x1E, shift) || !read16(m_file, 0x20, miniShift) || !read32(m_file, 0x2C, fatCount)
            || !read32(m_file, 0x30, firstDir) || !read32(m_file, 0x38, cutoff) || !read32(m_file, 0x3C, firstMiniFat)
            || !read32(m_file, 0x40, miniFatCount) || !read32(m_file, 0x44, firstDifat)
            || !read32(m_file, 0x48, difatCount) || m_file.size() < 512)
            return fail(why, "compound document header cut short");
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return fail(why, "compound document sector size");
        m_sectorSize = size_t(1) << shift;
        m_sectors = (m_file.size() + m_sectorSize - 1) / m_sectorSize - 1;
        if (fatCount > m_sectors || difatCount > m_sectors)
            return fail(why, "allocation table larger than the file");

        std::vector<uint32_t> fatSectors;
        for (uint32_t i = 0; i < fatCount && i < 109; ++i) {
            uint32_t s = 0;
            read32(m_file, 0x4C + 4 * i, s);
            fatSectors.push_back(s);
        }
        uint32_t difat = firstDifat;
        for (uint32_t k = 0; k < difatCount && fatSectors.size() < fatCount; ++k) {
            if (difat >= m_sectors)
                return fail(why, "allocation table index outside the file");
            const size_t base = (size_t(difat) + 1) * m_sectorSize;
            const size_t perSector = m_sectorSize / 4 - 1;
            for (size_t i = 0; i < perSector && fatSectors.size() < fatCount; ++i) {
                uint32_t s = 0;
                if (!read32(m_file, base + 4 * i, s))
                    return fail(why, "allocation table index cut short");
                fatSectors.push_back(s);
            }
            if (!read32(m_file, base + 4 * perSector, difat))
                return fail(why, "allocation table index cut short");
        }
        if (fatSectors.size() < fatCount)
            return fail(why, "allocation table incomplete");
        for (uint32_t s : fatSectors) {
            if (s >= m_sectors)
                return fail(why, "allocation table outside the file");
            const size_t base = (size_t(s) + 1) * m_sectorSize;
            for (size_t i = 0; i < m_sectorSize / 4; ++i) {
                uint32_t next = EndOfChain;
                read32(m_file, base + 4 * i, next); // a last sector cut short reads as free entries
                m_fat.push_back(next);
            }
        }

        std::string directory;
        if (!chain(
                m_fat, firstDir, [this](uint32_t s, std::string &o) { return sector(s, o); }, directory))
            return fail(why, "directory chain broken");
        struct Entry {
            uint32_t start = 0, size = 0;
        } root, wanted;
        bool haveRoot = false, haveWanted = false, wantedIsBook = false;
        for (size_t at = 0; at + 128 <= directory.size(); at += 128) {
            uint16_t nameBytes = 0;
            read16(directory, at + 64, nameBytes);
            const uint8_t type = uint8_t(directory[at + 66]);
            std::string name;
            for (size_t i = 0; i + 2 < nameBytes && i < 62; i += 2) {
                uint16_t ch = 0;
                read16(directory, at + i, ch);
                name += ch < 0x80 ? char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch) : '?';
            }
            Entry e;
            read32(directory, at + 116, e.start);
            read32(directory, at + 120, e.size);
            if (type == 5 && !haveRoot) {
                root = e;
                haveRoot = true;
            } else if (type == 2 && (name == "workbook" || (name == "book" && !haveWanted))) {
                wanted = e;
                wantedIsBook = name == "book";
                haveWanted = true;
            }
        }
        (void)wantedIsBook;
        if (!haveWanted)
            return fail(why, "no workbook stream");
        if (wanted.size > m_file.size())
            return fail(why, "workbook stream larger than the file");
        if (wanted.size < cutoff) {
            if (!haveRoot)
                return fail(why, "no root entry");
            std::string miniFatBytes, miniStream;
            if (miniFatCount > m_sectors
                || !chain(
                    m_fat, firstMiniFat, [this](uint32_t s, std::string &o) { return sector(s, o); }, miniFatBytes)
                || !chain(
                    m_fat, root.start, [this](uint32_t s, std::string &o) { return sector(s, o); }, miniStream))
                return fail(why, "small-stream chain broken");
            std::vector<uint32_t> miniFat(miniFatBytes.size() / 4);
            for (size_t i = 0; i < miniFat.size(); ++i)
                read32(miniFatBytes, 4 * i, miniFat[i]);
            auto miniSector = [&miniStream](uint32_t s, std::string &o) {
                const size_t at = size_t(s) * 64;
                if (at >= miniStream.size())
                    return false;
                o.append(miniStream, at, 64);
                return true;
            };
            if (!chain(miniFat, wanted.start, miniSector, out))
                return fail(why, "workbook stream chain broken");
        } else if (!chain(
                       m_fat, wanted.start, [this](uint32_t s, std::string &o) { return sector(s, o); }, out)) {
            return fail(why, "workbook stream chain broken");
        }
        if (out.size() < wanted.size)
            return fail(why, "workbook stream cut short");
        out.resize(wanted.size);
        return true;
    }

private:
    static bool fail(std::string &why, const char *what)
    {
        why = what;
        return false;
    }

    bool sector(uint32_t s, std::string &out) const
    {
        if (s >= m_sectors)
            return false;
        const size_t at = (size_t(s) + 1) * m_sectorSize;
        out.append(m_file, at, m_sectorSize);
        return true;
    }

    // Follows a chain from start to its end mark; a loop or a link outside the table
    // breaks it.
    template <typename Sector>
    static bool chain(const std::vector<uint32_t> &table, uint32_t start, Sector sectorAt, std::string &out)
    {
        uint32_t s = start;
        for (size_t steps = 0; s != EndOfChain; ++steps) {
            if (s >= table.size() || steps > table.size() || !sectorAt(s, out))
                return false;
            s = table[s];
        }
        return true;
    }

    const std::string &m_file;
    size_t m_sectorSize = 512;
    size_t m_sectors = 0;
    std::vector<uint32_t> m_fat;
};

struct Record {
    uint16_t type = 0;
    size_t data = 0;
    uint16_t length = 0;
};

bool nextRecord(const std::string &s, size_t &at, Record &r)
{
    if (!read16(s, at, r.type) || !read16(s, at + 2, r.length))
        return false;
    r.data = at + 4;
    if (r.data + r.length > s.size())
        return false;
    at = r.data + r.length;
    return true;
}

// Text in a code page as UTF-8; false when the code page is unknown or the bytes are
// not valid in it.
bool codePageToUtf8(const std::string &bytes, unsigned codePage, std::string &out)
{
    if (codePage == 1200)
        return false;
    const std::string name = codePage == 367 || codePage == 0 ? "CP1252" : "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == iconv_t(-1))
        return false;
    std::string in = bytes;
    out.assign(in.size() * 4 + 4, '\0');
    char *inp = in.data();
    size_t inLeft = in.size();
    char *outp = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1) || inLeft != 0)
        return false;
    out.resize(out.size() - outLeft);
    return true;
}

// The text of a STRING record that follows a formula with a text result.
bool stringRecordText(const std::string &s, const Record &r, int version, unsigned codePage, std::string &out)
{
    if (version == 8) {
        uint16_t count = 0;
        if (!read16(s, r.data, count) || r.length < 3)
            return false;
        const uint8_t flags = uint8_t(s[r.data + 2]);
        if (flags & 0x0C)
            return false;
        const bool wide = flags & 0x01;
        const size_t bytes = size_t(count) * (wide ? 2 : 1);
        if (size_t(r.length) - 3 < bytes)
            return false; // continued in another record: not for a formula's result
        const size_t at = r.data + 3;
        for (size_t i = 0; i < count; ++i) {
            if (!wide) {
                appendUtf8(out, uint8_t(s[at + i]));
                continue;
            }
            uint16_t u = 0;
            read16(s, at + 2 * i, u);
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
                uint16_t low = 0;
                read16(s, at + 2 * (i + 1), low);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    appendUtf8(out, 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
            if (u >= 0xD800 && u <= 0xDFFF)
                return false;
            appendUtf8(out, u);
        }
        return true;
    }
    size_t at = r.data;
    size_t count = 0;
    if (version == 2) {
        if (r.length < 1)
            return false;
        count = uint8_t(s[at]);
        at += 1;
    } else {
        uint16_t c = 0;
        if (!read16(s, at, c))
            return false;
        count = c;
        at += 2;
    }
    if (at + count > r.data + r.length)
        return false;
    return codePageToUtf8(s.substr(at, count), codePage, out);
}

bool isCellRecord(uint16_t type)
{
    switch (type) {
    case 0x0001:
    case 0x0002:
    case 0x0003:
    case 0x0004:
    case 0x0005:
    case 0x0006: // BIFF2 cells
    case 0x0201:
    case 0x0203:
    case 0x0204:
    case 0x0205:
    case 0x0206:
    case 0x0406: // BIFF3/4
    case 0x00BD:
    case 0x00BE:
    case 0x00D6:
    case 0x00FD:
    case 0x027E: // BIFF5/8
        return true;
    default:
        return false;
    }
}

// Text in the encoding iconv knows by name, as UTF-8; false when it is not valid there.
class Converter {
public:
    ~Converter()
    {
        for (auto &[name, cd] : m_open) {
            if (cd != iconv_t(-1))
                iconv_close(cd);
        }
    }

    bool toUtf8(const std::string &encoding, const char *bytes, size_t size, std::string &out)
    {
        auto it = m_open.find(encoding);
        if (it == m_open.end())
            it = m_open.emplace(encoding, iconv_open("UTF-8", encoding.c_str())).first;
        iconv_t cd = it->second;
        if (cd == iconv_t(-1))
            return false;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string in(bytes, size);
        out.assign(size * 4 + 4, '\0');
        char *inp = in.data();
        size_t inLeft = in.size();
        char *outp = out.data();
        size_t outLeft = out.size();
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || inLeft != 0)
            return false;
        out.resize(out.size() - outLeft);
        return true;
    }

private:
    std::map<std::string, iconv_t> m_open;
};

// The value records of a sheet as the workbook library reads them: the same record
// types for each BIFF version, the same numbers, and numbers whose cell format shows a
// date or time turned into the same text. The library sizes the sheet by its DIMENSION
// record, or else by the last row and column holding a value.
class CellReader {
public:
    CellReader(int version, bool keep, Scan &scan)
        : m_version(version)
        , m_keep(keep)
        , m_scan(scan)
    {}

    // A record of the workbook globals (BIFF5/8) or of a BIFF2-4 sheet that is not a
    // cell: code page, date mode, number formats, cell formats, the sheet's area.
    void other(const std::string &s, const Record &r)
    {
        uint16_t v = 0;
        if (r.type == 0x0042 && read16(s, r.data, v))
            m_codePage = v;
        else if (r.type == 0x0022 && read16(s, r.data, v))
            m_dateMode = v;
        else if (r.type == formatType())
            format(s, r);
        else if (r.type == xfType())
            xf(s, r);
        else if (r.type == (m_version == 2 ? 0x0000 : 0x0200))
            dimension(s, r);
    }

    // The first sheet's name from its BOUNDSHEET record (BIFF5/8).
    void sheetName(const std::string &s, const Record &r)
    {
        if (!m_keep || r.length < 8)
            return;
        const size_t count = uint8_t(s[r.data + 6]);
        if (m_version == 5) {
            if (7 + count <= r.length)
                text(s.data() + r.data + 7, count, m_scan.sheetName);
            return;
        }
        const bool wide = s[r.data + 7] != 0;
        if (8 + count * (wide ? 2 : 1) <= r.length)
            unicode(s.data() + r.data + 8, count, wide, m_scan.sheetName);
    }

    // The shared strings of a BIFF8 workbook: the SST record and its CONTINUE records.
    void sharedStrings(const std::string &s, const std::vector<Record> &parts)
    {
        if (!m_keep || parts.empty())
            return;
        Pieces in(s, parts);
        uint32_t unique = 0;
        if (!in.skip(4) || !in.u32(unique))
            return;
        for (uint32_t i = 0; i < unique; ++i) {
            uint16_t count = 0;
            uint8_t flags = 0;
            if (!in.u16(count) || !in.u8(flags))
                return;
            uint16_t runs = 0;
            uint32_t extra = 0;
            if ((flags & 0x08) && !in.u16(runs))
                return;
            if ((flags & 0x04) && !in.u32(extra))
                return;
            std::u16string units;
            bool wide = flags & 0x01;
            for (size_t left = count; left > 0;) {
                if (in.atPieceEnd()) {
                    // A string continued in the next record starts it with its flags again.
                    uint8_t again = 0;
                    if (!in.u8(again))
                        return;
                    wide = again & 0x01;
                }
                const size_t here = std::min(left, in.leftInPiece() / (wide ? 2 : 1));
                if (here == 0)
                    return;
                for (size_t k = 0; k < here; ++k) {
                    uint16_t u = 0;
                    uint8_t b = 0;
                    if (wide ? !in.u16(u) : !in.u8(b))
                        return;
                    units.push_back(wide ? char16_t(u) : char16_t(b));
                }
                left -= here;
            }
            if (!in.skip(size_t(runs) * 4 + extra))
                return;
            std::string utf8;
            m_strings.push_back(unicode16(units, utf8) ? std::optional<std::string>(utf8) : std::nullopt);
        }
    }

    // A cell record of the sheet; false when it is cut short.
    bool cell(const std::string &s, const Record &r)
    {
        const char *d = s.data() + r.data;
        const size_t n = r.length;
        auto u16 = [d](size_t at) { return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8); };
        auto u32 = [d](size_t at) {
            return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16
                   | uint32_t(uint8_t(d[at + 3])) << 24;
        };
        if (n < 4)
            return false;
        const unsigned row = u16(0);
        unsigned column = u16(2);
        const bool v2 = m_version == 2;
        switch (r.type) {
        case 0x0002: // INTEGER (BIFF2)
            if (!v2)
                return true;
            if (n < 9)
                return false;
            integerCell(row, column, uint8_t(d[4]) & 0x3F, u16(7));
            return true;
        case 0x0003: // NUMBER (BIFF2)
        case 0x0203: {
            if (v2 != (r.type == 0x0003))
                return true;
            const size_t at = v2 ? 7 : 6;
            if (n < at + 8)
                return false;
            double value;
            std::memcpy(&value, d + at, 8);
            numberCell(row, column, v2 ? uint8_t(d[4]) & 0x3F : u16(4), value);
            return true;
        }
        case 0x0005: // BOOLERR (BIFF2)
        case 0x0205: {
            if (v2 != (r.type == 0x0005))
                return true;
            const size_t at = v2 ? 7 : 6;
            if (n < at + 1)
                return false;
            CellValue v;
            v.integer = d[at] != 0 ? 1 : 0;
            put(row, column, std::move(v));
            return true;
        }
        case 0x027E: // RK
            if (v2)
                return true;
            if (n < 10)
                return false;
            rkCell(row, column, u16(4), u32(6));
            return true;
        case 0x00BD: // MULRK
            if (m_version < 5)
                return true;
            for (size_t at = 4; at + 6 < n; at += 6, ++column)
                rkCell(row, column, u16(at), u32(at + 2));
            return true;
        case 0x0004: // LABEL (BIFF2)
        case 0x0204: {
            if (v2 != (r.type == 0x0004))
                return true;
            size_t count = 0;
            if (v2) {
                if (n < 8)
                    return false;
                count = uint8_t(d[7]);
            } else {
                if (n < 8)
                    return false;
                count = u16(6);
            }
            CellValue v;
            v.kind = CellValue::Text;
            if (m_version == 8) {
                if (n < 9)
                    return false;
                const uint8_t flags = uint8_t(d[8]);
                const size_t start = 9 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
                const bool wide = flags & 0x01;
                if (start + count * (wide ? 2 : 1) > n)
                    return false;
                if (m_keep && !unicode(d + start, count, wide, v.text))
                    return fail(FREEXL_INVALID_CHARACTER);
            } else {
                if (8 + count > n)
                    return false;
                if (m_keep && !text(d + 8, count, v.text))
                    return fail(m_unknownCodePage ? FREEXL_UNSUPPORTED_CHARSET : FREEXL_INVALID_CHARACTER);
            }
            put(row, column, std::move(v));
            return true;
        }
        case 0x00FD: { // LABELSST
            if (m_version != 8)
                return true;
            if (n < 10)
                return false;
            const uint32_t index = u32(6);
            if (m_keep && (index >= m_strings.size() || !m_strings[index]))
                return fail(FREEXL_BIFF_ILLEGAL_SST_INDEX);
            CellValue v;
            v.kind = CellValue::Text;
            if (m_keep)
                v.text = *m_strings[index];
            put(row, column, std::move(v));
            return true;
        }
        default:
            return true;
        }
    }

    void formula(unsigned row, unsigned column)
    {
        (void)row;
        (void)column;
        ++m_scan.valueCells;
    }

    // Sets the sheet's area once the sheet has been walked.
    void finish()
    {
        if (m_declared) {
            m_scan.rows = m_rows;
            m_scan.columns = m_columns;
        } else if (m_any) {
            m_scan.rows = uint64_t(m_lastRow) + 1;
            m_scan.columns = uint64_t(m_lastColumn) + 1;
        }
        if (m_keep && m_declared) {
            for (const auto &[at, value] : m_scan.cells) {
                if (at.first >= m_rows || at.second >= m_columns) {
                    fail(FREEXL_ILLEGAL_CELL_ROW_COL);
                    break;
                }
            }
        }
        if (m_keep && m_scan.sheetName.empty() && m_version < 5)
            m_scan.sheetName = "Worksheet";
    }

private:
    enum class Shown { Number, Date, DateTime, Time };

    // The records split over CONTINUE records, read as one run of bytes that knows
    // where each record ends.
    class Pieces {
    public:
        Pieces(const std::string &s, const std::vector<Record> &parts)
            : m_s(s)
            , m_parts(parts)
        {
            m_at = m_parts[0].data;
        }
        bool atPieceEnd() const { return m_at == end() && m_piece + 1 < m_parts.size(); }
        size_t leftInPiece() const { return end() - m_at; }
        bool u8(uint8_t &v)
        {
            if (!ensure(1))
                return false;
            v = uint8_t(m_s[m_at++]);
            return true;
        }
        bool u16(uint16_t &v)
        {
            uint8_t a = 0, b = 0;
            if (!u8(a) || !u8(b))
                return false;
            v = uint16_t(a | b << 8);
            return true;
        }
        bool u32(uint32_t &v)
        {
            uint16_t a = 0, b = 0;
            if (!u16(a) || !u16(b))
                return false;
            v = uint32_t(a) | uint32_t(b) << 16;
            return true;
        }
        bool skip(size_t count)
        {
            while (count > 0) {
                if (!ensure(1))
                    return false;
                const size_t here = std::min(count, end() - m_at);
                m_at += here;
                count -= here;
            }
            return true;
        }

    private:
        size_t end() const { return m_parts[m_piece].data + m_parts[m_piece].length; }
        bool ensure(size_t)
        {
            while (m_at == end()) {
                if (m_piece + 1 >= m_parts.size())
                    return false;
                m_at = m_parts[++m_piece].data;
            }
            return true;
        }

        const std::string &m_s;
        const std::vector<Record> &m_parts;
        size_t m_piece = 0;
        size_t m_at = 0;
    };

    uint16_t formatType() const { return m_version <= 3 ? 0x001E : 0x041E; }
    uint16_t xfType() const
    {
        return m_version == 2 ? 0x0043 : m_version == 3 ? 0x0243 : m_version == 4 ? 0x0443 : 0x00E0;
    }

    bool fail(int code)
    {
        if (m_scan.libraryError == 0)
            m_scan.libraryError = code;
        return true;
    }

    // The encoding the library reads text of this code page in; empty when it knows none.
    std::string encoding() const
    {
        switch (m_codePage) {
        case 0: // no CODEPAGE record
        case 0x04E4:
        case 0x8001:
            return "CP1252";
        case 0x016F:
            return "ASCII";
        case 0x04B0:
            return "UTF-16LE";
        case 0x2710:
        case 0x8000:
            return "MacRoman";
        case 437:
        case 720:
        case 737:
        case 775:
        case 850:
        case 852:
        case 855:
        case 857:
        case 858:
        case 860:
        case 861:
        case 862:
        case 863:
        case 864:
        case 865:
        case 866:
        case 869:
        case 874:
        case 932:
        case 936:
        case 949:
        case 950:
        case 1250:
        case 1251:
        case 1253:
        case 1254:
        case 1255:
        case 1256:
        case 1257:
        case 1258:
        case 1361:
            return "CP" + std::to_string(m_codePage);
        default:
            return {};
        }
    }

    bool text(const char *bytes, size_t size, std::string &out)
    {
        const std::string name = encoding();
        m_unknownCodePage = name.empty();
        return !name.empty() && m_converter.toUtf8(name, bytes, size, out);
    }

    bool unicode(const char *bytes, size_t count, bool wide, std::string &out)
    {
        std::u16string units;
        for (size_t i = 0; i < count; ++i)
            units.push_back(wide ? char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8)
                                 : char16_t(uint8_t(bytes[i])));
        return unicode16(units, out);
    }

    bool unicode16(const std::u16string &units, std::string &out)
    {
        std::string bytes;
        for (char16_t u : units) {
            bytes += char(u & 0xFF);
            bytes += char(u >> 8);
        }
        return m_converter.toUtf8("UTF-16LE", bytes.data(), bytes.size(), out);
    }

    void format(const std::string &s, const Record &r)
    {
        // BIFF2-4 number formats are numbered in the order they come; BIFF5/8 name theirs.
        uint16_t index = uint16_t(m_nextFormat++);
        std::string utf8;
        bool ok = false;
        if (m_version <= 3) {
            if (r.length >= 1 && 1 + size_t(uint8_t(s[r.data])) <= r.length)
                ok = text(s.data() + r.data + 1, uint8_t(s[r.data]), utf8);
        } else if (m_version == 4) {
            if (r.length >= 3 && 3 + size_t(uint8_t(s[r.data + 2])) <= r.length)
                ok = text(s.data() + r.data + 3, uint8_t(s[r.data + 2]), utf8);
        } else {
            if (!read16(s, r.data, index) || r.length < 3)
                return;
            if (m_version == 5) {
                const size_t count = uint8_t(s[r.data + 2]);
                ok = 3 + count <= r.length && text(s.data() + r.data + 3, count, utf8);
            } else {
                uint16_t count = 0;
                read16(s, r.data + 2, count);
                if (r.length < 5)
                    return;
                const uint8_t flags = uint8_t(s[r.data + 4]);
                const size_t start = 5 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
                const bool wide = flags & 0x01;
                ok = start + size_t(count) * (wide ? 2 : 1) <= r.length
                     && unicode(s.data() + r.data + start, count, wide, utf8);
            }
        }
        if (!ok)
            return;
        int y = 0, m = 0, d = 0, h = 0, sec = 0;
        for (char c : utf8) {
            switch (c) {
            case 'Y':
            case 'y':
                ++y;
                break;
            case 'M':
            case 'm':
                ++m;
                break;
            case 'D':
            case 'd':
                ++d;
                break;
            case 'H':
            case 'h':
                ++h;
                break;
            case 'S':
            case 's':
                ++sec;
                break;
            default:
                break;
            }
        }
        Shown shown = Shown::Number;
        if (y && m && d && h)
            shown = Shown::DateTime;
        else if ((y && m) || (m && d))
            shown = Shown::Date;
        else if ((h && m) || (m && sec))
            shown = Shown::Time;
        if (shown != Shown::Number)
            m_dateFormats.emplace(index, shown); // the library takes the first it was given
    }

    void xf(const std::string &s, const Record &r)
    {
        uint16_t format = 0;
        if (m_version == 2) {
            if (r.length < 3)
                return;
            format = uint8_t(s[r.data + 2]) & 0x3F;
        } else if (m_version <= 4) {
            if (r.length < 2)
                return;
            format = uint8_t(s[r.data + 1]);
        } else if (!read16(s, r.data + 2, format)) {
            return;
        }
        m_xfFormats.push_back(format);
    }

    void dimension(const std::string &s, const Record &r)
    {
        uint32_t rows = 0;
        uint16_t rows16 = 0, columns = 0;
        if (m_version == 8) {
            if (!read32(s, r.data + 4, rows) || !read16(s, r.data + 10, columns))
                return;
        } else {
            if (!read16(s, r.data + 2, rows16) || !read16(s, r.data + 6, columns))
                return;
            rows = rows16;
        }
        m_declared = true;
        m_rows = rows;
        m_columns = columns;
    }

    Shown shownAs(unsigned xf) const
    {
        if (m_version >= 5) {
            if (xf < m_xfFormats.size()) {
                switch (m_xfFormats[xf]) {
                case 14:
                case 15:
                case 16:
                case 17:
                    return Shown::Date;
                case 18:
                case 19:
                case 20:
                case 21:
                case 45:
                case 46:
                case 47:
                    return Shown::Time;
                case 22:
                    return Shown::DateTime;
                default:
                    break;
                }
            }
        }
        if (xf >= m_xfFormats.size())
            return Shown::Number;
        const auto it = m_dateFormats.find(m_xfFormats[xf]);
        return it == m_dateFormats.end() ? Shown::Number : it->second;
    }

    // The day the library counts from, stepped on count - 1 days with its own calendar
    // (every fourth year a leap year).
    void date(int count, int &yy, int &mm, int &dd) const
    {
        yy = m_dateMode ? 1904 : 1900;
        mm = 1;
        dd = m_dateMode ? 2 : 1;
        for (long long steps = count - 1LL; steps > 0;) {
            const int yearDays = yy % 4 == 0 ? 366 : 365;
            if (mm == 1 && dd == 1 && steps >= yearDays) {
                ++yy;
                steps -= yearDays;
                continue;
            }
            const int last = mm == 2 ? (yy % 4 == 0 ? 29 : 28) : (mm == 4 || mm == 6 || mm == 9 || mm == 11) ? 30 : 31;
            if (dd == last) {
                dd = 1;
                if (mm == 12) {
                    mm = 1;
                    ++yy;
                } else {
                    ++mm;
                }
            } else {
                ++dd;
            }
            --steps;
        }
    }

    static void time(double fraction, int &h, int &m, int &sec)
    {
        // A fraction no day has (a number too large for its days) gives midnight.
        const double seconds = 24.0 * 60 * 60 * fraction;
        long secs = std::isfinite(seconds) && std::fabs(seconds) < 1e15 ? std::lround(seconds) : 0;
        h = int(secs / 3600);
        secs -= long(h) * 3600;
        m = int(secs / 60);
        sec = int(secs - long(m) * 60);
    }

    static int whole(double value)
    {
        const double f = std::floor(value);
        return f >= -2147483648.0 && f <= 2147483647.0 ? int(f) : std::numeric_limits<int>::min();
    }

    std::string shown(Shown how, int days, double fraction) const
    {
        char buffer[64];
        int yy = 0, mm = 0, dd = 0, h = 0, m = 0, sec = 0;
        switch (how) {
        case Shown::Date:
            date(days, yy, mm, dd);
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", yy, mm, dd);
            break;
        case Shown::DateTime:
            date(days, yy, mm, dd);
            time(fraction, h, m, sec);
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", yy, mm, dd, h, m, sec);
            break;
        case Shown::Time:
        case Shown::Number:
            time(fraction, h, m, sec);
            std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, m, sec);
            break;
        }
        return buffer;
    }

    void integerCell(unsigned row, unsigned column, unsigned xf, int value)
    {
        CellValue v;
        const Shown how = shownAs(xf);
        if (how == Shown::Number) {
            v.integer = value;
        } else {
            v.kind = CellValue::Text;
            v.text = shown(how, value, 0.0);
        }
        put(row, column, std::move(v));
    }

    void numberCell(unsigned row, unsigned column, unsigned xf, double value)
    {
        CellValue v;
        const Shown how = shownAs(xf);
        if (how == Shown::Number) {
            v.kind = CellValue::Number;
            v.number = value;
        } else {
            v.kind = CellValue::Text;
            const int days = whole(value);
            v.text = shown(how, days, value - double(days));
        }
        put(row, column, std::move(v));
    }

    void rkCell(unsigned row, unsigned column, unsigned xf, uint32_t rk)
    {
        if ((rk & 0x03) == 0x02) {
            integerCell(row, column, xf, int32_t(rk) >> 2);
        } else if ((rk & 0x03) == 0x03) {
            numberCell(row, column, xf, double(int32_t(rk) >> 2) / 100.0);
        } else {
            const uint64_t bits = uint64_t(rk & 0xFFFFFFFC) << 32;
            double value;
            std::memcpy(&value, &bits, 8);
            numberCell(row, column, xf, (rk & 0x01) ? value / 100.0 : value);
        }
    }

    void put(unsigned row, unsigned column, CellValue value)
    {
        ++m_scan.valueCells;
        m_any = true;
        m_lastRow = std::max(m_lastRow, row);
        m_lastColumn = std::max(m_lastColumn, column);
        if (m_keep)
            m_scan.cells[Cell{row, column}] = std::move(value);
    }

    const int m_version;
    const bool m_keep;
    Scan &m_scan;
    Converter m_converter;
    unsigned m_codePage = 0;
    bool m_unknownCodePage = false;
    uint16_t m_dateMode = 0;
    unsigned m_nextFormat = 0;
    std::vector<uint16_t> m_xfFormats;
    std::map<uint16_t, Shown> m_dateFormats;
    std::vector<std::optional<std::string>> m_strings;
    bool m_declared = false;
    uint32_t m_rows = 0;
    uint32_t m_columns = 0;
    bool m_any = false;
    unsigned m_lastRow = 0;
    unsigned m_lastColumn = 0;
};

} // namespace

Container containerOf(const std::string &file)
{
    static const char ole[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (file.size() >= 8 && std::memcmp(file.data(), ole, 8) == 0)
        return Container::Ole2;
    if (file.size() >= 4 && std::memcmp(file.data(), "PK\x03\x04", 4) == 0)
        return Container::Zip;
    uint16_t type = 0, length = 0;
    if (read16(file, 0, type) && read16(file, 2, length) && (type == 0x0009 || type == 0x0209 || type == 0x0409)
        && length >= 4 && length <= 16)
        return Container::BareBiff;
    return Container::Other;
}

Scan scanFirstSheet(const std::string &file, bool readCells)
{
    Scan scan;
    std::string ownStream;
    const std::string *stream = &file;
    if (containerOf(file) == Container::Ole2) {
        Ole2 ole(file);
        if (!ole.stream(ownStream, scan.why))
            return scan;
        stream = &ownStream;
    }
    const std::string &s = *stream;

    size_t at = 0;
    Record r;
    if (!nextRecord(s, at, r)) {
        scan.why = "no first record";
        return scan;
    }
    int version = 0;
    if (r.type == 0x0009)
        version = 2;
    else if (r.type == 0x0209)
        version = 3;
    else if (r.type == 0x0409)
        version = 4;
    else if (r.type == 0x0809) {
        uint16_t v = 0;
        read16(s, r.data, v);
        version = v == 0x0600 ? 8 : v == 0x0500 ? 5 : 0;
    }
    if (version == 0) {
        scan.why = "not a workbook's first record";
        return scan;
    }

    unsigned codePage = 1252;
    size_t sheetStart = 0;
    CellReader cells(version, readCells, scan);
    if (version >= 5) {
        // The workbook globals: the code page, where the first sheet begins and, for its
        // cells, the number and cell formats and the shared strings.
        bool found = false;
        std::vector<Record> strings; // SST and its CONTINUE records
        bool inStrings = false;
        while (nextRecord(s, at, r) && r.type != 0x000A) {
            if (r.type == 0x00FC) {
                strings = {r};
                inStrings = true;
                continue;
            }
            if (r.type == 0x003C && inStrings) {
                strings.push_back(r);
                continue;
            }
            inStrings = false;
            uint16_t v = 0;
            if (r.type == 0x0042 && read16(s, r.data, v))
                codePage = v;
            uint32_t offset = 0;
            if (r.type == 0x0085 && !found && read32(s, r.data, offset)) {
                sheetStart = offset;
                found = true;
                cells.sheetName(s, r);
            }
            cells.other(s, r);
        }
        if (version == 8)
            cells.sharedStrings(s, strings);
        if (!found) {
            scan.why = "no sheet";
            return scan;
        }
        at = sheetStart;
        if (!nextRecord(s, at, r) || r.type != 0x0809) {
            scan.why = "the first sheet does not begin where the workbook says";
            return scan;
        }
    }

    const uint16_t formulaType = version == 3 ? 0x0206 : version == 4 ? 0x0406 : 0x0006;
    const uint16_t stringType = version == 2 ? 0x0007 : 0x0207;
    const size_t resultAt = version == 2 ? 7 : 6;
    const Cell none{~0u, ~0u};
    Cell pending = none; // a formula whose text result comes in the next STRING record
    int depth = 0;       // charts embedded in the sheet bring their own BOF ... EOF
    while (true) {
        if (!nextRecord(s, at, r)) {
            scan.why = "the first sheet is cut short";
            return scan;
        }
        if (r.type == 0x0809 || r.type == 0x0009 || r.type == 0x0209 || r.type == 0x0409) {
            ++depth;
            continue;
        }
        if (r.type == 0x000A) {
            if (depth == 0)
                break;
            --depth;
            continue;
        }
        if (depth > 0)
            continue;
        if (r.type == 0x0042 && version < 5) {
            uint16_t v = 0;
            if (read16(s, r.data, v))
                codePage = v;
        }
        if (!isCellRecord(r.type))
            cells.other(s, r);
        if (r.type == 0x0042 && version < 5)
            continue;
        if (r.type == stringType && pending != none) {
            FormulaResult &result = scan.formulas[pending];
            std::string text;
            if (stringRecordText(s, r, version, codePage, text)) {
                result.kind = FormulaResult::Text;
                result.text = text;
            }
            pending = none;
            continue;
        }
        if (!isCellRecord(r.type))
            continue;
        pending = none; // a text result must follow its formula at once; else it stays unreadable
        if (r.type != formulaType) {
            if (!cells.cell(s, r)) {
                scan.why = "a cell record cut short";
                return scan;
            }
            continue;
        }
        uint16_t row = 0, column = 0;
        if (r.length < resultAt + 8 || !read16(s, r.data, row) || !read16(s, r.data + 2, column)) {
            scan.why = "a formula record cut short";
            return scan;
        }
        const size_t v = r.data + resultAt;
        FormulaResult result;
        if (uint8_t(s[v + 6]) == 0xFF && uint8_t(s[v + 7]) == 0xFF) {
            switch (uint8_t(s[v])) {
            case 0:
                result.kind = FormulaResult::Unreadable; // until its STRING record is read
                pending = Cell{row, column};
                break;
            case 1:
                result.kind = FormulaResult::Bool;
                break;
            case 2:
                result.kind = FormulaResult::Error;
                break;
            case 3:
                result.kind = FormulaResult::EmptyText;
                break;
            default:
                result.kind = FormulaResult::Unreadable;
                break;
            }
        } else {
            result.kind = FormulaResult::Number;
            std::memcpy(&result.number, s.data() + v, 8);
        }
        scan.formulas[Cell{row, column}] = result;
        cells.formula(row, column);
    }
    cells.finish();
    scan.ok = true;
    return scan;
}

bool sparse(const Scan &scan)
{
    // The library keeps 16 bytes for every place of the area: past a million places
    // (16 MB) and eight places a cell, the sheet is read without it.
    const uint64_t area = scan.rows * scan.columns;
    return area > (uint64_t(1) << 20) && area / 8 > scan.valueCells;
}

} // namespace biffscan
