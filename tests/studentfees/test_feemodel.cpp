#include "data/dbhouse.h"
#include "screens/fieldvalue.h"
#include "common/docno.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"
#include "repaydata.h"
#include "studentfees/feedocs.h"
#include "studentfees/repayments.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <cmath>
#include <optional>

using namespace repaydata;

// Two desks work on the same fee documents, action by action in a seeded random order:
// payments (all and ticked, also of a document without lines), line edits and deletes from
// lists read steps before, header ticks, repayments opened on one step and saved on a later
// one, reversals, and repayments of one line before and after a correction by hand, reversed
// older or newer first; amounts typed into a document row of a list (批量收费管理's or
// 欠款补交管理's) read steps before, refused exactly when the row no longer holds what the
// list showed. Afterwards every header holds the sums of its lines (once the next line change
// has recomputed a row typed into by hand), every line's
// received plus outstanding is its amount after discount, every live repayment can give back
// exactly what it paid (unless a correction by hand took that money from its line, which its
// reversal then says), and no repayment number was given twice.
// EXAMDESK_FEE_SEED and EXAMDESK_FEE_STEPS repeat or lengthen a run.
namespace {

const QStringList documents = {"M1", "M2", "M3", "M4", "M5"};
// M5 has no lines: its header is its only record of payment.
const QString lineless = QStringLiteral("M5");
constexpr double linelessAmount = 120;

struct OpenRepayment {
    repayments::Entry entry;
    QList<qint64> lines;
};

struct SeenLine {
    QString djh;
    feedocs::ShownLine shown;
};

struct Desk {
    Tdbhouse *data = nullptr;
    std::optional<OpenRepayment> repayment;
    QList<qint64> seenRecords;        // the repayment list as this desk last read it
    QMap<qint64, SeenLine> seenLines; // the line lists as this desk last read them
};

feedocs::Search searchFor(const QString &djh)
{
    feedocs::Search s;
    s.from = QStringLiteral("2024-03-01");
    s.to = QStringLiteral("2024-03-31");
    s.school = s.grade = s.className = s.term = feedocs::anyEntry();
    s.student = QStringLiteral("S") + djh; // each document has its own student number
    return s;
}

QString money(double v)
{
    return money::text(v);
}

void addDocuments(const TestDatabases &db, QRandomGenerator &random)
{
    static const double amounts[] = {100, 50.5, 80, 120, 33.33};
    for (const QString &djh : documents) {
        if (djh == lineless) {
            addDocument(db, djh, QDate(2024, 3, 10), linelessAmount, 40, linelessAmount - 40);
        } else {
            double total = 0, received = 0;
            QList<std::pair<double, double>> lines;
            for (int i = 0; i < 3; ++i) {
                const double yhhje = amounts[random.bounded(5)];
                const double ysfje = random.bounded(3) == 0 ? std::floor(yhhje / 2) : 0.0;
                lines.append({yhhje, ysfje});
                total += yhhje;
                received += ysfje;
            }
            addDocument(db, djh, QDate(2024, 3, 10), total, received, total - received);
            for (int i = 0; i < lines.size(); ++i)
                addLine(db, djh, QStringLiteral("项目%1").arg(i), lines[i].first, lines[i].second,
                        lines[i].first - lines[i].second);
        }
        sql::exec(db.main(), "update s_sfhzb set xsbh= :x where djh= :djh", {{":x", "S" + djh}, {":djh", djh}});
    }
}

// The line as stored holds what a list showed of it.
bool stillShown(const QSqlDatabase &db, qint64 iid, const feedocs::ShownLine &shown)
{
    QSqlQuery q = sql::exec(db, "select xmmc, dj, yhje, yhhje, ysfje, wsfje, sfrq, bzsm from s_sfmxb where iid= :i",
                            {{":i", iid}});
    if (!q.next())
        return false;
    const QVariant values[] = {shown.xmmc,  shown.dj,    shown.yhje, shown.yhhje,
                               shown.ysfje, shown.wsfje, shown.sfrq, shown.bzsm};
    for (int i : {1, 2, 3, 4, 5}) {
        if (sql::toDouble(q.value(i)) != sql::toDouble(values[i]))
            return false;
    }
    return sql::toText(q.value(0)) == sql::toText(values[0]) && sql::toText(q.value(7)) == sql::toText(values[7])
           && sql::toDate(q.value(6)) == sql::toDate(values[6]);
}

class Model {
public:
    Model(TestDatabases &db, Tdbhouse &second, quint32 seed)
        : m_db(db)
        , m_random(seed)
    {
        addDocuments(db, m_random);
        m_desks[0].data = db.data();
        m_desks[1].data = &second;
        for (Desk &d : m_desks)
            feedocs::prepareLists(*d.data);
        m_lineless = {40, linelessAmount - 40};
    }

