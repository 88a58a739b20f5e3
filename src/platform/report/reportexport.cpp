/*
 * Turns a prepared report into a PDF file, BMP or JPEG pictures, printed pages or an .xls table.
 * Every format except the table draws each page through paintReportPage, using a factor k that
 * converts millimetres to device units. The table instead gathers text items band by band. Every
 * PDF is passed through fixPdfTextMaps, whether it is written here or by a printer set to PDF;
 * that function finds the uncompressed ToUnicode streams and rewrites their four-digit targets in
 * place through fixCMap and readableCode. JPEG encoding goes through libjpeg, with its
 * setjmp/longjmp error path kept inside runJpeg, and reportExporters pairs the file writers with
 * their menu captions and dialog filters.
 */
#include "reportexport.h"

#include "platform/xls/xlswriter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <jpeglib.h>

namespace {

// Dots per inch of the PDF writer; writeReportPdf derives k = 1200 / 25.4 ≈ 47.24 device units per
// millimetre from it.
const int pdfResolution = 1200;

// CJK radicals supplement and the ideographs they look like (Unicode's equivalent
// unified ideographs, those in the basic plane).
const std::pair<char16_t, char16_t> radicalIdeographs[] = {
    {0x2E81, 0x5382}, {0x2E82, 0x4E5B}, {0x2E83, 0x4E5A}, {0x2E84, 0x4E59}, {0x2E85, 0x4EBB}, {0x2E86, 0x5182},
    {0x2E88, 0x5200}, {0x2E89, 0x5202}, {0x2E8A, 0x535C}, {0x2E8B, 0x353E}, {0x2E8C, 0x5C0F}, {0x2E8D, 0x5C0F},
    {0x2E8E, 0x5140}, {0x2E8F, 0x5C23}, {0x2E90, 0x5C22}, {0x2E92, 0x5DF3}, {0x2E93, 0x5E7A}, {0x2E94, 0x5F51},
    {0x2E95, 0x5F50}, {0x2E96, 0x5FC4}, {0x2E97, 0x5FC3}, {0x2E98, 0x624C}, {0x2E99, 0x6535}, {0x2E9B, 0x65E1},
    {0x2E9C, 0x65E5}, {0x2E9D, 0x6708}, {0x2E9E, 0x6B7A}, {0x2E9F, 0x6BCD}, {0x2EA0, 0x6C11}, {0x2EA1, 0x6C35},
    {0x2EA2, 0x6C3A}, {0x2EA3, 0x706C}, {0x2EA4, 0x722B}, {0x2EA5, 0x722B}, {0x2EA6, 0x4E2C}, {0x2EA7, 0x725B},
    {0x2EA8, 0x72AD}, {0x2EA9, 0x738B}, {0x2EAB, 0x76EE}, {0x2EAC, 0x793A}, {0x2EAD, 0x793B}, {0x2EAF, 0x7CF9},
    {0x2EB0, 0x7E9F}, {0x2EB1, 0x7F53}, {0x2EB2, 0x7F52}, {0x2EB3, 0x34C1}, {0x2EB4, 0x5197}, {0x2EB6, 0x7F8A},
    {0x2EB9, 0x8002}, {0x2EBA, 0x8080}, {0x2EBB, 0x807F}, {0x2EBC, 0x8089}, {0x2EBE, 0x8279}, {0x2EBF, 0x8279},
    {0x2EC0, 0x8279}, {0x2EC1, 0x864E}, {0x2EC2, 0x8864}, {0x2EC3, 0x8980}, {0x2EC4, 0x897F}, {0x2EC5, 0x89C1},
    {0x2EC6, 0x89D2}, {0x2EC8, 0x8BA0}, {0x2EC9, 0x8D1D}, {0x2ECB, 0x8F66}, {0x2ECC, 0x8FB6}, {0x2ECD, 0x8FB6},
    {0x2ECE, 0x8FB6}, {0x2ECF, 0x9091}, {0x2ED0, 0x9485}, {0x2ED1, 0x9577}, {0x2ED2, 0x9578}, {0x2ED3, 0x957F},
    {0x2ED4, 0x95E8}, {0x2ED6, 0x961D}, {0x2ED7, 0x96E8}, {0x2ED8, 0x9752}, {0x2ED9, 0x97E6}, {0x2EDA, 0x9875},
    {0x2EDB, 0x98CE}, {0x2EDC, 0x98DE}, {0x2EDD, 0x98DF}, {0x2EDF, 0x98E0}, {0x2EE0, 0x9963}, {0x2EE2, 0x9A6C},
    {0x2EE3, 0x9AA8}, {0x2EE4, 0x9B3C}, {0x2EE5, 0x9C7C}, {0x2EE6, 0x9E1F}, {0x2EE7, 0x5364}, {0x2EE8, 0x9EA6},
    {0x2EE9, 0x9EC4}, {0x2EEA, 0x9EFE}, {0x2EEB, 0x6589}, {0x2EEC, 0x9F50}, {0x2EED, 0x6B6F}, {0x2EEE, 0x9F7F},
    {0x2EEF, 0x7ADC}, {0x2EF0, 0x9F99}, {0x2EF1, 0x9F9C}, {0x2EF2, 0x4E80}, {0x2EF3, 0x9F9F},
};

// The character a ToUnicode entry should name instead of code, or code itself.
uint readableCode(uint code)
{
    // Tab, line feed and carriage return are reported as a space, so text copied from the PDF gets
    // blanks where the shared blank glyph was read back as a control character.
    if (code == 0x09 || code == 0x0a || code == 0x0d)
        return 0x20;
    // Only Kangxi radicals whose canonical decomposition is one character are replaced here; any
    // other code falls through to the table lookup.
    if (code >= 0x2f00 && code <= 0x2fd5) { // Kangxi radicals decompose to their ideograph
        const QString d = QChar(char16_t(code)).decomposition();
        if (d.size() == 1)
            return d.at(0).unicode();
    }
    // radicalIdeographs is sorted by its first member, so a binary search finds the entry; a code
    // absent from the table is returned unchanged.
    const auto *end = std::end(radicalIdeographs);
    const auto *found = std::lower_bound(std::begin(radicalIdeographs), end, code,
                                         [](const auto &entry, uint c) { return entry.first < c; });
    if (found != end && found->first == code)
        return found->second;
    return code;
}

// Works on one uncompressed CMap stream, line by line, tracking whether the current line lies in a
// bfchar or bfrange section. Each target that is exactly four hex digits and that readableCode
// changes is overwritten in the same four bytes, so every offset in the PDF stays valid. Example:
// the bfchar line <0003> <0009> becomes <0003> <0020>.
void fixCMap(char *data, qsizetype size)
{
    enum { None, Char, Range } section = None;
    qsizetype at = 0;
    while (at < size) {
        qsizetype end = at;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        // fromRawData does not copy; line is only a view for matching the section keywords, and
        // edits go straight to data.
        const QByteArray line = QByteArray::fromRawData(data + at, end - at).trimmed();
        if (line.endsWith("beginbfchar"))
            section = Char;
        else if (line.endsWith("beginbfrange"))
            section = Range;
        else if (line == "endbfchar" || line == "endbfrange")
            section = None;
        else if (section != None) {
            // Tokens <xxxx>: source codes first (one for a char, two for a range), then targets.
            QList<qsizetype> tokens;
            // Records the offset of each '<' and skips to its '>'; an unterminated token ends at
            // the line's end.
            for (qsizetype i = at; i < end; ++i) {
                if (data[i] == '<') {
                    qsizetype j = i + 1;
                    while (j < end && data[j] != '>')
                        ++j;
                    tokens << i;
                    i = j;
                }
            }
            // A bfchar line has one source code and a bfrange line has two, followed by the
            // targets. array covers bfchar lines and ranges that map to a [..] list, where each
            // target names one code. single marks a range given by one start target.
            const int sources = section == Char ? 1 : 2;
            const bool array = section == Char || line.contains('[');
            const bool single = section == Range && !array;
            for (int t = sources; t < tokens.size(); ++t) {
                const qsizetype i = tokens[t];
                // Only targets of exactly four hex digits between the brackets are considered;
                // longer targets are left alone.
                if (i + 5 >= end || data[i + 5] != '>')
                    continue; // not a single BMP character
                // In <0005> <0007> <0009>, the target starts a run of three codes and is kept. In
                // <0005> <0005> <0009>, the range covers one code and is rewritten like a bfchar
                // entry.
                if (single && QByteArray(data + tokens[0], 6) != QByteArray(data + tokens[1], 6))
                    continue; // a run of codes: changing its start would shift the run
                bool ok = false;
                const uint code = QByteArray(data + i + 1, 4).toUInt(&ok, 16);
                if (!ok)
                    continue;
                // A changed code is written back as four upper-case hex digits over the old ones,
                // so the line's length does not change.
                const uint fixed = readableCode(code);
                if (fixed != code)
                    std::memcpy(data + i + 1,
                                QByteArray::number(fixed, 16).rightJustified(4, '0').toUpper().constData(), 4);
            }
        }
        // Steps past the line break; the empty line between a \r and \n holds no keyword and no
        // tokens, so it changes nothing.
        at = end + 1;
    }
}

// libjpeg's error manager comes first, so the err pointer handed to jpegErrorExit can be cast back
// to the whole struct, with the jump target and the formatted message.
struct JpegErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default error_exit. It formats the message into the job, then jumps back to
// runJpeg's setjmp instead of returning into libjpeg.
void jpegErrorExit(j_common_ptr info)
{
    auto *e = reinterpret_cast<JpegErrorManager *>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

// Inputs and outputs of one compression; buffer and size are filled by libjpeg's memory
// destination, and encodeJpeg releases the buffer with free.
struct JpegJob {
    const unsigned char *pixels; // RGB888 rows
    qsizetype stride;
    int width, height, quality, dpi;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    JpegErrorManager error;
};

// Plain C data only between setjmp and longjmp.
bool runJpeg(JpegJob *job)
{
    jpeg_compress_struct info;
    // The error manager is installed before jpeg_create_compress, so a failure there also lands at
    // the setjmp.
    info.err = jpeg_std_error(&job->error.manager);
    job->error.manager.error_exit = jpegErrorExit;
    // A longjmp from jpegErrorExit returns here with 1; the struct is destroyed to release
    // libjpeg's memory, and the caller reads the message from job->error.
    if (setjmp(job->error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates and grows job->buffer itself and stores the final length in job->size.
    jpeg_mem_dest(&info, &job->buffer, &job->size);
    info.image_width = JDIMENSION(job->width);
    info.image_height = JDIMENSION(job->height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, job->quality, TRUE);
    // Density unit 1 means dots per inch in the JFIF header; the cast keeps only 16 bits of dpi.
    info.density_unit = 1;
    info.X_density = UINT16(job->dpi);
    info.Y_density = UINT16(job->dpi);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows are fed one at a time at the source stride, so any padding at the end of each
        // QImage line is skipped; the cast only satisfies libjpeg's non-const row type.
        JSAMPROW row = const_cast<JSAMPROW>(job->pixels + qsizetype(info.next_scanline) * job->stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Page is 0-based and the file number is 1-based. Example: out/r.jpg with 3 pages gives
// out/r_1.jpg to out/r_3.jpg, out/r with no suffix gives out/r_1 and so on, and a single page
// keeps the path as given.
QString pagePath(const QString &path, int page, int pages)
{
    if (pages == 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // Cuts the suffix and its dot from the full path, so the directory part is kept.
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return QStringLiteral("%1_%2%3").arg(base).arg(page + 1).arg(suffix.isEmpty() ? QString()
                                                                                  : QLatin1Char('.') + suffix);
}

} // namespace

QPageLayout reportPageLayout(const QSizeF &mm)
{
    // Qt's page sizes are portrait; a wider page is a landscape one.
    const bool landscape = mm.width() > mm.height();
    const QSizeF portrait = landscape ? mm.transposed() : mm;
    // ExactMatch keeps the report's own size instead of snapping to a nearby standard paper, and
    // the margins are zero. Example: 297 × 210 mm becomes a 210 × 297 page turned landscape.
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// Each object named by a /ToUnicode reference is located by its "N 0 obj" header, and its stream
// body goes to fixCMap. Streams whose dictionary names a /Filter are skipped, since their bytes
// are not CMap text. The PDF keeps its length throughout.
void fixPdfTextMaps(QByteArray &pdf)
{
    static const QRegularExpression ref(QStringLiteral("/ToUnicode (\\d+) 0 R"));
    // Latin-1 maps one byte to one character, so the regular expression can scan binary PDF data.
    const QString latin = QString::fromLatin1(pdf);
    QList<QByteArray> objects;
    for (auto it = ref.globalMatch(latin); it.hasNext();)
        objects << it.next().captured(1).toLatin1();
    for (const QByteArray &n : objects) {
        // The leading newline keeps object 12 from matching inside "112 0 obj".
        qsizetype start = pdf.indexOf("\n" + n + " 0 obj");
        if (start < 0)
            continue;
        const qsizetype stream = pdf.indexOf("stream", start);
        if (stream < 0 || pdf.mid(start, stream - start).contains("/Filter"))
            continue;
        // The stream keyword is followed by CRLF or LF, and the data starts after it.
        qsizetype data = stream + 6;
        if (pdf.mid(data, 2) == "\r\n")
            data += 2;
        else if (data < pdf.size() && pdf[data] == '\n')
            data += 1;
        const qsizetype end = pdf.indexOf("endstream", data);
        if (end < 0)
            continue;
        fixCMap(pdf.data() + data, end - data);
    }
}

// Paints every page into an in-memory PDF, repairs its text maps, then saves it in one write.
void writeReportPdf(const PreparedReport &report, const QString &path)
{
    QByteArray bytes;
    {
        // The block ends the QPdfWriter and the QBuffer before fixPdfTextMaps touches the bytes.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(pdfResolution);
        writer.setTitle(report.title);
        writer.setPageLayout(reportPageLayout(report.pageSize));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(QStringLiteral("无法生成 PDF"));
        const double k = pdfResolution / 25.4;
        for (int n = 0; n < report.pageCount(); ++n) {
            if (n > 0)
                writer.newPage();
            paintReportPage(painter, report.pages.at(n), QPointF(0, 0), k);
        }
        painter.end();
    }
    // Done on the finished bytes because the repair edits the font streams that the writer
    // produced.
    fixPdfTextMaps(bytes);
    saveReportFile(path, bytes);
}

// page must be a valid index into report.pages. The size comes from the page's millimetres: A4
// (210 × 297) at 150 dpi gives k ≈ 5.906 and an image of 1240 × 1754 pixels.
QImage renderReportPage(const PreparedReport &report, int page, int dpi)
{
    const double k = dpi / 25.4;
    QImage image(qRound(report.pageSize.width() * k), qRound(report.pageSize.height() * k), QImage::Format_RGB32);
    // Stores the resolution so that itemFont's logicalDpiY matches dpi: 150 dpi is 5906 dots per
    // metre.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    paintReportPage(painter, report.pages.at(page), QPointF(0, 0), k);
    return image;
}

QByteArray encodeJpeg(const QImage &image, int quality, int dpi)
{
    // libjpeg is given three-byte RGB rows; rgb must outlive runJpeg because job->pixels points
    // into it.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // The job lives on the heap outside runJpeg's setjmp frame, so its buffer and message survive
    // a longjmp.
    auto job = std::make_unique<JpegJob>();
    job->pixels = rgb.constBits();
    job->stride = rgb.bytesPerLine();
    job->width = rgb.width();
    job->height = rgb.height();
    job->quality = quality;
    job->dpi = dpi;
    const bool ok = runJpeg(job.get());
    QByteArray out;
    if (ok)
        out = QByteArray(reinterpret_cast<const char *>(job->buffer), qsizetype(job->size));
    // Called on both paths because libjpeg may have allocated the buffer before failing; the
    // message is still held in job->error when it is thrown.
    std::free(job->buffer);
    if (!ok)
        throw ReportError(QString::fromLocal8Bit(job->error.message));
    return out;
}

// Renders, encodes and saves one page at a time; if a later page fails, the error is thrown after
// the earlier pages' files are already saved.
QStringList writeReportPictures(const PreparedReport &report, const QString &path, PictureFormat format, int dpi)
{
    QStringList written;
    for (int n = 0; n < report.pageCount(); ++n) {
        const QImage image = renderReportPage(report, n, dpi);
        QByteArray bytes;
        if (format == PictureFormat::Jpeg) {
            // JPEG pages use quality 90 and carry the same dpi as the rendered image.
            bytes = encodeJpeg(image, 90, dpi);
        } else {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!image.save(&buffer, "BMP"))
                throw ReportError(QStringLiteral("无法生成 BMP 图片"));
        }
        const QString file = pagePath(path, n, report.pageCount());
        saveReportFile(file, bytes);
        written << file;
    }
    return written;
}

void printReport(QPrinter &printer, const PreparedReport &report, int first, int last)
{
    // Clamps the range to existing pages: with 5 pages, first −3 and last 99 print pages 0 to 4.
    // An empty or inverted range returns before the printer is started.
    first = std::max(first, 0);
    last = std::min(last, report.pageCount() - 1);
    if (first > last)
        return;
    // Full-page mode puts the painter's origin at the paper's corner rather than at the printable
    // area.
    printer.setFullPage(true);
    printer.setDocName(report.title);
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("无法打印：打印机没有准备好"));
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const double full = printer.resolution() / 25.4;
    // k is the device's own pixels per millimetre unless the report page does not fit the paper,
    // in which case the smaller ratio is used. Example: at 600 dpi full ≈ 23.62, and a 420 mm wide
    // report on paper 4960 pixels wide gives 11.81, so it prints at half size.
    const double k = std::min(
        {full, paper.width() / report.pageSize.width(), paper.height() / report.pageSize.height()});
    for (int n = first; n <= last; ++n) {
        if (n > first)
            printer.newPage();
        paintReportPage(painter, report.pages.at(n), QPointF(0, 0), k);
    }
    painter.end();
    // When the printer wrote a PDF file, the file is read back, its text maps are repaired, and it
    // is saved again; a file that cannot be opened is left as printed.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        QFile file(printer.outputFileName());
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray bytes = file.readAll();
            file.close();
            fixPdfTextMaps(bytes);
            saveReportFile(printer.outputFileName(), bytes);
        }
    }
}

QString writeReportXls(const PreparedReport &report, const QString &path)
{
    // Rows come from detail bands when any page has one, and from master data bands otherwise; the
    // matching header band supplies the column titles.
    bool hasDetails = false;
    for (const ReportPage &page : report.pages) {
        for (const ReportItem &item : page.items)
            hasDetails = hasDetails || item.bandKind == BandKind::DetailData;
    }
    const BandKind rowKind = hasDetails ? BandKind::DetailData : BandKind::MasterData;
    const BandKind titleKind = hasDetails ? BandKind::DetailHeader : BandKind::MasterHeader;

    // Text items of each printed band, in reading order.
    QStringList titles;
    QList<QList<xls::Cell>> rows;
    int titleBand = -1;
    for (const ReportPage &page : report.pages) {
        QList<const ReportItem *> band;
        // Closes the band being gathered. It sorts the band's items into reading order, then adds
        // them as a data row, or as the titles if this is the first header band met. Later header
        // bands are dropped.
        auto flush = [&] {
            std::stable_sort(band.begin(), band.end(), [](const ReportItem *a, const ReportItem *b) {
                // Tops are compared at 0.1 mm so that items a hair apart count as one line: tops
                // 10.04 and 9.96 both round to 100 and are then ordered by their left edge.
                const double ay = std::round(a->rect.top() * 10), by = std::round(b->rect.top() * 10);
                return ay != by ? ay < by : a->rect.left() < b->rect.left();
            });
            if (!band.isEmpty() && band.first()->bandKind == rowKind) {
                QList<xls::Cell> row;
                // One cell per item in sorted order; an item holding a number becomes a numeric
                // cell, any other a text cell.
                for (const ReportItem *i : band)
                    row << (i->number.isValid() ? xls::Cell::number(i->number.toDouble()) : xls::Cell::text(i->text));
                rows << row;
            } else if (!band.isEmpty() && titleBand < 0) {
                titleBand = band.first()->band;
                for (const ReportItem *i : band)
                    titles << i->text;
            }
            band.clear();
        };
        for (const ReportItem &item : page.items) {
            if (item.kind != ReportItem::Text)
                continue;
            // A band's items are consecutive in page.items, so a change of band number ends the
            // current band, even when the new item is then filtered out.
            if (!band.isEmpty() && band.first()->band != item.band)
                flush();
            // Header items are gathered only until the first title band has been taken.
            if (item.bandKind == rowKind || (item.bandKind == titleKind && titleBand < 0))
                band << &item;
        }
        // Each page closes its last band, so a band split across pages yields separate rows.
        flush();
    }
    XlsTextLoss loss;
    // xls errors are rethrown as ReportError, so callers catch a single type.
    try {
        loss = xls::writeTable(path, titles, rows);
    } catch (const xls::Error &e) {
        throw ReportError(e.message());
    }
    // A column that lost text is named by its title, or as 第 N 列 with a 1-based number when the
    // title is missing or empty.
    return xls::textLossNote(loss, [&titles](int column) {
        const QString title = titles.value(column);
        return title.isEmpty() ? QStringLiteral("第 %1 列").arg(column + 1) : title;
    });
}

QList<ReportExporter> reportExporters()
{
    // The list order is the menu order. Pictures use 150 dpi and their file list is dropped, so
    // only writeReportXls returns a note.
    QList<ReportExporter> list;
    list << ReportExporter{QStringLiteral("PDF 文件"), QStringLiteral("PDF 文件 (*.pdf)"),
                           [](const PreparedReport &r, const QString &path) {
                               writeReportPdf(r, path);
                               return QString();
                           }};
    list << ReportExporter{QStringLiteral("BMP 图片"), QStringLiteral("BMP 图片 (*.bmp)"),
                           [](const PreparedReport &r, const QString &path) {
                               writeReportPictures(r, path, PictureFormat::Bmp, 150);
                               return QString();
                           }};
    list << ReportExporter{QStringLiteral("JPEG 图片"), QStringLiteral("JPEG 图片 (*.jpg *.jpeg)"),
                           [](const PreparedReport &r, const QString &path) {
                               writeReportPictures(r, path, PictureFormat::Jpeg, 150);
                               return QString();
                           }};
    list << ReportExporter{QStringLiteral("Excel 表格"), QStringLiteral("Excel 表格 (*.xls)"), writeReportXls};
    return list;
}
