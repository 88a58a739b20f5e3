#include "xlwtwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace xlwtwriter {

namespace {

const char *script = R"PY(
import json, sys, xlwt
book_data = json.load(sys.stdin)
book = xlwt.Workbook(encoding='utf-8')
for sheet in book_data['sheets']:
    ws = book.add_sheet(sheet['name'])
    for r, row in enumerate(sheet['rows']):
        for c, value in enumerate(row):
            if value is not None:
                ws.write(r, c, value)
book.save(book_data['path'])
)PY";

} // namespace

QString writeSheets(const QString &path, const QList<SheetRows> &sheets)
{
    QJsonArray sheetArray;
    for (const SheetRows &s : sheets) {
        QJsonArray rows;
        for (const QVariantList &row : s.rows) {
            QJsonArray cells;
            for (const QVariant &v : row)
                cells.append(v.isNull() ? QJsonValue() : QJsonValue::fromVariant(v));
            rows.append(cells);
        }
        sheetArray.append(QJsonObject{{"name", s.name}, {"rows", rows}});
    }
    const QByteArray input = QJsonDocument(QJsonObject{{"path", path}, {"sheets", sheetArray}}).toJson();

    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script)});
    if (!p.waitForStarted(10000))
        return QStringLiteral("python3 did not start");
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000))
        return QStringLiteral("python3 did not finish");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError());
    return {};
}

QString write(const QString &path, const QList<QVariantList> &rows)
{
    return writeSheets(path, QList<SheetRows>{{QStringLiteral("Sheet1"), rows}});
}

} // namespace xlwtwriter
