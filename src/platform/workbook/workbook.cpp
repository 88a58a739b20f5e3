#include "workbook.h"

#include "platform/text/money.h"
#include "platform/text/trim.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

#include <cmath>

namespace workbook {

Error::Error(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

QString Sheet::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    const QStringList &cells = m_rows[size_t(row)];
    return column < cells.size() ? cells.at(column) : QString();
}

QStringList Sheet::row(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    QStringList cells = m_rows[size_t(row)];
    while (cells.size() < m_columns)
        cells << QString();
    return cells;
}

void Sheet::appendRow(QStringList cells)
{
    m_rows.push_back(std::move(cells));
}

QString numberText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) <= 9007199254740992.0) {
        if (value == 0.0)
            return QStringLiteral("0");
        return QString::number(static_cast<long long>(value));
    }
    return money::text(value);
}

namespace {

QString reason(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在或不能读取");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("不是 Excel 97-2003 工作簿(*.xls)");
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
        return QStringLiteral("工作簿中没有工作表");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("文件中的文字编码无法识别");
    default:
        return QStringLiteral("文件已损坏或格式不正确(错误代码 %1)").arg(code);
    }
}

[[noreturn]] void fail(const QString &path, int code)
{
    throw Error(QStringLiteral("无法读取文件“%1”：%2").arg(QFileInfo(path).fileName(), reason(code)));
}

class Handle {
public:
    ~Handle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    const void *m_handle = nullptr;
};

QString cellText(const FreeXL_CellValue &v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return numberText(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return text::trim(QString::fromUtf8(v.value.text_value));
    default:
        return {};
    }
}

} // namespace

Sheet readFirstSheet(const QString &path)
{
    if (!QFileInfo(path).isFile())
        fail(path, FREEXL_FILE_NOT_FOUND);
    Handle h;
    const QByteArray local = QFile::encodeName(path);
    int rc = freexl_open(local.constData(), &h.m_handle);
    if (rc != FREEXL_OK)
        fail(path, rc);

    unsigned int sheets = 0;
    rc = freexl_get_info(h.m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    if (rc != FREEXL_OK)
        fail(path, rc);
    if (sheets == 0)
        fail(path, FREEXL_BIFF_ILLEGAL_SHEET_INDEX);
    rc = freexl_select_active_worksheet(h.m_handle, 0);
    if (rc != FREEXL_OK)
        fail(path, rc);

    Sheet sheet;
    const char *name = nullptr;
    if (freexl_get_worksheet_name(h.m_handle, 0, &name) == FREEXL_OK && name)
        sheet.name = QString::fromUtf8(name);

    unsigned int rows = 0;
    unsigned short columns = 0;
    rc = freexl_worksheet_dimensions(h.m_handle, &rows, &columns);
    if (rc != FREEXL_OK)
        fail(path, rc);
    sheet.setColumnCount(columns);
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList cells;
        cells.reserve(columns);
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            rc = freexl_get_cell_value(h.m_handle, r, c, &v);
            if (rc != FREEXL_OK)
                fail(path, rc);
            cells << cellText(v);
        }
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        sheet.appendRow(std::move(cells));
    }
    return sheet;
}

} // namespace workbook