    void step();
    void check();
    void reverseEverything();
    void report() const
    {
        for (auto it = m_done.cbegin(); it != m_done.cend(); ++it)
            qInfo("%s: %d done, %d refused", qPrintable(it.key()), it.value(), m_refused.value(it.key()));
        qInfo("repayments given back less after a correction by hand: %d", m_short);
    }

private:
    QSqlDatabase main() const { return m_db.main(); }
    void readLines(Desk &desk, const QString &djh);
    feedocs::ShownLine shownNow(Tdbhouse &data, const QString &djh, qint64 iid);
    // A line change from a dialog (or a delete from a list) filled from shown; checks that it
    // is refused exactly when the line no longer holds what was shown.
    bool changeLine(Tdbhouse &data, qint64 iid, const QString &djh, const feedocs::ShownLine &shown,
                    const feedocs::LineChange *change);
    QString saveRepayment(Tdbhouse &data, repayments::Entry &entry, const QList<qint64> &lines);
    repayments::Reversal reverse(Tdbhouse &data, qint64 record);
    bool repaymentsAroundACorrection(Tdbhouse &data, const QString &djh);
    void listHeaders(Tdbhouse &data, const QString &djh);
    enum class Typed { Written, Refused, Nothing };
    Typed typeIntoHeader(Tdbhouse &data);
    void recomputeTypedHeaders();
    void checkLineless(const char *after);
    // A document whose lines are all gone and whose row was typed into last: its header is
    // its only record.
    bool typedWithoutLines(const QString &djh);
    double liveOnLine(qint64 line);

