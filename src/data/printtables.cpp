/*
 * Registers the three print tables on a report, each a dataset filled by its statement over the
 * local connection, with qdddb_s linked as the detail of qkhdb_s through zdjh.
 */
#include "printtables.h"

#include "platform/report/report.h"

void addPrintTableLinks(Report &report, Dataset *qkh, Dataset *qdd, Dataset *qkdst, const QString &localConnectionName)
{
    auto link = [&](const char *name, Dataset *dataset, const char *statement) {
        ReportDataLink l;
        l.name = QString::fromLatin1(name);
        l.dataset = dataset;
        l.connectionName = localConnectionName;
        l.statement = QString::fromLatin1(statement);
        return l;
    };
    report.addDataLink(link("qkhdb_s", qkh, "select * from tb_khb"));
    ReportDataLink lines = link("qdddb_s", qdd, "select * from tb_mxb");
    lines.master = QStringLiteral("qkhdb_s");
    lines.keyField = QStringLiteral("zdjh");
    // Per the header, the true on ixh orders it as a number, while zdjh is ordered as it stands.
    lines.order = {{QStringLiteral("zdjh"), false}, {QStringLiteral("ixh"), true}};
    report.addDataLink(lines);
    report.addDataLink(link("qkdst_s", qkdst, "select * from x_hkbdy"));
}
