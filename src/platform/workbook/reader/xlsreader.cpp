// examdesk-xlsreader [--cells=auto|own|library] FILE: prints the cells of the first sheet
// of an .xls workbook on standard output, for platform/workbook. It runs as a process of
// its own, under limits of time and memory set by the program, so that a damaged file that
// crashes, hangs or exhausts the workbook library ends this process only.
//
// Every record of the sheet is first walked by our own scan, which checks its form and
// finds what the library gets wrong or leaves out: formula results, true/false and error
// cells, and the number format of each number cell, applied here the same way whichever
// reads the cells. The library reads a copy of the file whose cell formats are all
// General, so it computes no dates (slowly, and wrongly after February 2100).
//
// The library keeps a place for every cell of the sheet's area; a sheet whose area is
// mostly empty (one stray cell at IV65536), or whose shared strings the library would
// misread, is read by our own record walk instead, which gives the same values and keeps
// only the cells that hold one. --cells chooses the way for tests that compare the two;
// auto (the default) chooses by the sheet.
//
// Output, one item after another (row and column from 0; payloads are raw bytes):
//   sheet LEN\n<name, UTF-8>        size ROWS COLUMNS\n
//   text ROW COL LEN\n<UTF-8>       number ROW COL HEXDOUBLE\n       int ROW COL VALUE\n
//   shown ROW COL HEXDOUBLE LEN\n<UTF-8>   (a number as its format shows it)
//   boolean ROW COL 0|1\n           errorvalue ROW COL CODE\n          (true/false, #N/A, ...)
//   unformatted ROW COL HEXDOUBLE LEN\n<format code, UTF-8>   (a format not written here)
//   baddate ROW COL HEXDOUBLE date|time\n  (a date or time format on a number that is none)
//   formula ROW COL bool|error CODE|unreadable\n   (a formula whose result cannot be had)
//   nultext ROW COL\n               (a text holding a NUL)
//   notxls zip|other\n              damaged WHY\n                     error CODE\n
//   end\n                           (last line of a complete sheet)
#include "biffscan.h"

#include <freexl.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

