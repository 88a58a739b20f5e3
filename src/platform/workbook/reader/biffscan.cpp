/*
 * Walks the first worksheet of a BIFF2-8 workbook, bare or inside an OLE2 compound document, to
 * fill a Scan with what the freexl library would read from it and what it would misread or leave
 * out. scanFirstSheet drives the walk: Ole2 pulls out the workbook stream and the file position of
 * each of its pieces, the BOF record gives the version, and for BIFF5/8 the workbook globals are
 * read first for code page, formats, shared strings and where the sheet starts. Each record of the
 * sheet is checked by badForm and handed to CellReader, which keeps values, formats, the sheet's
 * area and byte patches in the Scan. libraryCopy later writes those patches into a copy of the
 * file through the piece positions, and sparse tells from the area whether the sheet is too empty
 * to hand to the library.
 */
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
#include <set>
#include <vector>

namespace biffscan {

namespace {

// The allocation table's mark for the last sector of a chain; a FAT entry that cannot be read is
// also taken as this.
constexpr uint32_t EndOfChain = 0xFFFFFFFE;

// Record types, named as the xls writer names them: the BIFF2 form without a suffix, a
// later form suffixed with the BIFF version that brought it.
constexpr uint16_t RecordDimension = 0x0000;
constexpr uint16_t RecordDimension3 = 0x0200;
constexpr uint16_t RecordBlank = 0x0001;
constexpr uint16_t RecordBlank3 = 0x0201;
constexpr uint16_t RecordInteger = 0x0002;
constexpr uint16_t RecordNumber = 0x0003;
constexpr uint16_t RecordNumber3 = 0x0203;
constexpr uint16_t RecordLabel = 0x0004;
constexpr uint16_t RecordLabel3 = 0x0204;
constexpr uint16_t RecordBoolErr = 0x0005;
constexpr uint16_t RecordBoolErr3 = 0x0205;
constexpr uint16_t RecordFormula = 0x0006; // BIFF2 and BIFF5/8
constexpr uint16_t RecordFormula3 = 0x0206;
constexpr uint16_t RecordFormula4 = 0x0406;
constexpr uint16_t RecordString = 0x0007;
constexpr uint16_t RecordString3 = 0x0207;
constexpr uint16_t RecordRow = 0x0008;
constexpr uint16_t RecordRow3 = 0x0208;
constexpr uint16_t RecordBof = 0x0009;
constexpr uint16_t RecordBof3 = 0x0209;
constexpr uint16_t RecordBof4 = 0x0409;
constexpr uint16_t RecordBof5 = 0x0809;
constexpr uint16_t RecordEof = 0x000A;
constexpr uint16_t RecordFormat = 0x001E;
constexpr uint16_t RecordFormat4 = 0x041E;
constexpr uint16_t RecordDateMode = 0x0022;
constexpr uint16_t RecordFilePass = 0x002F;
constexpr uint16_t RecordContinue = 0x003C;
constexpr uint16_t RecordCodePage = 0x0042;
constexpr uint16_t RecordXf = 0x0043;
constexpr uint16_t RecordXf3 = 0x0243;
constexpr uint16_t RecordXf4 = 0x0443;
constexpr uint16_t RecordRk = 0x027E;
constexpr uint16_t RecordBoundSheet = 0x0085;
constexpr uint16_t RecordMulRk = 0x00BD;
constexpr uint16_t RecordMulBlank = 0x00BE;
constexpr uint16_t RecordRString = 0x00D6;
constexpr uint16_t RecordXf5 = 0x00E0;
constexpr uint16_t RecordSst = 0x00FC;
constexpr uint16_t RecordLabelSst = 0x00FD;

// Little-endian; the bound is tested as a difference so that at + 2 cannot overflow, and on false
// v is left as it was.
bool read16(const std::string &d, size_t at, uint16_t &v)
{
    if (at > d.size() || d.size() - at < 2)
        return false;
    v = uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
    return true;
}

// Same check as read16 for four bytes, so at + 4 never overflows.
bool read32(const std::string &d, size_t at, uint32_t &v)
{
    if (at > d.size() || d.size() - at < 4)
        return false;
    v = uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16
        | uint32_t(uint8_t(d[at + 3])) << 24;
    return true;
}

// Writes one code point as one to four UTF-8 bytes; U+00E9, for example, becomes C3 A9.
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