    TestDatabases &m_db;
    QRandomGenerator m_random;
    Desk m_desks[2];
    QMap<QString, int> m_done, m_refused;
    QSet<QString> m_numbers;                  // every repayment number stored
    QSet<QPair<QString, qint64>> m_shortened; // (repayment, line) whose money a correction by hand took
    std::pair<double, double> m_lineless;     // what the document without lines holds
    // Received and outstanding typed into the row of a document with lines: they stand until
    // the document's totals are next recomputed from its lines.
    QMap<QString, std::pair<double, double>> m_typed;
    int m_short = 0;
};

void Model::readLines(Desk &desk, const QString &djh)
{
    feedocs::openLines(*desk.data, djh);
    for (auto it = desk.seenLines.begin(); it != desk.seenLines.end();) {
        if (it->djh == djh)
            it = desk.seenLines.erase(it);
        else
            ++it;
    }
    const Dataset &lines = *desk.data->qyskcx;
    for (int row = 0; row < lines.count(); ++row)
        desk.seenLines.insert(lines.value(row, "iid").toLongLong(), {djh, feedocs::shownLine(lines, row)});
}

feedocs::ShownLine Model::shownNow(Tdbhouse &data, const QString &djh, qint64 iid)
{
    feedocs::openLines(data, djh);
    for (int row = 0; row < data.qyskcx->count(); ++row) {
        if (data.qyskcx->value(row, "iid").toLongLong() == iid)
            return feedocs::shownLine(*data.qyskcx, row);
    }
    return {};
}

// What the live repayments that a correction by hand has not shortened paid on a line.
double Model::liveOnLine(qint64 line)
{
    double paid = 0;
    QSqlQuery q = sql::exec(main(), "select m.zddh, m.je from x_hkmx m join x_hkb b on b.zddh=m.zddh where m.mxid= :l",
                            {{":l", line}});
    while (q.next()) {
        if (!m_shortened.contains({q.value(0).toString(), line}))
            paid += q.value(1).toDouble();
    }
    return paid;
}

bool Model::changeLine(Tdbhouse &data, qint64 iid, const QString &djh, const feedocs::ShownLine &shown,
                       const feedocs::LineChange *change)
{
    const bool exists = !sql::scalar(main(), "select iid from s_sfmxb where iid= :i", {{":i", iid}}).isNull();
    const bool unchanged = stillShown(main(), iid, shown);
    // The live repayments that paid on this line keep their money unless the change takes
    // the line's received amount below what they paid: those are shortened.
    const double live = liveOnLine(iid);
    const bool takesTheirMoney = !change || change->ysfje.toDouble() < live - 1e-9;
    QString refusal;
    try {
        if (change)
            feedocs::saveLine(data, iid, djh, *change);
        else
            feedocs::deleteLine(data, iid, djh, shown);
    } catch (const feedocs::Refused &e) {
        refusal = e.message();
    }
    if (!exists)
        [&] { QCOMPARE(refusal, QStringLiteral("该明细已被其他站点删除，请重新查询！")); }();
    else if (!unchanged)
        [&] {
            QCOMPARE(refusal,
                     change ? QStringLiteral("这条明细已被其他站点改过，本次修改没有保存。请看重新列出的明细后再改。")
                            : QStringLiteral("这条明细已被其他站点改过，没有删除。请看重新列出的明细后再删。"));
        }();
    else
        [&] { QCOMPARE(refusal, QString()); }();
    if (!refusal.isEmpty())
        return false;
    if (takesTheirMoney && live > 0) {
        QSqlQuery q = sql::exec(main(), "select distinct zddh from x_hkmx where mxid= :l", {{":l", iid}});
        while (q.next())
            m_shortened.insert({q.value(0).toString(), iid});
    }
    return true;
}

QString Model::saveRepayment(Tdbhouse &data, repayments::Entry &entry, const QList<qint64> &lines)
{
    repayments::save(data, entry, lines);
    [&] { QVERIFY2(!m_numbers.contains(entry.zddh), qPrintable(entry.zddh)); }();
    m_numbers.insert(entry.zddh);
    return entry.zddh;
}

repayments::Reversal Model::reverse(Tdbhouse &data, qint64 record)
{
    const QString zddh = sql::toText(sql::scalar(main(), "select zddh from x_hkb where iid= :i", {{":i", record}}));
    bool shortened = false;
    QSqlQuery q = sql::exec(main(), "select mxid from x_hkmx where zddh= :z", {{":z", zddh}});
    while (q.next())
        shortened = shortened || m_shortened.contains({zddh, q.value(0).toLongLong()});
    const repayments::Reversal r = repayments::reverse(data, record);
    if (!r.done)
        return r;
    [&] {
        QVERIFY(r.givenBack <= r.amount + 1e-9);
        if (!shortened) {
            QVERIFY2(std::fabs(r.givenBack - r.amount) < 1e-6,
                     qPrintable(QStringLiteral("%1 gave back %2 of %3").arg(zddh).arg(r.givenBack).arg(r.amount)));
            QVERIFY(!r.gaveBackLess());
        }
    }();
    if (r.gaveBackLess())
        ++m_short;
    return r;
}

// A line repaid, corrected by hand, repaid again; then the older or the newer repayment is
// reversed first. A reversal never gives back what the later live repayment paid.
bool Model::repaymentsAroundACorrection(Tdbhouse &data, const QString &djh)
{
    QSqlQuery owing = sql::exec(main(),
                                "select iid, yhhje, wsfje from s_sfmxb where djh= :d and wsfje> :z order by iid",
                                {{":d", djh}, {":z", 0}});
    if (!owing.next())
        return false;
    const qint64 line = owing.value(0).toLongLong();
    const double amount = owing.value(1).toDouble(), owed = owing.value(2).toDouble();
    owing.finish();
    const auto repay = [&](double hkje) {
        repayments::Entry e;
        e.djh = djh;
        e.xsxm = QStringLiteral("李四");
        e.zddh = NextRepaymentDocNo(data);
        e.hkje = money(hkje);
        e.djrq = QStringLiteral("2024-03-18");
        return saveRepayment(data, e, {line});
    };
    const QString older = repay(owed);

    // The correction: the amount received lowered to half, or the price raised by 50 with
    // the amount received kept.
    const bool lowered = m_random.bounded(2) == 0;
    const double received = lowered ? std::floor(amount / 2) : amount;
    const double price = lowered ? amount : amount + 50;
    const feedocs::ShownLine shown = shownNow(data, djh, line);
    feedocs::LineChange c;
    c.xmmc = sql::toText(shown.xmmc);
    c.dj = c.yhhje = money(price);
    c.yhje = QStringLiteral("0");
    c.ysfje = money(received);
    c.wsfje = money(price - received);
    c.shown = shown;
    if (!changeLine(data, line, djh, shown, &c))
        return true;
    const QString newer = repay(price - received);

    const bool newerFirst = m_random.bounded(2) == 0;
    const auto record = [&](const QString &zddh) {
        return sql::scalar(main(), "select iid from x_hkb where zddh= :z", {{":z", zddh}}).toLongLong();
    };
    // The older gives back what it paid, at most what the line holds beyond the newer one's.
    const double olderBack = std::min(owed, received);
    const double newerBack = price - received;
    const repayments::Reversal first = reverse(data, record(newerFirst ? newer : older));
    [&] {
        QCOMPARE(first.done, true);
        QVERIFY(std::fabs(first.givenBack - (newerFirst ? newerBack : olderBack)) < 1e-6);
    }();
    if (m_random.bounded(2) == 0) {
        const repayments::Reversal second = reverse(data, record(newerFirst ? older : newer));
        [&] {
            QCOMPARE(second.done, true);
            QVERIFY(std::fabs(second.givenBack - (newerFirst ? olderBack : newerBack)) < 1e-6);
        }();
    }
    return true;
}

// A desk lists documents as one of the two screens does: 批量收费管理 one student's, or
// 欠款补交管理 every document of the month.
void Model::listHeaders(Tdbhouse &data, const QString &djh)
{
    if (m_random.bounded(2) == 0) {
        feedocs::search(data, searchFor(djh));
        return;
    }
    feedocs::Search search;
    search.from = QStringLiteral("2024-03-01");
    search.to = QStringLiteral("2024-03-31");
    search.school = search.grade = search.className = search.term = feedocs::anyEntry();
    search.state = feedocs::PayState::All;
    repayments::openDocuments(data, search);
}

// Received and outstanding (or a discount below 0) typed into a row of the desk's document
// list as it was read, maybe steps before.
Model::Typed Model::typeIntoHeader(Tdbhouse &data)
{
    Dataset &list = *data.qyskhz;
    const int row = m_random.bounded(list.count());
    const QString djh = sql::toText(list.value(row, "djh"));
    const qint64 iid = list.value(row, "iid").toLongLong();
    if (m_random.bounded(8) == 0) {
        const double discount = sql::toDouble(
            sql::scalar(main(), "select zyhje from s_sfhzb where iid= :i", {{":i", iid}}));
        list.setValue(row, "zyhje", QStringLiteral("-5"));
        QString refusal;
        try {
            list.post();
        } catch (const feedocs::Refused &e) {
            refusal = e.message();
        }
        [&] { QCOMPARE(refusal, QStringLiteral("优惠金额(减免)不能小于0！")); }();
        [&] {
            QCOMPARE(sql::toDouble(sql::scalar(main(), "select zyhje from s_sfhzb where iid= :i", {{":i", iid}})),
                     discount);
        }();
        return Typed::Refused;
    }
    const double zyhhje = sql::toDouble(list.value(row, "zyhhje"));
    const QVariant shown[] = {list.value(row, "zysfje"), list.value(row, "zwsfje")};
    const double choices[] = {0, std::min(40.0, zyhhje), std::floor(zyhhje / 2), zyhhje};
    const double received = choices[m_random.bounded(4)];
    const double typed[] = {received, zyhhje - received};
    const char *fields[] = {"zysfje", "zwsfje"};

    // Refused exactly when a column typed no longer holds what the list showed.
    QSqlQuery q = sql::exec(main(), "select djh, zysfje, zwsfje from s_sfhzb where iid= :i", {{":i", iid}});
    const bool exists = q.next() && sql::toText(q.value(0)) == djh;
    const double before[] = {exists ? sql::toDouble(q.value(1)) : 0.0, exists ? sql::toDouble(q.value(2)) : 0.0};
    q.finish();
    bool unchanged = exists;
    bool anyTyped = false;
    // Typing what the cell shows changes nothing.
    const auto asShown = [&](int i) { return money(typed[i]) == money(sql::toDouble(shown[i])); };
    for (int i = 0; i < 2; ++i) {
        if (asShown(i))
            continue;
        anyTyped = true;
        list.setValue(row, fields[i], money(typed[i]));
        unchanged = unchanged && before[i] == sql::toDouble(shown[i]);
    }
    if (!anyTyped)
        return Typed::Nothing;
    QString refusal;
    try {
        list.post();
    } catch (const feedocs::Refused &e) {
        refusal = e.message();
    }
    if (!exists)
        [&] { QCOMPARE(refusal, feedocs::documentGoneMessage()); }();
    else if (!unchanged)
        [&] { QCOMPARE(refusal, QStringLiteral("这张单据已被其他站点改过，本次修改没有保存。请重新查询后再改。")); }();
    else
        [&] { QCOMPARE(refusal, QString()); }();
    if (!refusal.isEmpty())
        return Typed::Refused;
    const double stored[] = {document(m_db, djh, "zysfje"), document(m_db, djh, "zwsfje")};
    for (int i = 0; i < 2; ++i) {
        const double expected = asShown(i) ? before[i] : typed[i];
        [&] { QCOMPARE(stored[i], expected); }();
    }
    if (djh == lineless)
        m_lineless = {stored[0], stored[1]};
    else
        m_typed[djh] = {stored[0], stored[1]};
    return Typed::Written;
}

// A row typed into by hand holds its amounts until the document's next line change
// recomputes them from the lines: here, the remark of its first line, written by desk 0.
void Model::recomputeTypedHeaders()
{
    for (auto it = m_typed.cbegin(); it != m_typed.cend(); ++it) {
        const QString &djh = it.key();
        const feedocs::LineSums sums = feedocs::lineSums(main(), djh);
        const double received = document(m_db, djh, "zysfje"), outstanding = document(m_db, djh, "zwsfje");
        const bool asLines = std::fabs(received - sums.ysfje) < 0.005 && std::fabs(outstanding - sums.wsfje) < 0.005;
        if (asLines)
            continue;
        // Neither the lines' sums nor what was typed last: a payment lost.
        QVERIFY2(received == it->first && outstanding == it->second, qPrintable(djh));
        const qint64 first =
            sql::scalar(main(), "select min(iid) from s_sfmxb where djh= :d", {{":d", djh}}).toLongLong();
        if (first == 0)
            continue; // no line left: the header is the document's only record
        const feedocs::ShownLine shown = shownNow(*m_desks[0].data, djh, first);
        feedocs::LineChange c;
        c.xmmc = sql::toText(shown.xmmc);
        c.dj = money(sql::toDouble(shown.dj));
        c.yhje = money(sql::toDouble(shown.yhje));
        c.yhhje = money(sql::toDouble(shown.dj) - sql::toDouble(shown.yhje));
        c.ysfje = money(sql::toDouble(shown.ysfje));
        c.wsfje = money(c.yhhje.toDouble() - c.ysfje.toDouble());
        const QDate sfrq = sql::toDate(shown.sfrq);
        c.sfrq = sfrq.isValid() ? fieldvalue::dateText(sfrq) : QString();
        c.bzsm = QStringLiteral("重算");
        c.shown = shown;
        QVERIFY(changeLine(*m_desks[0].data, first, djh, shown, &c));
    }
}

bool Model::typedWithoutLines(const QString &djh)
{
    return m_typed.contains(djh) && feedocs::lineSums(main(), djh).count == 0
           && document(m_db, djh, "zysfje") == m_typed[djh].first
           && document(m_db, djh, "zwsfje") == m_typed[djh].second;
}

void Model::checkLineless(const char *after)
{
    QVERIFY2(document(m_db, lineless, "zysfje") == m_lineless.first, after);
    QVERIFY2(document(m_db, lineless, "zwsfje") == m_lineless.second, after);
}

void Model::step()
{
    Desk &desk = m_desks[m_random.bounded(2)];
    Tdbhouse &data = *desk.data;
    const QString djh = documents[m_random.bounded(int(documents.size()))];
    // Payments settle whole documents: rarer, so that repayments find something owed.
    static const int weights[] = {0, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4, 4, 6, 6, 6, 7, 7, 8, 9, 9, 10, 11, 12, 12};
    const int action = weights[m_random.bounded(int(std::size(weights)))];
    QString name;
    bool ok = true;
    switch (action) {
    case 0: {
        name = "pay all";
        feedocs::search(data, searchFor(djh));
        feedocs::payAll(data, {QStringLiteral("王五"), QStringLiteral("2024-03-15")}, {});
        if (djh == lineless)
            m_lineless = {linelessAmount, 0};
        checkLineless("pay all");
        break;
    }
    case 1: {
        name = djh == lineless ? "pay ticked, no lines" : "pay ticked";
        feedocs::search(data, searchFor(djh));
        data.qyskhz->setValue(0, "sfxz", true);
        data.qyskhz->post();
        for (int row = 0; row < data.qyskcx->count(); ++row) {
            data.qyskcx->setValue(row, "sfxz", m_random.bounded(2) == 0);
            data.qyskcx->post();
        }
        feedocs::payTicked(data, {QStringLiteral("赵六"), QStringLiteral("2024-03-16")}, {});
        checkLineless("pay ticked");
        break;
    }
    case 2: {
        name = "line edit";
        // The dialog is filled from the list this desk read steps before.
        QList<qint64> seen;
        for (auto it = desk.seenLines.cbegin(); it != desk.seenLines.cend(); ++it) {
            if (it->djh == djh)
                seen << it.key();
        }
        if (seen.isEmpty() || m_random.bounded(4) == 0) {
            name = "line list";
            readLines(desk, djh);
            break;
        }
        const qint64 iid = seen[m_random.bounded(int(seen.size()))];
        const feedocs::ShownLine shown = desk.seenLines.value(iid).shown;
        static const double prices[] = {90, 100, 60.5, 200};
        const bool remarkOnly = m_random.bounded(3) == 0;
        const double yhhje = remarkOnly ? sql::toDouble(shown.dj) - sql::toDouble(shown.yhje)
                                        : prices[m_random.bounded(4)];
        const double ysfje = remarkOnly                 ? sql::toDouble(shown.ysfje)
                             : m_random.bounded(4) == 0 ? yhhje
                                                        : std::floor(yhhje / (2 + m_random.bounded(3)));
        feedocs::LineChange change;
        change.xmmc = remarkOnly ? sql::toText(shown.xmmc) : QStringLiteral("改");
        change.dj = remarkOnly ? money(sql::toDouble(shown.dj)) : money(yhhje);
        change.yhje = remarkOnly ? money(sql::toDouble(shown.yhje)) : QStringLiteral("0");
        change.yhhje = money(yhhje);
        change.ysfje = money(ysfje);
        change.wsfje = money(yhhje - ysfje);
        const QDate sfrq = sql::toDate(shown.sfrq);
        change.sfrq = sfrq.isValid() ? fieldvalue::dateText(sfrq) : QString();
        change.bzsm = QStringLiteral("备注%1").arg(m_random.bounded(100));
        change.shown = shown;
        ok = changeLine(data, iid, djh, shown, &change);
        // The screen lists the document's lines again, refused or not.
        readLines(desk, djh);
        break;
    }
    case 3: {
        name = "line delete";
        QList<qint64> seen;
        for (auto it = desk.seenLines.cbegin(); it != desk.seenLines.cend(); ++it) {
            if (it->djh == djh)
                seen << it.key();
        }
        if (seen.isEmpty() || m_random.bounded(3) != 0) {
            name = "line list";
            readLines(desk, djh);
            break;
        }
        const qint64 iid = seen[m_random.bounded(int(seen.size()))];
        ok = changeLine(data, iid, djh, desk.seenLines.value(iid).shown, nullptr);
        readLines(desk, djh);
        break;
    }
    case 4: {
        name = "repayment opened";
        repayments::openLinesAndRepayments(data, djh);
        repayments::tickUnpaidLines(data, djh);
        repayments::openLinesAndRepayments(data, djh);
        OpenRepayment r;
        r.lines = repayments::tickedLineIds(*data.qyskcx);
        r.entry.djh = djh;
        r.entry.xsxm = QStringLiteral("李四");
        r.entry.zddh = NextRepaymentDocNo(data);
        r.entry.hkje = money(repayments::tickedOutstanding(*data.qyskcx));
        r.entry.djrq = QStringLiteral("2024-03-17");
        if (r.entry.hkje == QLatin1String("0"))
            name = "nothing owed"; // the form refuses to save it
        else
            desk.repayment = r;
        desk.seenRecords.clear();
        for (int row = 0; row < data.qhkmxcx->count(); ++row)
            desk.seenRecords << data.qhkmxcx->value(row, "iid").toLongLong();
        break;
    }
    case 6: {
        name = "repayment saved";
        if (!desk.repayment) {
            name = "nothing to save";
            break;
        }
        OpenRepayment r = *desk.repayment;
        desk.repayment.reset();
        try {
            saveRepayment(data, r.entry, r.lines);
        } catch (const repayments::Refused &) {
            ok = false; // the lines changed since the form opened, or nothing is owed
        }
        if (r.entry.renumbered)
            ++m_done["renumbered"];
        // The screen lists the document's repayments again after a save.
        repayments::openLinesAndRepayments(data, r.entry.djh);
        desk.seenRecords.clear();
        for (int row = 0; row < data.qhkmxcx->count(); ++row)
            desk.seenRecords << data.qhkmxcx->value(row, "iid").toLongLong();
        break;
    }
    case 7: {
        name = "reversal";
        if (desk.seenRecords.isEmpty()) {
            name = "nothing to reverse";
            break;
        }
        const qint64 record = desk.seenRecords.takeAt(m_random.bounded(int(desk.seenRecords.size())));
        ok = reverse(data, record).done;
        break;
    }
    case 8: {
        name = "header tick";
        feedocs::search(data, searchFor(djh));
        data.qyskhz->setValue(0, "sfxz", m_random.bounded(2) == 0);
        data.qyskhz->post();
        break;
    }
    case 10: {
        // The collection office delivers another line of a document, header and line together.
        name = "line delivered";
        if (djh == lineless)
            break;
        static const double amounts[] = {100, 50.5, 80, 120, 33.33};
        const double amount = amounts[m_random.bounded(5)];
        addLine(m_db, djh, QStringLiteral("补项"), amount, 0, amount);
        sql::exec(main(), "update s_sfhzb set zdj=zdj+ :a, zyhhje=zyhhje+ :b, zwsfje=zwsfje+ :c where djh= :d",
                  {{":a", amount}, {":b", amount}, {":c", amount}, {":d", djh}});
        if (m_typed.contains(djh))
            m_typed[djh].second += amount;
        break;
    }
    case 11: {
        name = "document list";
        listHeaders(data, djh);
        break;
    }
    case 12: {
        // Typed into the list this desk read last, whatever happened since.
        name = "document row typed";
        if (!data.qyskhz->isOpen() || data.qyskhz->isEmpty()) {
            name = "document list";
            listHeaders(data, djh);
            break;
        }
        const Typed typed = typeIntoHeader(data);
        ok = typed != Typed::Refused;
        if (typed == Typed::Nothing)
            name = "document row retyped as shown";
        checkLineless("document row typed");
        break;
    }
    case 9: {
        name = "repayments around a correction";
        if (!repaymentsAroundACorrection(data, djh))
            name = "nothing owed";
        break;
    }
    }
    ++(ok ? m_done : m_refused)[name];
}

void Model::check()
{
    recomputeTypedHeaders();
    if (QTest::currentTestFailed())
        return;
    for (const QString &djh : documents) {
        if (djh == lineless) {
            checkLineless("the run");
            continue;
        }
        if (typedWithoutLines(djh))
            continue;
        // A repayment rounds the totals it writes to cents.
        const feedocs::LineSums sums = feedocs::lineSums(main(), djh);
        QVERIFY2(std::fabs(document(m_db, djh, "zysfje") - sums.ysfje) < 0.005, qPrintable(djh));
        QVERIFY2(std::fabs(document(m_db, djh, "zwsfje") - sums.wsfje) < 0.005, qPrintable(djh));
        QVERIFY2(std::fabs(document(m_db, djh, "zyhhje") - sums.yhhje) < 0.005, qPrintable(djh));
        QVERIFY2(std::fabs(document(m_db, djh, "zdj") - sums.dj) < 0.005, qPrintable(djh));
    }
    QSqlQuery lines = sql::exec(main(), "select iid, yhhje, ysfje, wsfje from s_sfmxb");
    while (lines.next()) {
        const double yhhje = lines.value(1).toDouble();
        const double sum = lines.value(2).toDouble() + lines.value(3).toDouble();
        QVERIFY2(std::fabs(yhhje - sum) < 1e-9, qPrintable(lines.value(0).toString()));
        QVERIFY2(lines.value(2).toDouble() > -1e-9, qPrintable(lines.value(0).toString()));
        QVERIFY2(lines.value(3).toDouble() > -1e-9, qPrintable(lines.value(0).toString()));
    }
    // Each stored repayment kept what it paid, its amount in all, under a number given once;
    // its lines still hold that beyond what later live repayments paid on them.
    QSqlQuery records = sql::exec(main(), "select iid, zddh, hkje from x_hkb");
    while (records.next()) {
        const qint64 iid = records.value(0).toLongLong();
        const QString zddh = records.value(1).toString();
        const double paid = sql::number(main(), "select sum(je) from x_hkmx where zddh= :z", {{":z", zddh}});
        QVERIFY(std::fabs(paid - records.value(2).toDouble()) < 1e-9);
        QCOMPARE(sql::number(main(), "select count(*) from x_hkdh where zddh= :z", {{":z", zddh}}), 1.0);
        QCOMPARE(sql::number(main(), "select count(*) from x_hkb where zddh= :z", {{":z", zddh}}), 1.0);
        QSqlQuery paidLines = sql::exec(main(), "select mxid, je from x_hkmx where zddh= :z", {{":z", zddh}});
        while (paidLines.next()) {
            const qint64 line = paidLines.value(0).toLongLong();
            if (m_shortened.contains({zddh, line}))
                continue;
            const double received = sql::number(main(), "select ysfje from s_sfmxb where iid= :l", {{":l", line}});
            const double later = sql::number(main(),
                                             "select sum(m.je) from x_hkmx m join x_hkb b on b.zddh=m.zddh "
                                             "where m.mxid= :l and b.iid> :i",
                                             {{":l", line}, {":i", iid}});
            QVERIFY2(received - later >= paidLines.value(1).toDouble() - 1e-9,
                     qPrintable(QStringLiteral("%1 on line %2").arg(zddh).arg(line)));
        }
    }
    QCOMPARE(sql::number(main(), "select count(*) from x_hkmx where zddh not in (select zddh from x_hkb)"), 0.0);
    QCOMPARE(sql::number(main(), "select count(*) from x_hkdh"), double(m_numbers.size()));
}

// Every live repayment reversed, in a random order: each gives back exactly its amount
// unless a correction by hand took money from its lines; the totals stay those of the lines.
void Model::reverseEverything()
{
    QList<qint64> live;
    QSqlQuery q = sql::exec(main(), "select iid from x_hkb");
    while (q.next())
        live << q.value(0).toLongLong();
    while (!live.isEmpty()) {
        const qint64 record = live.takeAt(m_random.bounded(int(live.size())));
        QVERIFY(reverse(*m_desks[m_random.bounded(2)].data, record).done);
        if (QTest::currentTestFailed())
            return;
    }
    for (const QString &djh : documents) {
        if (djh == lineless || typedWithoutLines(djh))
            continue;
        const feedocs::LineSums sums = feedocs::lineSums(main(), djh);
        QVERIFY2(std::fabs(document(m_db, djh, "zysfje") - sums.ysfje) < 0.005, qPrintable(djh));
        QVERIFY2(std::fabs(document(m_db, djh, "zwsfje") - sums.wsfje) < 0.005, qPrintable(djh));
    }
    QCOMPARE(sql::number(main(), "select count(*) from s_sfmxb where ysfje< :z or wsfje< :z", {{":z", -1e-9}}), 0.0);
}

} // namespace

class TestFeeModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void twoDesksKeepEveryDocumentRight()
    {
        bool seeded = false;
        const quint32 seed = qEnvironmentVariableIsSet("EXAMDESK_FEE_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("EXAMDESK_FEE_SEED", &seeded))
                                 : QRandomGenerator::global()->generate();
        const int steps = qEnvironmentVariableIsSet("EXAMDESK_FEE_STEPS")
                              ? qEnvironmentVariableIntValue("EXAMDESK_FEE_STEPS")
                              : 400;
        qInfo("seed %u, %d steps (EXAMDESK_FEE_SEED, EXAMDESK_FEE_STEPS)", seed, steps);

        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        auto second = db.secondDesk();
        Model model(db, *second, seed);
        for (int step = 0; step < steps; ++step) {
            model.step();
            if (QTest::currentTestFailed()) {
                qInfo("failed at step %d of seed %u", step, seed);
                return;
            }
        }
        model.report();
        model.check();
        if (QTest::currentTestFailed())
            return;
        model.reverseEverything();
    }
};

QTEST_MAIN(TestFeeModel)
#include "test_feemodel.moc"