namespace {

void writeBytes(const std::string &bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void text(unsigned row, unsigned column, const std::string &utf8)
{
    if (utf8.find('\0') != std::string::npos) {
        std::printf("nultext %u %u\n", row, column);
        return;
    }
    std::printf("text %u %u %zu\n", row, column, utf8.size());
    writeBytes(utf8);
}

// A number cell through its format.
void number(const biffscan::Scan &scan, unsigned row, unsigned column, uint16_t xf, bool integer, double value)
{
    const numberformat::Shown shown = scan.formats.show(xf, value);
    switch (shown.kind) {
    case numberformat::Shown::General:
        if (integer)
            std::printf("int %u %u %d\n", row, column, int(value));
        else
            std::printf("number %u %u %a\n", row, column, value);
        break;
    case numberformat::Shown::Text:
        std::printf("shown %u %u %a %zu\n", row, column, value, shown.text.size());
        writeBytes(shown.text);
        break;
    case numberformat::Shown::Unsupported: {
        const std::string code = scan.formats.code(xf);
        std::printf("unformatted %u %u %a %zu\n", row, column, value, code.size());
        writeBytes(code);
        break;
    }
    case numberformat::Shown::BadDate:
    case numberformat::Shown::BadTime:
        std::printf("baddate %u %u %a %s\n", row, column, value,
                    shown.kind == numberformat::Shown::BadDate ? "date" : "time");
        break;
    }
}

void boolOrError(unsigned row, unsigned column, const biffscan::CellValue &value)
{
    if (value.kind == biffscan::CellValue::Bool)
        std::printf("boolean %u %u %d\n", row, column, value.integer);
    else
        std::printf("errorvalue %u %u %d\n", row, column, value.integer);
}

class Workbook {
public:
    ~Workbook()
    {
        if (handle)
            freexl_close(handle);
        if (memory >= 0)
            close(memory);
    }
    const void *handle = nullptr;
    int memory = -1; // the library's copy of the file, in memory
};

enum class Cells { Auto, Own, Library };

// The cells our own walk read, printed as the library's would be; false when the sheet
// cannot be read.
bool printOwn(const biffscan::Scan &scan)
{
    if (scan.rows > 65536 || scan.columns > 256) {
        // More than any .xls sheet holds (the library would try to keep them all).
        std::printf("damaged the sheet's area is larger than a workbook's\n");
        return false;
    }
    if (scan.libraryError != 0) {
        std::printf("error %d\n", scan.libraryError);
        return false;
    }
    std::printf("sheet %zu\n", scan.sheetName.size());
    writeBytes(scan.sheetName);
    std::printf("size %llu %llu\n", static_cast<unsigned long long>(scan.rows),
                static_cast<unsigned long long>(scan.columns));
    for (const auto &[cell, value] : scan.cells) {
        if (scan.formulas.count(cell))
            continue;
        switch (value.kind) {
        case biffscan::CellValue::Integer:
        case biffscan::CellValue::Number:
            number(scan, cell.first, cell.second, value.xf, value.kind == biffscan::CellValue::Integer, value.number);
            break;
        case biffscan::CellValue::Text:
            text(cell.first, cell.second, value.text);
            break;
        case biffscan::CellValue::Bool:
        case biffscan::CellValue::Error:
            boolOrError(cell.first, cell.second, value);
            break;
        }
    }
    return true;
}

void printFormulas(const biffscan::Scan &scan);

// Whether the library's failure is likely its memory running out: it keeps 16 bytes for
// every place of the sheet's area, within the limit this process runs under.
bool libraryOutOfMemory(const biffscan::Scan &scan)
{
    struct rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    return scan.rows * scan.columns * 16 > uint64_t(limit.rlim_cur) / 4;
}

int read(const char *path, Cells way)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        std::printf("error %d\n", FREEXL_FILE_NOT_FOUND);
        return 0;
    }
    std::string file(size_t(std::max<std::streamoff>(0, in.tellg())), '\0');
    in.seekg(0);
    if (!in.read(file.data(), std::streamsize(file.size()))) {
        std::printf("error %d\n", FREEXL_FILE_NOT_FOUND);
        return 0;
    }
    switch (biffscan::containerOf(file)) {
    case biffscan::Container::Zip:
        std::printf("notxls zip\n");
        return 0;
    case biffscan::Container::Other:
        std::printf("notxls other\n");
        return 0;
    default:
        break;
    }
    biffscan::Scan scan = biffscan::scanFirstSheet(file);
    if (!scan.ok) {
        std::printf("damaged %s\n", scan.why.c_str());
        return 0;
    }
    if (scan.obfuscated) {
        std::printf("error %d\n", FREEXL_BIFF_OBFUSCATED);
        return 0;
    }
    if (scan.libraryError != 0) {
        std::printf("error %d\n", scan.libraryError);
        return 0;
    }
    auto readOwn = [&file] {
        const biffscan::Scan own = biffscan::scanFirstSheet(file, true);
        if (!own.ok)
            std::printf("damaged %s\n", own.why.c_str());
        else if (printOwn(own))
            printFormulas(own);
        return 0;
    };
    if (way == Cells::Own || (way == Cells::Auto && biffscan::sparse(scan)) || !scan.notForLibrary.empty())
        return readOwn();