    // The workbook stream, and where its pieces lie in the file (pieceSize bytes each).
    bool stream(std::string &out, std::string &why, std::vector<size_t> &pieces, size_t &pieceSize)
    {
        // Header fields at their fixed compound-document offsets: sector shift, mini-sector shift,
        // FAT sector count, first directory sector, mini-stream cutoff, first mini-FAT sector and
        // count, first DIFAT sector and count.
        uint16_t shift = 0, miniShift = 0;
        uint32_t fatCount = 0, firstDir = 0, cutoff = 0, firstMiniFat = 0, miniFatCount = 0, firstDifat = 0,
                 difatCount = 0;
        if (!read16(m_file, 0x1E, shift) || !read16(m_file, 0x20, miniShift) || !read32(m_file, 0x2C, fatCount)
            || !read32(m_file, 0x30, firstDir) || !read32(m_file, 0x38, cutoff) || !read32(m_file, 0x3C, firstMiniFat)
            || !read32(m_file, 0x40, miniFatCount) || !read32(m_file, 0x44, firstDifat)
            || !read32(m_file, 0x48, difatCount) || m_file.size() < 512)
            return fail(why, "compound document header cut short");
        // Only 512- and 4096-byte sectors and 64-byte mini sectors are accepted; the mini-stream
        // code below relies on the 64.
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return fail(why, "compound document sector size");
        m_sectorSize = size_t(1) << shift;
        // The header fills the first sector. A 2560-byte file with 512-byte sectors has 5 sectors,
        // so sector numbers 0 to 3 are valid and sector s starts at (s + 1) × 512.
        m_sectors = (m_file.size() + m_sectorSize - 1) / m_sectorSize - 1;
        // A count larger than the file's sectors cannot be real; refusing it also bounds the loops
        // below.
        if (fatCount > m_sectors || difatCount > m_sectors)
            return fail(why, "allocation table larger than the file");

        std::vector<uint32_t> fatSectors;
        // The header itself lists the first 109 FAT sectors; any more are listed in the DIFAT
        // chain.
        for (uint32_t i = 0; i < fatCount && i < 109; ++i) {
            uint32_t s = 0;
            read32(m_file, 0x4C + 4 * i, s);
            fatSectors.push_back(s);
        }
        uint32_t difat = firstDifat;
        // Each DIFAT sector holds FAT sector numbers and, in its last entry, the next DIFAT
        // sector; the loop ends at difatCount sectors or once fatCount numbers are known.
        for (uint32_t k = 0; k < difatCount && fatSectors.size() < fatCount; ++k) {
            if (difat >= m_sectors)
                return fail(why, "allocation table index outside the file");
            const size_t base = (size_t(difat) + 1) * m_sectorSize;
            // With 512-byte sectors: 128 entries, 127 of them FAT sector numbers and the last the
            // link.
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
        // Each FAT sector adds sectorSize / 4 entries (128 for 512 bytes), so entry n of m_fat is
        // the sector that follows sector n.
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
        // The directory is an ordinary chain of sectors starting at the header's first directory
        // sector.
        if (!chain(
                m_fat, firstDir, [this](uint32_t s, std::string &o) { return sector(s, o); }, directory))
            return fail(why, "directory chain broken");
        struct Entry {
            uint32_t start = 0, size = 0;
        } root, wanted;
        bool haveRoot = false, haveWanted = false, wantedIsBook = false;
        // Directory entries are 128 bytes: UTF-16 name at 0, its length in bytes at 64, type at
        // 66, first sector at 116, size at 120.
        for (size_t at = 0; at + 128 <= directory.size(); at += 128) {
            uint16_t nameBytes = 0;
            read16(directory, at + 64, nameBytes);
            const uint8_t type = uint8_t(directory[at + 66]);
            std::string name;
            // The name length counts the closing NUL, so i + 2 < nameBytes stops before it; at
            // most 31 characters are read, ASCII capitals lowered and anything else made '?', so
            // the compare ignores case.
            for (size_t i = 0; i + 2 < nameBytes && i < 62; i += 2) {
                uint16_t ch = 0;
                read16(directory, at + i, ch);
                name += ch < 0x80 ? char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch) : '?';
            }
            Entry e;
            read32(directory, at + 116, e.start);
            read32(directory, at + 120, e.size);
            // The first root entry (type 5) is kept; among streams (type 2) a Workbook entry
            // replaces any earlier choice, while Book is taken only when nothing has been found
            // yet.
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
        // A declared size beyond the whole file is refused before any chain is followed.
        if (wanted.size > m_file.size())
            return fail(why, "workbook stream larger than the file");
        // Streams shorter than the header's cutoff live in the mini stream: 64-byte sectors stored
        // in the root entry's chain and linked through the mini allocation table, itself an
        // ordinary chain.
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
            // Entry n of miniFat is the mini sector after mini sector n, as m_fat is for ordinary
            // sectors.
            std::vector<uint32_t> miniFat(miniFatBytes.size() / 4);
            for (size_t i = 0; i < miniFat.size(); ++i)
                read32(miniFatBytes, 4 * i, miniFat[i]);
            // The file sectors that hold the mini stream, in order, so each mini sector's place in
            // the file can be recorded in pieces.
            std::vector<uint32_t> rootSectors;
            std::string unused;
            chain(
                m_fat, root.start,
                [&rootSectors](uint32_t s, std::string &) {
                    rootSectors.push_back(s);
                    return true;
                },
                unused);
            // Mini sector 10 with 512-byte sectors starts at byte 640 of the mini stream, offset
            // 128 in rootSectors[1], so its file position is (rootSectors[1] + 1) × 512 + 128. A
            // mini sector past the mini stream breaks the chain.
            auto miniSector = [&](uint32_t s, std::string &o) {
                const size_t at = size_t(s) * 64;
                if (at >= miniStream.size() || at / m_sectorSize >= rootSectors.size())
                    return false;
                o.append(miniStream, at, 64);
                pieces.push_back((size_t(rootSectors[at / m_sectorSize]) + 1) * m_sectorSize + at % m_sectorSize);
                return true;
            };
            // pieceSize tells libraryCopy how many stream bytes each entry of pieces covers.
            pieceSize = 64;
            if (!chain(miniFat, wanted.start, miniSector, out))
                return fail(why, "workbook stream chain broken");
        } else {
            // Large streams are ordinary sectors; sector s lies at (s + 1) × sectorSize in the
            // file.
            pieceSize = m_sectorSize;
            auto bigSector = [&](uint32_t s, std::string &o) {
                pieces.push_back((size_t(s) + 1) * m_sectorSize);
                return sector(s, o);
            };
            if (!chain(m_fat, wanted.start, bigSector, out))
                return fail(why, "workbook stream chain broken");
        }
        // The chain holds whole sectors: a stream shorter than its declared size is refused, and
        // the padding of its last sector is cut off.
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

    // Sectors past the file end are refused; the last one may be appended shorter than
    // m_sectorSize if the file ends inside it.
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
        // A chain longer than its table has entries must revisit a sector, so steps > table.size()
        // stops a loop; sectorAt appends the sector and may record where it lies.
        uint32_t s = start;
        for (size_t steps = 0; s != EndOfChain; ++steps) {
            if (s >= table.size() || steps > table.size() || !sectorAt(s, out))
                return false;
            s = table[s];
        }
        return true;
    }

