/*
 * Runs the doctor import over every case from cellcases. initTestCase writes the case books once;
 * each book has a header row and the case's cell placed as a name (A2), a contact (B3) and a
 * remark (C4). cellsAsShown imports each book once per reader way and expects either three rows
 * with the cell shown as the case says, or the case's refusal with nothing stored. The shared m_db
 * lives from initTestCase to cleanupTestCase. A separate test imports 20000 date-formatted numbers
 * into a fresh database and checks the first and last stored texts.
 */
#include "business/doctors/doctors.h"
#include "common/workbookimport.h"

#include "cellcases.h"
#include "support/testdb.h"
#include "xlwtwriter.h"

#include "platform/db/sql.h"
#include "platform/workbook/workbook.h"

#include <QDate>
#include <QtTest>

// The doctor import on cells as centres keep them, read both ways (by the workbook
// library and by our own walk).
class TestDoctorImportCells : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cellsAsShown_data();
    void cellsAsShown();
    void dateColumnOf20000Numbers();

private:
    std::unique_ptr<TestDatabases> m_db; // for the cases of cellsAsShown, emptied for each
};

namespace {

// The doctors as "name|contact|remark", sorted.
QStringList doctorRows(const QSqlDatabase &db)
{
    QStringList rows;
    QSqlQuery q = sql::exec(db, QStringLiteral("select ygxm, lxdh, bzsm from jf_ygb"));
    while (q.next())
        rows << sql::toText(q.value(0)) + QLatin1Char('|') + sql::toText(q.value(1)) + QLatin1Char('|')
                    + sql::toText(q.value(2));
    // Sorting makes the comparison independent of the order in which the import inserts rows.
    rows.sort();
    return rows;
}

// What the import did, reading the cells the given way: the doctors, or its refusal.
QString imported(TestDatabases &db, const QString &path, const QString &cells)
{
    QString result;
    try {
        // A workbookimport::Error becomes the result text, so a refusal compares as its message
        // instead of failing the test.
        cellcases::withReader(cells, [&] { workbookimport::importFile(db.main(), path, doctors::importDoctorRow); });
        result = doctorRows(db.main()).join(QLatin1Char(';'));
    } catch (const workbookimport::Error &e) {
        result = e.message();
    }
    return result;
}

} // namespace

void TestDoctorImportCells::initTestCase()
{
    EXAMDESK_REQUIRE_DATABASE();
    m_db = std::make_unique<TestDatabases>();
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    // An empty returned text means the case books were written; each book's rows come from this
    // lambda, with the case's cell placed three times.
    QCOMPARE(cellcases::writeCaseBooks(m_db->folder(), QStringLiteral("doctors"),
                                       [](const QVariant &cell) {
                                           return QList<QVariantList>{
                                               {QStringLiteral("医生姓名"), QStringLiteral("联系方式"),
                                                QStringLiteral("备注说明")},
                                               {cell, QStringLiteral("1"), QStringLiteral("r1")},
                                               {QStringLiteral("李医生"), cell, QStringLiteral("r2")},
                                               {QStringLiteral("王医生"), QStringLiteral("3"), cell}};
                                       }),
             QString());
}

void TestDoctorImportCells::cleanupTestCase()
{
    m_db.reset();
}

void TestDoctorImportCells::cellsAsShown_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("refused");
    const QList<cellcases::CellCase> cases = cellcases::cellCases();
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(cases.at(i).name) << i << cases.at(i).cell << cases.at(i).shown << cases.at(i).refused;
}

void TestDoctorImportCells::cellsAsShown()
{
    // The cell as a doctor's name (A2), contact (B3) and remark (C4).
    QFETCH(int, index);
    QFETCH(QString, shown);
    QFETCH(QString, refused);
    TestDatabases &db = *m_db;
    const QString path = cellcases::bookPath(db.folder(), QStringLiteral("doctors"), index);
    for (const QString &way : {QStringLiteral("library"), QStringLiteral("own")}) {
        // Cleared before each way, so rows left by the library pass cannot satisfy the check of
        // the own pass.
        doctors::deleteAllDoctors(db.main());
        const QString result = imported(db, path, way);
        // An empty refused means the case must import; the expected rows are sorted the same way
        // doctorRows sorts the stored ones.
        if (refused.isEmpty()) {
            QStringList expected{shown + QStringLiteral("|1|r1"),
                                 QStringLiteral("李医生|") + shown + QStringLiteral("|r2"),
                                 QStringLiteral("王医生|3|") + shown};
            expected.sort();
            QCOMPARE(result, expected.join(QLatin1Char(';')));
        } else {
            // A bad cell in A2 is reported against row 2 and stops the whole import, so the table
            // must also stay empty.
            QVERIFY2(result.startsWith(QStringLiteral("第 2 行导入失败，没有导入任何记录：单元格 A2 ")),
                     qPrintable(result));
            QVERIFY2(result.contains(refused), qPrintable(result));
            QVERIFY(doctorRows(db.main()).isEmpty());
        }
    }
}

void TestDoctorImportCells::dateColumnOf20000Numbers()
{
    EXAMDESK_FRESH_DATABASES(db);
    const QString path = db.folder() + QStringLiteral("/dates.xls");
    QList<QVariantList> rows{{QStringLiteral("医生姓名"), QStringLiteral("联系方式")}};
    // Serials 880001 to 900000 are each formatted as a date, with the row number as the contact;
    // there is no third column, so every remark is empty.
    for (int n = 0; n < 20000; ++n)
        rows.append({xlwtwriter::formatted(880001 + n, QStringLiteral("yyyy-mm-dd")), n});
    QCOMPARE(xlwtwriter::write(path, rows), QString());
    QCOMPARE(workbookimport::importFile(db.main(), path, doctors::importDoctorRow), 20000);
    const QStringList stored = doctorRows(db.main());
    QCOMPARE(stored.size(), 20000);
    // Serials count days from 1899-12-30. The yyyy-MM-dd texts sort as text in date order while
    // the years keep four digits, which both bounds do. So the first sorted row holds serial
    // 880001 with contact 0, and the last holds 880001 + 19999 = 900000 with contact 19999.
    const QDate dayZero(1899, 12, 30);
    QCOMPARE(stored.first(), dayZero.addDays(880001).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("|0|"));
    QCOMPARE(stored.last(), dayZero.addDays(900000).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("|19999|"));
}

QTEST_MAIN(TestDoctorImportCells)
#include "test_doctorimportcells.moc"
