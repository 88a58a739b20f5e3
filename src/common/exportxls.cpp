/*
 * Writes an ExportTable to an .xls file through XlsWriter. Titles go into sheet row 0, and table
 * row r goes into sheet row r + 1, each at its column's position. Text columns take their label
 * bytes from CellBytes, which holds one flag byte ahead of the bytes of each text; other columns
 * are written by the type of their QVariant. Limit, create and close failures throw ExportError.
 * The returned text is xls::textLossNote over the writer's text loss, with columns named by title.
 */
#include "exportformat.h"

#include "platform/xls/xlswriter.h"

void checkXlsTableSize(int rowCount, int width)
{
    const QString limit = xls::tableLimitError(rowCount, width);
    if (!limit.isEmpty())
        throw ExportError(limit);
}

QString writeXlsTable(const ExportTable &table, const QString &fileName, int rowCount)
{
    // Checked before XlsCreate, so a table over the limits throws before this function opens any
    // file.
    checkXlsTableSize(rowCount, table.width());
    XlsWriter writer;
    if (!writer.XlsCreate(fileName))
        throw ExportError(writer.errorString());
    writer.XlsWriteFormat(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    const QList<ExportColumn> &columns = table.columns();
    for (const ExportColumn &c : columns)
        writer.XlsWriteLabel(0, c.position, c.title);
    // A text column's labels are encoded once per stored text: a flag byte (1 cut, 2
    // replaced), then the bytes.
    CellBytes labels(table, [](QByteArray &out, QStringView text) {
        bool cut = false;
        bool replaced = false;
        const QByteArray bytes = XlsWriter::labelBytes(text.toString(), &cut, &replaced);
        out.append(char((cut ? 1 : 0) | (replaced ? 2 : 0)));
        out.append(bytes);
    });
    // Once the writer reports an error, the remaining rows are skipped, but XlsClose is still
    // reached.
    for (int r = 0; r < rowCount && !writer.hasError(); ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const int column = columns.at(c).position;
            if (table.isTextColumn(c)) {
                quint64 key = 0;
                // A null key leaves the cell empty instead of writing an empty label.
                if (table.cellKey(r, c, key) == Dataset::CellKey::Null)
                    continue;
                const QByteArrayView label = labels.bytes(r, c);
                const char flags = label.front();
                // sliced(1) drops the flag byte that the CellBytes lambda put first.
                writer.XlsWriteLabelBytes(r + 1, column, label.sliced(1), flags & 1, flags & 2);
                continue;
            }
            const QVariant v = table.value(r, c);
            // Texts and numbers, the common cells, go straight to the writer.
            switch (v.typeId()) {
            case QMetaType::QString: {
                const QString &text = *static_cast<const QString *>(v.constData());
                // A null text leaves the cell empty, while an empty but non-null text still writes
                // a label.
                if (!text.isNull())
                    writer.XlsWriteLabel(r + 1, column, text);
                break;
            }
            case QMetaType::Int:
            case QMetaType::LongLong:
                if (!v.isNull())
                    writer.XlsWriteInteger(r + 1, column, v.toLongLong());
                break;
            case QMetaType::Double:
                if (!v.isNull())
                    writer.XlsWriteNumber(r + 1, column, v.toDouble());
                break;
            default:
                if (!v.isNull())
                    xls::Cell::fromValue(v).writeTo(writer, r + 1, column);
                break;
            }
        }
    }
    const XlsTextLoss loss = writer.textLoss();
    if (!writer.XlsClose())
        throw ExportError(writer.errorString());
    // Maps a sheet column position back to its title; a position that no column holds gives an
    // empty text.
    return xls::textLossNote(loss, [&columns](int position) {
        for (const ExportColumn &c : columns) {
            if (c.position == position)
                return c.title;
        }
        return QString();
    });
}

namespace {

class XlsExport : public ExportFormat {
public:
    QString extension() const override { return QStringLiteral("xls"); }
    QString write(const ExportTable &table, const QString &fileName) const override
    {
        // The whole table is written; writeXlsTable also takes a smaller rowCount.
        return writeXlsTable(table, fileName, table.rowCount());
    }
};

} // namespace

std::unique_ptr<ExportFormat> makeXlsExport()
{
    return std::make_unique<XlsExport>();
}
