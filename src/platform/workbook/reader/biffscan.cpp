#include "biffscan.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>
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
    explicit Ole2(const std::string &file) : m_file(file) {}

    bool stream(std::string &out, std::string &why)
    {
        uint16_t shift = 0, miniShift = 0;
        uint32_t fatCount = 0, firstDir = 0, cutoff = 0, firstMiniFat = 0, miniFatCount = 0, firstDifat = 0,
                 difatCount = 0;
        if (!read16(m_file, 0x1E, shift) || !read16(m_file, 0x20, miniShift) || !read32(m_file, 0x2C, fatCount)
            || !read32(m_file, 0x30, firstDir) || !read32(m_file, 0x38, cutoff)
            || !read32(m_file, 0x3C, firstMiniFat) || !read32(m_file, 0x40, miniFatCount)
            || !read32(m_file, 0x44, firstDifat) || !read32(m_file, 0x48, difatCount) || m_file.size() < 512)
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
        if (!chain(m_fat, firstDir, [this](uint32_t s, std::string &o) { return sector(s, o); }, directory))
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
                || !chain(m_fat, firstMiniFat, [this](uint32_t s, std::string &o) { return sector(s, o); },
                          miniFatBytes)
                || !chain(m_fat, root.start, [this](uint32_t s, std::string &o) { return sector(s, o); },
                          miniStream))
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
        } else if (!chain(m_fat, wanted.start, [this](uint32_t s, std::string &o) { return sector(s, o); }, out)) {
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
    template<typename Sector>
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
    case 0x0001: case 0x0002: case 0x0003: case 0x0004: case 0x0005: case 0x0006: // BIFF2 cells
    case 0x0201: case 0x0203: case 0x0204: case 0x0205: case 0x0206: case 0x0406: // BIFF3/4
    case 0x00BD: case 0x00BE: case 0x00D6: case 0x00FD: case 0x027E: // BIFF5/8
        return true;
    default:
        return false;
    }
}

} // namespace

Container containerOf(const std::string &file)
{
    static const char ole[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (file.size() >= 8 && std::memcmp(file.data(), ole, 8) == 0)
        return Container::Ole2;
    if (file.size() >= 4 && std::memcmp(file.data(), "PK\x03\x04", 4) == 0)
        return Container::Zip;
    uint16_t type = 0, length = 0;
    if (read16(file, 0, type) && read16(file, 2, length)
        && (type == 0x0009 || type == 0x0209 || type == 0x0409) && length >= 4 && length <= 16)
        return Container::BareBiff;
    return Container::Other;
}

Scan scanFirstSheet(const std::string &file)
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
    if (version >= 5) {
        // The workbook globals: the code page and where the first sheet begins.
        bool found = false;
        while (nextRecord(s, at, r) && r.type != 0x000A) {
            uint16_t v = 0;
            if (r.type == 0x0042 && read16(s, r.data, v))
                codePage = v;
            uint32_t offset = 0;
            if (r.type == 0x0085 && !found && read32(s, r.data, offset)) {
                sheetStart = offset;
                found = true;
            }
        }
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
            continue;
        }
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
        if (r.type != formulaType)
            continue;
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
    }
    scan.ok = true;
    return scan;
}

} // namespace biffscan