    Workbook book;
    if (!scan.patches.empty()) {
        const std::string copy = biffscan::libraryCopy(file, scan);
        book.memory = memfd_create("examdesk-xlsreader", MFD_CLOEXEC);
        if (book.memory < 0 || write(book.memory, copy.data(), copy.size()) != ssize_t(copy.size())) {
            std::printf("damaged no room for the library's copy\n");
            return 0;
        }
    }
    const std::string opened = book.memory >= 0 ? "/proc/self/fd/" + std::to_string(book.memory) : path;
    int rc = freexl_open(opened.c_str(), &book.handle);
    if (rc == FREEXL_OK && !book.handle)
        rc = FREEXL_NULL_HANDLE; // what the library gives for a record it refuses, or memory it could not have
    unsigned int sheets = 0;
    if (rc == FREEXL_OK)
        rc = freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    if (rc == FREEXL_OK && sheets == 0)
        rc = FREEXL_BIFF_ILLEGAL_SHEET_INDEX;
    if (rc == FREEXL_OK)
        rc = freexl_select_active_worksheet(book.handle, 0);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(book.handle, &rows, &columns);
    if (rc == FREEXL_INSUFFICIENT_MEMORY || (rc != FREEXL_OK && libraryOutOfMemory(scan))) {
        std::printf("error %d\n", FREEXL_INSUFFICIENT_MEMORY);
        return 0;
    }
    // The library refuses what our walk took: a record of a part of the workbook it reads
    // and we do not (another sheet), or one it misreads. The sheet is read by our walk.
    if (rc != FREEXL_OK)
        return readOwn();
    std::string().swap(file);
    const char *name = nullptr;
    const std::string sheetName = freexl_get_worksheet_name(book.handle, 0, &name) == FREEXL_OK && name ? name : "";
    std::printf("sheet %zu\n", sheetName.size());
    writeBytes(sheetName);
    std::printf("size %u %u\n", rows, unsigned(columns));

    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned int c = 0; c < columns; ++c) {
            if (scan.formulas.count({r, c}))
                continue;
            const auto special = scan.boolErr.find({r, c});
            if (special != scan.boolErr.end()) {
                boolOrError(r, c, special->second);
                continue;
            }
            // The library ends a text at a NUL; the whole text is the scan's.
            if (!scan.nulText.empty() && scan.nulText.count({r, c})) {
                std::printf("nultext %u %u\n", r, c);
                continue;
            }
            FreeXL_CellValue v;
            rc = freexl_get_cell_value(book.handle, r, (unsigned short)c, &v);
            if (rc != FREEXL_OK) {
                std::printf("error %d\n", rc);
                return 0;
            }
            uint16_t xf = 0;
            const bool known = biffscan::numberXfOf(scan, r, c, xf);
            switch (v.type) {
            case FREEXL_CELL_INT:
            case FREEXL_CELL_DOUBLE: {
                const bool integer = v.type == FREEXL_CELL_INT;
                const double value = integer ? double(v.value.int_value) : v.value.double_value;
                if (known)
                    number(scan, r, c, xf, integer, value);
                else if (integer)
                    std::printf("int %u %u %d\n", r, c, v.value.int_value);
                else
                    std::printf("number %u %u %a\n", r, c, value);
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                text(r, c, v.value.text_value ? v.value.text_value : "");
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                std::printf("damaged the library read a date where the file has none\n");
                return 0;
            default:
                break;
            }
        }
    }
    printFormulas(scan);
    return 0;
}

// The library reads a formula cell as empty: its stored result comes from the scan, a
// number through the cell's format as any number cell.
void printFormulas(const biffscan::Scan &scan)
{
    for (const auto &[cell, result] : scan.formulas) {
        switch (result.kind) {
        case biffscan::FormulaResult::Number:
            number(scan, cell.first, cell.second, result.xf, false, result.number);
            break;
        case biffscan::FormulaResult::Text:
            text(cell.first, cell.second, result.text);
            break;
        case biffscan::FormulaResult::Bool:
            std::printf("formula %u %u bool\n", cell.first, cell.second);
            break;
        case biffscan::FormulaResult::Error:
            std::printf("formula %u %u error %d\n", cell.first, cell.second, result.code);
            break;
        case biffscan::FormulaResult::EmptyText:
            // Also what writers that compute nothing store: an empty result is not to be trusted.
        case biffscan::FormulaResult::Unreadable:
            std::printf("formula %u %u unreadable\n", cell.first, cell.second);
            break;
        }
    }
    std::printf("end\n");
}

} // namespace

int main(int argc, char **argv)
{
    Cells way = Cells::Auto;
    int first = 1;
    if (argc == 3 && std::strncmp(argv[1], "--cells=", 8) == 0) {
        const std::string choice = argv[1] + 8;
        way = choice == "own" ? Cells::Own : choice == "library" ? Cells::Library : Cells::Auto;
        if (choice != "own" && choice != "library" && choice != "auto")
            argc = 0;
        first = 2;
    }
    if (argc != first + 1) {
        std::fprintf(stderr, "usage: examdesk-xlsreader [--cells=auto|own|library] FILE.xls\n");
        return 2;
    }
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    try {
        const int rc = read(argv[first], way);
        if (std::fflush(stdout) != 0)
            return 1;
        return rc;
    } catch (const std::bad_alloc &) {
        std::fflush(stdout);
        std::fprintf(stderr, "out of memory\n");
        return 3;
    }
}