    // A reference: the string given to the constructor must outlive this object.
    const std::string &m_file;
    size_t m_sectorSize = 512;
    size_t m_sectors = 0;
    // The whole allocation table, built by stream() from every FAT sector.
    std::vector<uint32_t> m_fat;
};

// A record's type and data length from its 4-byte header, and the stream offset where its data
// begins.
struct Record {
    uint16_t type = 0;
    size_t data = 0;
    uint16_t length = 0;
};

// Reads the header at at and moves at past the data; on false, with header or data running past
// the stream, at is left where it was.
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
    // Code page 1200 is UTF-16, which single-byte conversion cannot read; 367 and 0 are read as
    // CP1252, the two Macintosh numbers as MACINTOSH, any other as "CP" and the number, which
    // iconv may not know.
    if (codePage == 1200)
        return false;
    const std::string name = codePage == 367 || codePage == 0         ? "CP1252"
                             : codePage == 10000 || codePage == 32768 ? "MACINTOSH"
                                                                      : "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == iconv_t(-1))
        return false;
    // iconv takes non-const input pointers, so the bytes are copied first.
    std::string in = bytes;
    // Each character takes at least one input byte and at most four UTF-8 bytes, so this buffer
    // cannot run out; the unused tail is trimmed after.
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
    // BIFF8 STRING: 16-bit character count, a flags byte, then the characters, all within this one
    // record.
    if (version == 8) {
        uint16_t count = 0;
        if (!read16(s, r.data, count) || r.length < 3)
            return false;
        const uint8_t flags = uint8_t(s[r.data + 2]);
        // Flags 0x08 and 0x04 announce rich-text runs and phonetic data, which a formula result
        // does not carry here: refused.
        if (flags & 0x0C)
            return false;
        // Not wide: each byte is a code point from U+0000 to U+00FF, written straight out as
        // UTF-8.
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
            // A high surrogate followed by a low one makes one code point above U+FFFF; any
            // surrogate left unpaired refuses the whole text.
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
    // BIFF2 counts with one byte, BIFF3-5 with two, and the bytes are in the workbook's code page.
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

// The formula types count as cells here so that scanFirstSheet sends them to its own formula
// handling; STRING is not a cell.
bool isCellRecord(uint16_t type)
{
    switch (type) {
    case RecordBlank:
    case RecordInteger:
    case RecordNumber:
    case RecordLabel:
    case RecordBoolErr:
    case RecordFormula: // BIFF2 cells
    case RecordBlank3:
    case RecordNumber3:
    case RecordLabel3:
    case RecordBoolErr3:
    case RecordFormula3:
    case RecordFormula4: // BIFF3/4
    case RecordMulRk:
    case RecordMulBlank:
    case RecordRString:
    case RecordLabelSst:
    case RecordRk: // BIFF5/8
        return true;
    default:
        return false;
    }
}

// Text in the encoding iconv knows by name, as UTF-8; false when it is not valid there.
class Converter {
public:
    // Closes every descriptor opened, leaving out the failed opens kept in the map.
    ~Converter()
    {
        for (auto &[name, cd] : m_open) {
            if (cd != iconv_t(-1))
                iconv_close(cd);
        }
    }

    bool toUtf8(const std::string &encoding, const char *bytes, size_t size, std::string &out)
    {
        // One descriptor per encoding name, opened on first use and reused; a name iconv cannot
        // open is stored as iconv_t(-1) and fails at once on later calls.
        auto it = m_open.find(encoding);
        if (it == m_open.end())
            it = m_open.emplace(encoding, iconv_open("UTF-8", encoding.c_str())).first;
        iconv_t cd = it->second;
        if (cd == iconv_t(-1))
            return false;
        // Puts the reused descriptor back in its initial state, so what an earlier call left
        // behind cannot affect this conversion.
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

// The form of a record that this walk or the library reads: its least length and whether
// that is its only length. A zero least length: a type nobody here reads.
struct Form {
    // Smallest data length in bytes; 0 for a type not read in this version, which badForm then
    // leaves unchecked.
    uint16_t least = 0;
    // true: the data must be exactly least bytes long.
    bool exact = false;
};

Form formOf(uint16_t type, int version)
{
    const bool v2 = version == 2, v8 = version == 8, v58 = version >= 5;
    // A Form for a type read only in some versions, and the zero Form in all others.
    auto only = [](bool applies, int least, bool exact = true) {
        return applies ? Form{uint16_t(least), exact} : Form{};
    };
    switch (type) {
    case RecordDimension:
        return only(v2, 8);
    case RecordBlank:
        return only(v2, 7);
    case RecordInteger:
        return only(v2, 9);
    case RecordNumber:
        return only(v2, 15);
    case RecordLabel:
        return only(v2, 8, false);
    case RecordBoolErr:
        return only(v2, 9);
    case RecordFormula:
        return only(v2 || v58, v2 ? 17 : 22, false);
    case RecordString:
        return only(v2, 1, false);
    case RecordRow:
        return only(v2, 13, false);
    case RecordFormat:
        return only(version <= 3, 1, false);
    case RecordDateMode:
        // DATEMODE and CODEPAGE hold one 16-bit value in every version.
        return Form{2, true};
    case RecordCodePage:
        return Form{2, true};
    case RecordXf:
        return only(v2, 3, false);
    case RecordBoundSheet:
        return only(v58, v8 ? 8 : 7, false);
    case RecordMulRk:
        return only(v58, 12, false);
    case RecordMulBlank:
        return only(v58, 8, false);
    case RecordXf5:
        return only(v58, v8 ? 20 : 16);
    case RecordSst:
        return only(v8, 8, false);
    case RecordLabelSst:
        return only(v8, 10);
    case RecordDimension3:
        return only(!v2, v8 ? 14 : 10);
    case RecordBlank3:
        return only(!v2, 6);
    case RecordNumber3:
        return only(!v2, 14);
    case RecordLabel3:
        return only(!v2, v8 ? 9 : 8, false);
    case RecordBoolErr3:
        return only(!v2, 8);
    case RecordFormula3:
        return only(version == 3, 18, false);
    case RecordString3:
        return only(!v2, v8 ? 3 : 2, false);
    case RecordRow3:
        return only(!v2, 16);
    case RecordXf3:
        return only(version == 3, 2, false);
    case RecordRk:
        return only(!v2, 10);
    case RecordFormula4:
        return only(version == 4, 18, false);
    case RecordFormat4:
        return only(version >= 4, v8 ? 5 : 3, false);
    case RecordXf4:
        return only(version == 4, 2, false);
    default:
        return Form{};
    }
}

// Why a record has not the form of its type; nullptr when it has.
const char *badForm(const Record &r, int version)
{
    // 8224 bytes is the longest BIFF8 record data, 2080 in earlier versions; this bound holds even
    // for types formOf does not know.
    if (r.length > (version == 8 ? 8224 : 2080))
        return "a record longer than the format allows";
    const Form form = formOf(r.type, version);
    if (form.least == 0)
        return nullptr;
    if (r.length < form.least || (form.exact && r.length != form.least))
        return "a record of the wrong length";
    // MULRK: row and first column (4 bytes), 6 bytes per cell, last column (2 bytes); 18 bytes is
    // two cells.
    if (r.type == RecordMulRk && (r.length - 6) % 6 != 0)
        return "a MULRK record of the wrong length";
    // MULBLANK from BIFF5 on: the same 4-byte start and 2-byte end, with 2 bytes per cell between.
    if (r.type == RecordMulBlank && version >= 5 && (r.length - 6) % 2 != 0)
        return "a MULBLANK record of the wrong length";
    return nullptr;
}

// The codes of the built-in number formats of BIFF5 and BIFF8, as the Chinese edition of
// the spreadsheet program shows them; empty for an index without one.
const char *builtInFormat(uint16_t index)
{
    // Several indices share a code; indices 23 to 26 and those above 58 have none and give an
    // empty code.
    switch (index) {
    case 0:
        return "General";
    case 1:
        return "0";
    case 2:
        return "0.00";
    case 3:
        return "#,##0";
    case 4:
        return "#,##0.00";
    case 5:
        return "\"¥\"#,##0;\"¥\"-#,##0";
    case 6:
        return "\"¥\"#,##0;[Red]\"¥\"-#,##0";
    case 7:
        return "\"¥\"#,##0.00;\"¥\"-#,##0.00";
    case 8:
        return "\"¥\"#,##0.00;[Red]\"¥\"-#,##0.00";
    case 9:
        return "0%";
    case 10:
        return "0.00%";
    case 11:
        return "0.00E+00";
    case 12:
        return "# ?/?";
    case 13:
        return "# ?\?/?\?";
    case 14:
        return "yyyy-m-d";
    case 15:
        return "d-mmm-yy";
    case 16:
        return "d-mmm";
    case 17:
        return "mmm-yy";
    case 18:
        return "h:mm AM/PM";
    case 19:
        return "h:mm:ss AM/PM";
    case 20:
        return "h:mm";
    case 21:
        return "h:mm:ss";
    case 22:
        return "yyyy-m-d h:mm";
    case 27:
    case 36:
    case 50:
    case 52:
    case 57:
        return "yyyy\"年\"m\"月\"";
    case 28:
    case 29:
    case 51:
    case 53:
    case 54:
    case 58:
        return "m\"月\"d\"日\"";
    case 30:
        return "m-d-yy";
    case 31:
        return "yyyy\"年\"m\"月\"d\"日\"";
    case 32:
        return "h\"时\"mm\"分\"";
    case 33:
        return "h\"时\"mm\"分\"ss\"秒\"";
    case 34:
    case 55:
        return "上午/下午h\"时\"mm\"分\"";
    case 35:
    case 56:
        return "上午/下午h\"时\"mm\"分\"ss\"秒\"";
    case 37:
        return "#,##0 ;(#,##0)";
    case 38:
        return "#,##0 ;[Red](#,##0)";
    case 39:
        return "#,##0.00;(#,##0.00)";
    case 40:
        return "#,##0.00;[Red](#,##0.00)";
    case 41:
        return "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)";
    case 42:
        return "_(\"¥\"* #,##0_);_(\"¥\"* (#,##0);_(\"¥\"* \"-\"_);_(@_)";
    case 43:
        return "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)";
    case 44:
        return "_(\"¥\"* #,##0.00_);_(\"¥\"* (#,##0.00);_(\"¥\"* \"-\"??_);_(@_)";
    case 45:
        return "mm:ss";
    case 46:
        return "[h]:mm:ss";
    case 47:
        return "mm:ss.0";
    case 48:
        return "##0.0E+0";
    case 49:
        return "@";
    default:
        return "";
    }
}

// The value records of a sheet as the workbook library reads them: the same record
// types for each BIFF version and the same numbers; and what the library gets wrong or
// leaves out: true/false and error cells, and each number's cell format. The sheet's
// area is its DIMENSION record, widened to the cells it holds, or else the last row and
// column holding a value.
class CellReader {
public:
    // The scan's formats learn the version here, since NumberFormats::code offers built-in codes
    // only from BIFF5 on.
    CellReader(int version, bool keep, Scan &scan)
        : m_version(version)
        , m_keep(keep)
        , m_scan(scan)
    {
        m_scan.formats.version = version;
    }

    // A record of the workbook globals (BIFF5/8) or of a BIFF2-4 sheet that is not a
    // cell: code page, date mode, number formats, cell formats, the sheet's area, a password.
    void other(const std::string &s, const Record &r)
    {
        // The code page set here is CellReader's own, used for LABEL, FORMAT and BIFF5 sheet-name
        // text; FILEPASS only marks the scan, and the walk goes on.
        uint16_t v = 0;
        if (r.type == RecordCodePage && read16(s, r.data, v))
            m_codePage = v;
        else if (r.type == RecordDateMode && read16(s, r.data, v))
            m_scan.formats.date1904 = v != 0;
        else if (r.type == RecordFilePass)
            m_scan.obfuscated = true;
        else if (r.type == formatType())
            format(s, r);
        else if (r.type == xfType())
            xf(s, r);
        else if (r.type == (m_version == 2 ? RecordDimension : RecordDimension3))
            dimension(s, r);
    }

    // A sheet's name from its BOUNDSHEET record (BIFF5/8), kept for the first sheet; nullptr,
    // or why it cannot be read.
    const char *sheetName(const std::string &s, const Record &r, bool first)
    {
        // BOUNDSHEET: 4-byte stream offset, 2 flag bytes, the name's length byte at 6; BIFF5 has
        // code-page bytes from 7, BIFF8 a flags byte at 7 (nonzero: 16-bit characters) and
        // characters from 8.
        if (r.length < 7)
            return "a sheet name cut short";
        const size_t count = uint8_t(s[r.data + 6]);
        std::string name;
        bool ok = true;
        if (m_version == 5) {
            if (7 + count > r.length)
                return "a sheet name cut short";
            ok = text(s.data() + r.data + 7, count, name);
        } else {
            const bool wide = s[r.data + 7] != 0;
            if (8 + count * (wide ? 2 : 1) > r.length)
                return "a sheet name cut short";
            ok = unicode(s.data() + r.data + 8, count, wide, name);
        }
        // Text that will not convert records the library's error but leaves the workbook readable
        // here.
        if (!ok)
            fail(FREEXL_INVALID_CHARACTER);
        if (first && m_keep)
            m_scan.sheetName = name;
        return nullptr;
    }

    // The shared strings of a BIFF8 workbook: the SST record and its CONTINUE records.
    // Kept only to read the cells; walked in any case, for their form and for what the
    // library would misread. nullptr, or why they cannot be read.
    const char *sharedStrings(const std::string &s, const std::vector<Record> &parts)
    {
        if (parts.empty())
            return nullptr;
        // parts is not empty past the check above, as Pieces needs.
        Pieces in(s, parts);
        uint32_t unique = 0;
        // SST begins with two 32-bit counts; only the second, the number of unique strings, is
        // read, and it drives the loop.
        if (!in.skip(4) || !in.u32(unique))
            return "shared strings cut short";
        for (uint32_t i = 0; i < unique; ++i) {
            if (in.atEnd())
                return nullptr; // fewer strings than announced: the cells naming the others are refused
            // Taken before the header is read, so a header that starts a new record counts as
            // beginning there.
            const size_t headerPiece = in.nextPiece();
            uint16_t count = 0;
            uint8_t flags = 0;
            // A string's header: 16-bit character count and a flags byte; 0x08 adds a 16-bit run
            // count, 0x04 a 32-bit phonetic size.
            if (!in.u16(count) || !in.u8(flags))
                return "a shared string cut short";
            uint16_t runs = 0;
            uint32_t extra = 0;
            if ((flags & 0x08) && !in.u16(runs))
                return "a shared string cut short";
            if ((flags & 0x04) && !in.u32(extra))
                return "a shared string cut short";
            // The library reads a string's header, and what follows its characters, only
            // within one record, and its characters over two records at most.
            if (in.piece() != headerPiece)
                hardString("a shared string's header is split between records");
            const size_t firstPiece = in.piece();
            std::u16string units;
            bool wide = flags & 0x01;
            // Characters come record by record. Five wide characters with 6 bytes left in the
            // record read 3 here, then the next record's flags byte, then the other 2.
            for (size_t left = count; left > 0;) {
                if (in.atPieceEnd()) {
                    // A string continued in the next record starts it with its flags again.
                    uint8_t again = 0;
                    if (!in.u8(again))
                        return "a shared string cut short";
                    wide = again & 0x01;
                }
                // A wide character needs two bytes; a record ending on a single byte gives here =
                // 0 and is refused.
                const size_t here = std::min(left, in.leftInPiece() / (wide ? 2 : 1));
                if (here == 0)
                    return "a shared string cut short";
                for (size_t k = 0; k < here; ++k) {
                    uint16_t u = 0;
                    uint8_t b = 0;
                    if (wide ? !in.u16(u) : !in.u8(b))
                        return "a shared string cut short";
                    units.push_back(wide ? char16_t(u) : char16_t(b));
                }
                left -= here;
            }
            if (in.piece() > firstPiece + 1)
                hardString("a shared string over more than two records");
            const size_t tailPiece = in.piece();
            // Runs take 4 bytes each, the phonetic data its stated size; both are skipped, across
            // records if need be.
            if (!in.skip(size_t(runs) * 4 + extra))
                return "a shared string cut short";
            if (in.piece() != tailPiece)
                hardString("a shared string's formatting split between records");
            // Text the library cannot convert fails the whole workbook in it: here too.
            std::string utf8;
            // The scan goes on; only the library's error is recorded.
            if (!unicode16(units, utf8))
                fail(FREEXL_INVALID_CHARACTER);
            // Strings holding a NUL are remembered by index, so that text cells naming them are
            // marked in nulText.
            if (units.find(u'\0') != std::u16string::npos)
                m_nulStrings.insert(m_strings.size());
            // An entry is pushed even when cells are not kept, so indices stay in step for the
            // bound check on LABELSST.
            m_strings.push_back(m_keep ? std::optional<std::string>(std::move(utf8)) : std::nullopt);
        }
        return nullptr;
    }

    // A cell record of the sheet, its form already checked; nullptr, or why it cannot be read.
    const char *cell(const std::string &s, const Record &r)
    {
        // badForm has checked the lengths, so for each record this version reads, the fixed
        // offsets below lie inside its data.
        const char *d = s.data() + r.data;
        const size_t n = r.length;
        auto u16 = [d](size_t at) { return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8); };
        auto u32 = [d](size_t at) {
            return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16
                   | uint32_t(uint8_t(d[at + 3])) << 24;
        };
        if (n < 4)
            return "a cell record cut short";
        // Every cell record begins with a 16-bit row and column.
        const unsigned row = u16(0);
        unsigned column = u16(2);
        // Columns run from 0 to 255; a record naming a higher one damages the sheet.
        if (column > 255)
            return "a cell beyond the last column";
        const bool v2 = m_version == 2;
        switch (r.type) {
        case RecordInteger: // BIFF2
            // BIFF2 INTEGER: three attribute bytes from 4, whose first holds the cell format in
            // its low 6 bits, then an unsigned 16-bit value at 7.
            if (v2)
                numberCell(row, column, uint8_t(d[4]) & 0x3F, CellValue::Integer, u16(7));
            return nullptr;
        case RecordNumber: // BIFF2
        case RecordNumber3: {
            // A BIFF2 type met in a later version, or the later type in BIFF2, is passed over
            // without a value.
            if (v2 != (r.type == RecordNumber))
                return nullptr;
            double value;
            // The 8-byte double follows the cell format: at 7 in BIFF2, after the attribute bytes,
            // and at 6 later, after the 16-bit format.
            std::memcpy(&value, d + (v2 ? 7 : 6), 8);
            numberCell(row, column, v2 ? uint8_t(d[4]) & 0x3F : u16(4), CellValue::Number, value);
            return nullptr;
        }
        case RecordBoolErr: // BIFF2
        case RecordBoolErr3: {
            if (v2 != (r.type == RecordBoolErr))
                return nullptr;
            const size_t at = v2 ? 7 : 6;
            const uint8_t value = uint8_t(d[at]);
            const uint8_t isError = uint8_t(d[at + 1]);
            // The error flag must be 0 or 1, and a true/false value 0 or 1; an error's code byte
            // may be any value.
            if (isError > 1 || (!isError && value > 1))
                return "a true/false or error cell of no known value";
            CellValue v;
            v.kind = isError ? CellValue::Error : CellValue::Bool;
            v.integer = value;
            // Kept apart because the library gets these wrong; put() drops the entry again if a
            // later record of the cell is neither.
            m_scan.boolErr[Cell{row, column}] = v;
            put(row, column, std::move(v));
            return nullptr;
        }
        case RecordRk:
            // RK from BIFF3 on: row, column, cell format at 4 and the 32-bit RK value at 6.
            if (!v2)
                rkCell(row, column, u16(4), u32(6));
            return nullptr;
        case RecordMulRk: {
            if (m_version < 5)
                return nullptr;
            // The last-column field must agree with the cell count: 18 bytes hold (18 − 6) / 6 = 2
            // cells, so a first column of 3 needs a last column of 4.
            if (u16(n - 2) != column + (n - 6) / 6 - 1)
                return "a MULRK record whose last column does not match";
            if (u16(n - 2) > 255)
                return "a cell beyond the last column";
            // Each 6-byte entry is a cell format and an RK value; the loop stops before the 2-byte
            // last column.
            for (size_t at = 4; at + 6 < n; at += 6, ++column)
                rkCell(row, column, u16(at), u32(at + 2));
            return nullptr;
        }
        case RecordLabel: // BIFF2
        case RecordLabel3: {
            if (v2 != (r.type == RecordLabel))
                return nullptr;
            // LABEL: BIFF2 has a count byte at 7, later versions a 16-bit count at 6; BIFF2-5 text
            // starts at 8 in the code page.
            const size_t count = v2 ? uint8_t(d[7]) : u16(6);
            CellValue v;
            v.kind = CellValue::Text;
            if (m_version == 8) {
                const uint8_t flags = uint8_t(d[8]);
                // Flag 0x08 adds a 2-byte run count and 0x04 a 4-byte phonetic size before the
                // characters: flags 0x09 put 16-bit characters at 11.
                const size_t start = 9 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
                const bool wide = flags & 0x01;
                if (start + count * (wide ? 2 : 1) > n)
                    return "a text cell cut short";
                if (!unicode(d + start, count, wide, v.text))
                    fail(FREEXL_INVALID_CHARACTER);
            } else {
                if (8 + count > n)
                    return "a text cell cut short";
                // An unknown code page gives the unsupported-charset error, text that will not
                // convert the invalid-character one; the cell is still put.
                if (!text(d + 8, count, v.text))
                    fail(m_unknownCodePage ? FREEXL_UNSUPPORTED_CHARSET : FREEXL_INVALID_CHARACTER);
            }
            // Tested before the value is moved, and marked after put(), which clears any old mark
            // for the cell.
            const bool nul = v.text.find('\0') != std::string::npos;
            put(row, column, std::move(v));
            if (nul)
                m_scan.nulText.insert(Cell{row, column});
            return nullptr;
        }
        case RecordLabelSst: {
            if (m_version != 8)
                return nullptr;
            const uint32_t index = u32(6);
            // An index past the strings read records the library's error; the cell is still put,
            // with empty text.
            if (index >= m_strings.size())
                fail(FREEXL_BIFF_ILLEGAL_SST_INDEX);
            CellValue v;
            v.kind = CellValue::Text;
            if (m_keep && index < m_strings.size() && m_strings[index])
                v.text = *m_strings[index];
            put(row, column, std::move(v));
            if (m_nulStrings.count(index))
                m_scan.nulText.insert(Cell{row, column});
            return nullptr;
        }
        default:
            return nullptr;
        }
    }

    // Only counts the formula as a value cell for sparse(); its result lies in scan.formulas.
    void formula(unsigned row, unsigned column)
    {
        (void)row;
        (void)column;
        ++m_scan.valueCells;
    }

    // Sets the sheet's area once the sheet has been walked. A declared area smaller than
    // the cells grows to hold them, in the library's copy too.
    void finish()
    {
        // Sorted on row and column only and stably, so entries of one cell keep their record order
        // and numberXfOf finds the last one written.
        std::stable_sort(m_scan.numberXf.begin(), m_scan.numberXf.end(),
                         [](uint64_t a, uint64_t b) { return a >> 16 < b >> 16; });
        if (m_declared) {
            m_scan.rows = m_rows;
            m_scan.columns = m_columns;
            // A DIMENSION of 10 rows and 3 columns with a cell put at row 12, column 1 becomes 13
            // rows and 3 columns, and the library's copy of the DIMENSION is patched to match.
            if (m_any && (m_lastRow >= m_rows || m_lastColumn >= m_columns)) {
                m_scan.rows = std::max<uint64_t>(m_rows, uint64_t(m_lastRow) + 1);
                m_scan.columns = std::max<uint64_t>(m_columns, uint64_t(m_lastColumn) + 1);
                std::string bytes;
                // BIFF8 keeps the row count as 32 bits at 4 and the column count at 10; earlier
                // versions as 16 bits at 2 and 6.
                if (m_version == 8) {
                    const uint32_t rows = uint32_t(m_scan.rows);
                    bytes = {char(rows), char(rows >> 8), char(rows >> 16), char(rows >> 24)};
                    m_scan.patches.push_back(Patch{m_dimensionAt + 4, bytes});
                    m_scan.patches.push_back(
                        Patch{m_dimensionAt + 10, {char(m_scan.columns), char(m_scan.columns >> 8)}});
                } else if (m_scan.rows <= 0xFFFF) {
                    // 16-bit row counts end at 65535, so a widened area of 65536 rows cannot be
                    // written back.
                    m_scan.patches.push_back(Patch{m_dimensionAt + 2, {char(m_scan.rows), char(m_scan.rows >> 8)}});
                    m_scan.patches.push_back(
                        Patch{m_dimensionAt + 6, {char(m_scan.columns), char(m_scan.columns >> 8)}});
                } else {
                    m_scan.notForLibrary = "a sheet area the library cannot widen";
                }
            }
        } else if (m_any) {
            // No DIMENSION: the area runs to one past the last row and column put, and with no
            // cells at all it stays as the Scan started.
            m_scan.rows = uint64_t(m_lastRow) + 1;
            m_scan.columns = uint64_t(m_lastColumn) + 1;
        }
        // BIFF2-4 files have no BOUNDSHEET, so a kept sheet gets this name.
        if (m_keep && m_scan.sheetName.empty() && m_version < 5)
            m_scan.sheetName = "Worksheet";
    }

private:
    // The records split over CONTINUE records, read as one run of bytes that knows
    // where each record ends.
    class Pieces {
    public:
        // parts must not be empty: reading starts at the data of the first record, the SST itself.
        Pieces(const std::string &s, const std::vector<Record> &parts)
            : m_s(s)
            , m_parts(parts)
        {
            m_at = m_parts[0].data;
        }
        // At the end of a record with another after it; atEnd is the end of the last one.
        bool atPieceEnd() const { return m_at == end() && m_piece + 1 < m_parts.size(); }
        bool atEnd() const { return m_at == end() && m_piece + 1 >= m_parts.size(); }
        // Bytes left in the current record, none of the next.
        size_t leftInPiece() const { return end() - m_at; }
        size_t piece() const { return m_piece; }
        // The piece the next byte comes from.
        size_t nextPiece() const { return atPieceEnd() ? m_piece + 1 : m_piece; }
        // Moves to the next record first when this one is used up, so a 16- or 32-bit value read
        // through u8 may straddle two records.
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
        // Skips across records; false when the bytes run out before count is reached.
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
        // Steps past used-up records, empty ones too; false only at the end of the last.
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

    // FORMAT is 0x001E through BIFF3 and 0x041E from BIFF4 on.
    uint16_t formatType() const { return m_version <= 3 ? RecordFormat : RecordFormat4; }
    // XF has its own type in each of BIFF2, 3 and 4, and 0x00E0 in BIFF5 and BIFF8.
    uint16_t xfType() const
    {
        return m_version == 2 ? RecordXf : m_version == 3 ? RecordXf3 : m_version == 4 ? RecordXf4 : RecordXf5;
    }

    // Only the first library error code is kept; later ones are dropped.
    void fail(int code)
    {
        if (m_scan.libraryError == 0)
            m_scan.libraryError = code;
    }

    // Only the first reason the library cannot read the workbook is kept.
    void hardString(const char *why)
    {
        if (m_scan.notForLibrary.empty())
            m_scan.notForLibrary = why;
    }

    // The encoding the library reads text of this code page in; empty when it knows none.
    std::string encoding() const
    {
        // Code pages outside this list give an empty name, and their text fails to convert.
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
            return "MACINTOSH"; // glibc's name for Mac Roman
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

    // Also notes whether the code page was unknown, which cell() reads right after to choose its
    // error code.
    bool text(const char *bytes, size_t size, std::string &out)
    {
        const std::string name = encoding();
        m_unknownCodePage = name.empty();
        return !name.empty() && m_converter.toUtf8(name, bytes, size, out);
    }

    // BIFF8 characters: little-endian 16-bit units when wide, else single bytes taken as U+0000 to
    // U+00FF.
    bool unicode(const char *bytes, size_t count, bool wide, std::string &out)
    {
        std::u16string units;
        for (size_t i = 0; i < count; ++i)
            units.push_back(wide ? char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8)
                                 : char16_t(uint8_t(bytes[i])));
        return unicode16(units, out);
    }

    // Rebuilds UTF-16LE bytes and lets iconv convert them, so units iconv refuses as UTF-16 make
    // the text false.
    bool unicode16(const std::u16string &units, std::string &out)
    {
        std::string bytes;
        for (char16_t u : units) {
            bytes += char(u & 0xFF);
            bytes += char(u >> 8);
        }
        return m_converter.toUtf8("UTF-16LE", bytes.data(), bytes.size(), out);
    }

    // A number format: its code, kept for the cells; in BIFF2-4, where the library tells
    // dates by the code, the library's copy gets a code of zeros of the same length.
    void format(const std::string &s, const Record &r)
    {
        // BIFF2-4 number formats are numbered in the order they come; BIFF5/8 name theirs.
        uint16_t index = uint16_t(m_nextFormat++);
        std::string utf8;
        bool ok = false;
        size_t at = 0, count = 0;
        // BIFF2-3: a length byte, then the code in the code page.
        if (m_version <= 3) {
            at = r.data + 1;
            count = uint8_t(s[r.data]);
            ok = 1 + count <= r.length && text(s.data() + at, count, utf8);
        } else if (m_version == 4) {
            // BIFF4: two bytes before the length byte at 2, code from 3.
            at = r.data + 3;
            count = uint8_t(s[r.data + 2]);
            ok = 3 + count <= r.length && text(s.data() + at, count, utf8);
        } else {
            // BIFF5/8 name their index in the first two bytes; BIFF5 follows with a length byte
            // and code-page bytes.
            read16(s, r.data, index);
            if (m_version == 5) {
                count = uint8_t(s[r.data + 2]);
                at = r.data + 3;
                ok = 3 + count <= r.length && text(s.data() + at, count, utf8);
            } else {
                // BIFF8: 16-bit character count, flags, optional run count and phonetic size, then
                // characters as in LABEL.
                uint16_t units = 0;
                read16(s, r.data + 2, units);
                const uint8_t flags = uint8_t(s[r.data + 4]);
                const size_t start = 5 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
                const bool wide = flags & 0x01;
                ok = start + size_t(units) * (wide ? 2 : 1) <= r.length
                     && unicode(s.data() + r.data + start, units, wide, utf8);
                // Only a complete BIFF8 code that fails to convert records the library's error.
                if (start + size_t(units) * (wide ? 2 : 1) <= r.length && !ok)
                    fail(FREEXL_INVALID_CHARACTER);
            }
        }
        // The zeros keep the code's length, so the record's layout in the library's copy is
        // unchanged.
        if (m_version <= 4 && at + count <= r.data + r.length)
            m_scan.patches.push_back(Patch{at, std::string(count, '0')});
        // A BIFF2-5 code that will not convert is kept with its ASCII bytes as they are and every
        // other byte as U+FFFD, and marked unconverted so NumberFormats::of gives it
        // Format::unreadable().
        if (!ok && m_version <= 5 && count > 0 && at + count <= r.data + r.length) {
            // A code not valid in the workbook's code page: the cells in it are refused,
            // named with the code as far as it can be read.
            utf8.clear();
            for (size_t i = 0; i < count; ++i) {
                const uint8_t b = uint8_t(s[at + i]);
                appendUtf8(utf8, b < 0x80 ? b : 0xFFFD);
            }
            // Marked only when the index was new; an earlier code for the same index stays as it
            // was.
            if (m_scan.formats.codes.emplace(index, utf8).second)
                m_scan.formats.unconverted.insert(index);
            return;
        }
        if (ok)
            m_scan.formats.codes.emplace(index, utf8); // the library takes the first it was given
    }

    // A cell format; in BIFF5/8 the library's copy gets the General format for it.
    void xf(const std::string &s, const Record &r)
    {
        // The format index in an XF: low 6 bits of byte 2 in BIFF2, byte 1 in BIFF3-4, a 16-bit
        // value at 2 in BIFF5/8.
        uint16_t format = 0;
        if (m_version == 2) {
            format = uint8_t(s[r.data + 2]) & 0x3F;
        } else if (m_version <= 4) {
            format = uint8_t(s[r.data + 1]);
        } else {
            read16(s, r.data + 2, format);
            // Two zero bytes where the index was; an XF already on 0 needs no patch.
            if (format != 0)
                m_scan.patches.push_back(Patch{r.data + 2, std::string(2, '\0')});
        }
        // XFs are numbered in the order they come, so a position in xfFormats is the XF index a
        // cell names.
        m_scan.formats.xfFormats.push_back(format);
    }

    void dimension(const std::string &s, const Record &r)
    {
        // DIMENSION: BIFF8 has 32-bit first row and row count at 0 and 4, then 16-bit first column
        // and column count at 8 and 10; earlier versions four 16-bit fields at 0, 2, 4 and 6.
        uint32_t rows = 0;
        uint16_t rows16 = 0, columns = 0;
        if (m_version == 8) {
            read32(s, r.data + 4, rows);
            read16(s, r.data + 10, columns);
        } else {
            read16(s, r.data + 2, rows16);
            read16(s, r.data + 6, columns);
            rows = rows16;
        }
        m_declared = true;
        m_rows = rows;
        m_columns = columns;
        m_dimensionAt = r.data;
        // 65536 rows and 256 columns bound any workbook of these versions; a larger area sets why,
        // and the walk ends.
        if (rows > 65536 || columns > 256)
            m_scan.why = "a sheet area larger than a workbook's";
    }

    // One key per number cell: row in bits 32 and up, column in 16-31, cell format in 0-15; row 2,
    // column 5, format 17 give 0x200050011.
    void numberCell(unsigned row, unsigned column, unsigned xf, CellValue::Kind kind, double value)
    {
        CellValue v;
        v.kind = kind;
        // An Integer keeps its value both as int and as the double.
        v.integer = kind == CellValue::Integer ? int(value) : 0;
        v.number = value;
        v.xf = uint16_t(xf);
        m_scan.numberXf.push_back(uint64_t(row) << 32 | uint64_t(column) << 16 | uint16_t(xf));
        put(row, column, std::move(v));
    }

    void rkCell(unsigned row, unsigned column, unsigned xf, uint32_t rk)
    {
        // Bit 1 set: a signed 30-bit integer in the upper bits, so 0x192 is 100; bit 0 also set
        // divides by 100, so 0x193 is 1.00.
        if ((rk & 0x03) == 0x02) {
            numberCell(row, column, xf, CellValue::Integer, double(int32_t(rk) >> 2));
        } else if ((rk & 0x03) == 0x03) {
            numberCell(row, column, xf, CellValue::Number, double(int32_t(rk) >> 2) / 100.0);
        } else {
            // Otherwise the upper 30 bits are the top of a double whose low 34 bits are zero,
            // again divided by 100 when bit 0 is set.
            const uint64_t bits = uint64_t(rk & 0xFFFFFFFC) << 32;
            double value;
            std::memcpy(&value, &bits, 8);
            numberCell(row, column, xf, CellValue::Number, (rk & 0x01) ? value / 100.0 : value);
        }
    }

    // Each record of a cell replaces what an earlier one put, and each one is counted in
    // valueCells, repeats included.
    void put(unsigned row, unsigned column, CellValue value)
    {
        if (value.kind != CellValue::Bool && value.kind != CellValue::Error)
            m_scan.boolErr.erase(Cell{row, column}); // a later record of the cell wins, as in the library
        m_scan.nulText.erase(Cell{row, column});
        ++m_scan.valueCells;
        m_any = true;
        m_lastRow = std::max(m_lastRow, row);
        m_lastColumn = std::max(m_lastColumn, column);
        // Values are stored only when cells are kept; the area and counts are tracked either way.
        if (m_keep)
            m_scan.cells[Cell{row, column}] = std::move(value);
    }

    const int m_version;
    const bool m_keep;
    Scan &m_scan;
    Converter m_converter;
    // Set by every CODEPAGE record other() sees; 0 means none was seen, which encoding() reads as
    // CP1252.
    unsigned m_codePage = 0;
    // Whether the last text() call met a code page encoding() has no name for.
    bool m_unknownCodePage = false;
    // The index the next BIFF2-4 FORMAT record gets.
    unsigned m_nextFormat = 0;
    // Shared strings by SST index; nullopt when cells are not kept.
    std::vector<std::optional<std::string>> m_strings;
    std::set<size_t> m_nulStrings; // shared strings holding a NUL
    // Whether a DIMENSION was seen; if so m_rows and m_columns hold its counts and m_dimensionAt
    // the stream offset of its data, where finish() patches.
    bool m_declared = false;
    uint32_t m_rows = 0;
    uint32_t m_columns = 0;
    size_t m_dimensionAt = 0;
    // Whether any cell was put; m_lastRow and m_lastColumn are then the largest row and column
    // put.
    bool m_any = false;
    unsigned m_lastRow = 0;
    unsigned m_lastColumn = 0;
};

} // namespace

// Cell format to format index to code: a FORMAT record's code first, then in BIFF5/8 the built-in
// code; empty for an XF index past those read.
std::string NumberFormats::code(uint16_t xf) const
{
    if (xf >= xfFormats.size())
        return {};
    const uint16_t index = xfFormats[xf];
    const auto written = codes.find(index);
    if (written != codes.end())
        return written->second;
    return version >= 5 ? builtInFormat(index) : "";
}

const numberformat::Format &NumberFormats::of(uint16_t xf) const
{
    // Keyed by format index; one past the last index stands for "no cell format".
    const uint32_t index = xf < xfFormats.size() ? xfFormats[xf] : 0x10000;
    // Parsed once per format index and kept, so XFs sharing a format share one parsed Format; the
    // reference points into that cache.
    auto it = m_parsed.find(index);
    if (it != m_parsed.end())
        return it->second;
    // A code that would not convert is not parsed; it gets the unreadable format instead.
    if (index < 0x10000 && unconverted.count(uint16_t(index)))
        return m_parsed.emplace(index, numberformat::Format::unreadable()).first->second;
    return m_parsed.emplace(index, numberformat::Format(code(xf))).first->second;
}

// Shows value by the cell's format, counting dates from 1904 when DATEMODE said so.
numberformat::Shown NumberFormats::show(uint16_t xf, double value) const
{
    return of(xf).show(value, date1904);
}

// Needs numberXf sorted by finish(). Row 2, column 5 give key 0x20005; the last entry whose upper
// bits equal it, such as 0x200050011, yields format 17.
bool numberXfOf(const Scan &scan, unsigned row, unsigned column, uint16_t &xf)
{
    const uint64_t key = uint64_t(row) << 16 | column;
    auto it = std::upper_bound(scan.numberXf.begin(), scan.numberXf.end(), key,
                               [](uint64_t k, uint64_t entry) { return k < entry >> 16; });
    if (it == scan.numberXf.begin() || (*(it - 1) >> 16) != key)
        return false;
    xf = uint16_t(*(it - 1));
    return true;
}

Container containerOf(const std::string &file)
{
    // The compound-document signature; "PK\x03\x04" begins a zip archive; a file starting with a
    // BIFF2-4 BOF of 4 to 16 data bytes is taken as a bare workbook stream.
    static const char ole[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (file.size() >= 8 && std::memcmp(file.data(), ole, 8) == 0)
        return Container::Ole2;
    if (file.size() >= 4 && std::memcmp(file.data(), "PK\x03\x04", 4) == 0)
        return Container::Zip;
    uint16_t type = 0, length = 0;
    if (read16(file, 0, type) && read16(file, 2, length)
        && (type == RecordBof || type == RecordBof3 || type == RecordBof4) && length >= 4 && length <= 16)
        return Container::BareBiff;
    return Container::Other;
}

// Without an OLE2 container the file itself is read as the workbook stream; any failure returns
// the Scan with why set, and ok is set only after the whole sheet is walked.
Scan scanFirstSheet(const std::string &file, bool readCells)
{
    Scan scan;
    std::string ownStream;
    const std::string *stream = &file;
    if (containerOf(file) == Container::Ole2) {
        Ole2 ole(file);
        if (!ole.stream(ownStream, scan.why, scan.pieces, scan.pieceSize))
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
    // BIFF2-4 are told by the BOF type; BIFF5/8 share one BOF type and give the version in its
    // first field, 0x0500 or 0x0600.
    if (r.type == RecordBof)
        version = 2;
    else if (r.type == RecordBof3)
        version = 3;
    else if (r.type == RecordBof4)
        version = 4;
    else if (r.type == RecordBof5) {
        uint16_t v = 0;
        read16(s, r.data, v);
        version = v == 0x0600 ? 8 : v == 0x0500 ? 5 : 0;
    }
    if (version == 0) {
        scan.why = "not a workbook's first record";
        return scan;
    }
    // Sets why and returns the Scan as far as it got.
    auto damaged = [&scan](const char *why) {
        scan.why = why;
        return scan;
    };

    // The code page for formula text results in STRING records, from CODEPAGE in the globals or a
    // BIFF2-4 sheet; 1252 when none comes.
    unsigned codePage = 1252;
    size_t sheetStart = 0;
    // readCells decides whether values, strings and the sheet name are kept or only checked and
    // counted.
    CellReader cells(version, readCells, scan);
    if (version >= 5) {
        // The workbook globals: the code page, where the first sheet begins and, for its
        // cells, the number and cell formats and the shared strings.
        bool found = false;
        std::vector<Record> strings; // SST and its CONTINUE records
        bool inStrings = false;
        while (true) {
            if (!nextRecord(s, at, r))
                return damaged("the workbook globals are cut short");
            if (r.type == RecordEof)
                break;
            if (const char *why = badForm(r, version))
                return damaged(why);
            // The SST and the CONTINUE records right after it are gathered and read only when the
            // globals end; any other record ends the run.
            if (r.type == RecordSst) {
                strings = {r};
                inStrings = true;
                continue;
            }
            if (r.type == RecordContinue && inStrings) {
                strings.push_back(r);
                continue;
            }
            inStrings = false;
            uint16_t v = 0;
            if (r.type == RecordCodePage && read16(s, r.data, v))
                codePage = v;
            uint32_t offset = 0;
            // A BOUNDSHEET's first field is the stream offset of that sheet's BOF; only the first
            // one sets where the walk goes.
            if (r.type == RecordBoundSheet && read32(s, r.data, offset)) {
                if (const char *why = cells.sheetName(s, r, !found))
                    return damaged(why);
                if (!found)
                    sheetStart = offset;
                found = true;
            }
            cells.other(s, r);
        }
        // Shared strings exist only in BIFF8; with no SST the empty list reads as none.
        if (version == 8) {
            if (const char *why = cells.sharedStrings(s, strings))
                return damaged(why);
        }
        if (!found)
            return damaged("no sheet");
        // The sheet must start with a BIFF5/8 BOF exactly where the first BOUNDSHEET said.
        at = sheetStart;
        if (!nextRecord(s, at, r) || r.type != RecordBof5)
            return damaged("the first sheet does not begin where the workbook says");
    }

    // BIFF2 and BIFF5/8 formulas share type 0x0006; STRING is 0x0007 in BIFF2 and 0x0207 later.
    const uint16_t formulaType = version == 3 ? RecordFormula3 : version == 4 ? RecordFormula4 : RecordFormula;
    const uint16_t stringType = version == 2 ? RecordString : RecordString3;
    // A formula's result follows its row, column and cell format: at 7 in BIFF2, after three
    // attribute bytes, at 6 later.
    const size_t resultAt = version == 2 ? 7 : 6;
    // No real cell, since rows and columns are read as 16-bit values.
    const Cell none{~0u, ~0u};
    Cell pending = none; // a formula whose text result comes in the next STRING record
    int depth = 0;       // charts embedded in the sheet bring their own BOF ... EOF
    while (true) {
        if (!nextRecord(s, at, r))
            return damaged("the first sheet is cut short");
        // An embedded BOF to EOF is skipped whole, however deeply nested; only the EOF at depth 0
        // ends the sheet.
        if (r.type == RecordBof5 || r.type == RecordBof || r.type == RecordBof3 || r.type == RecordBof4) {
            ++depth;
            continue;
        }
        if (r.type == RecordEof) {
            if (depth == 0)
                break;
            --depth;
            continue;
        }
        if (depth > 0)
            continue;
        // Records inside embedded substreams are not checked; every record of the sheet itself is.
        if (const char *why = badForm(r, version))
            return damaged(why);
        if (r.type == RecordCodePage && version < 5) {
            uint16_t v = 0;
            if (read16(s, r.data, v))
                codePage = v;
        }
        // Every record that is not a cell goes to other(), which acts only on the types it knows.
        if (!isCellRecord(r.type))
            cells.other(s, r);
        // other() sets why for a declared area beyond a workbook's limits; the walk stops there
        // with ok unset.
        if (!scan.why.empty())
            return scan;
        if (r.type == RecordCodePage && version < 5)
            continue;
        // A STRING while a formula waits gives it its text; if the text cannot be read the result
        // stays Unreadable.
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
        // Other non-cell records, and a STRING with no formula waiting, leave a waiting formula
        // waiting.
        if (!isCellRecord(r.type))
            continue;
        pending = none; // a text result must follow its formula at once; else it stays unreadable
        if (r.type != formulaType) {
            if (const char *why = cells.cell(s, r))
                return damaged(why);
            continue;
        }
        uint16_t row = 0, column = 0;
        // Row and column at 0 and 2, cell format at 4, and 8 result bytes at resultAt.
        if (r.length < resultAt + 8 || !read16(s, r.data, row) || !read16(s, r.data + 2, column))
            return damaged("a formula record cut short");
        if (column > 255)
            return damaged("a cell beyond the last column");
        const size_t v = r.data + resultAt;
        FormulaResult result;
        // Its cell format, as a number cell of the same version names it.
        if (version == 2)
            result.xf = uint8_t(s[r.data + 4]) & 0x3F;
        else
            read16(s, r.data + 4, result.xf);
        // Result bytes 6 and 7 both 0xFF mark no number: byte 0 names the kind, and an error's
        // code is byte 2; any other 8 bytes are the double.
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
                result.code = uint8_t(s[v + 2]);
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
        // A later formula record for the same cell replaces the earlier one.
        scan.formulas[Cell{row, column}] = result;
        cells.formula(row, column);
    }
    // finish() sorts numberXf, which numberXfOf needs, and settles the area.
    cells.finish();
    scan.ok = true;
    return scan;
}

// 65536 rows × 256 columns are 16,777,216 places; with a million value cells, area / 8 = 2,097,152
// exceeds them, so the sheet counts as sparse.
bool sparse(const Scan &scan)
{
    // The library keeps 16 bytes for every place of the area: past a million places
    // (16 MB) and eight places a cell, the sheet is read without it.
    const uint64_t area = scan.rows * scan.columns;
    return area > (uint64_t(1) << 20) && area / 8 > scan.valueCells;
}

// Patches hold stream offsets; the result is the whole file with their bytes written in.
std::string libraryCopy(const std::string &file, const Scan &scan)
{
    std::string copy = file;
    for (const Patch &patch : scan.patches) {
        for (size_t i = 0; i < patch.bytes.size(); ++i) {
            const size_t at = patch.at + i;
            size_t where = at;
            // From an OLE2 file each offset is mapped through pieces: with 512-byte pieces, offset
            // 1300 lands at pieces[2] + 276; bytes past the recorded pieces are skipped, and a
            // bare stream needs no mapping.
            if (!scan.pieces.empty()) {
                const size_t piece = at / scan.pieceSize;
                if (piece >= scan.pieces.size())
                    continue;
                where = scan.pieces[piece] + at % scan.pieceSize;
            }
            // Bytes falling past the file's end are skipped.
            if (where < copy.size())
                copy[where] = patch.bytes[i];
        }
    }
    return copy;
}

} // namespace biffscan
