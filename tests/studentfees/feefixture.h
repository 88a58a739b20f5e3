#pragma once

#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "studentfees/feedocs.h"
#include "support/testdb.h"

#include <QDate>
#include <QString>
#include <QVariant>

// Fee documents stored the way the collection office delivers them.
namespace feefixture {

struct Doc {
    QString djh;
    QDate drq = QDate(2024, 3, 10);
    QString xxmc = QStringLiteral("一中");
    QString njmc = QStringLiteral("一年级");
    QString bjmc = QStringLiteral("一班");
    QString xqmc = QStringLiteral("2024春");
    QString xsbh = QStringLiteral("1001");
    QString xsxm = QStringLiteral("张三");
    QVariant zyhhje = 300.0;
    double zwsfje = 300;
    bool sfxz = false;
    QString djlx = QStringLiteral("批量收费");
};

inline void addDoc(const TestDatabases &db, const Doc &d)
{
    sql::exec(db.main(),
              "insert into s_sfhzb (djh, drq, xqmc, xxmc, njmc, bjmc, xsbh, xsxm, lxdh, zdj, zyhje, zyhhje, zysfje, "
              "zwsfje, skr, kpr, bzsm, sfxz, djlx) values (:djh, :drq, :xqmc, :xxmc, :njmc, :bjmc, :xsbh, :xsxm, '', "
              ":zdj, 0, :zyhhje, 0, :zwsfje, '', 'admin', '', :sfxz, :djlx)",
              {{":djh", d.djh},
               {":drq", d.drq},
               {":xqmc", d.xqmc},
               {":xxmc", d.xxmc},
               {":njmc", d.njmc},
               {":bjmc", d.bjmc},
               {":xsbh", d.xsbh},
               {":xsxm", d.xsxm},
               {":zdj", d.zyhhje.isNull() ? 0.0 : d.zyhhje},
               {":zyhhje", d.zyhhje.isNull() ? QVariant(QMetaType(QMetaType::Double)) : d.zyhhje},
               {":zwsfje", d.zwsfje},
               {":sfxz", d.sfxz},
               {":djlx", d.djlx}});
}

// A line of a document; returns its iid.
inline qint64 addLine(const TestDatabases &db, const QString &djh, const QString &xmmc, double dj, double yhje,
                      double yhhje, double ysfje, bool sfxz = false, const QString &bjmc = QStringLiteral("一班"))
{
    sql::exec(db.main(),
              "insert into s_sfmxb (djh, drq, xqmc, xxmc, njmc, bjmc, xsbh, xsxm, lxdh, xmmc, dj, yhje, yhhje, ysfje, "
              "wsfje, skr, kpr, bzsm, sfxz) values (:djh, :drq, '2024春', '一中', '一年级', :bjmc, '1001', '张三', '', "
              ":xmmc, :dj, :yhje, :yhhje, :ysfje, :wsfje, '', 'admin', :bzsm, :sfxz)",
              {{":djh", djh},
               {":drq", QDate(2024, 3, 10)},
               {":bjmc", bjmc},
               {":xmmc", xmmc},
               {":dj", dj},
               {":yhje", yhje},
               {":yhhje", yhhje},
               {":ysfje", ysfje},
               {":wsfje", yhhje - ysfje},
               {":bzsm", xmmc + QStringLiteral("备注")},
               {":sfxz", sfxz}});
    return sql::scalar(db.main(), "select max(iid) from s_sfmxb").toLongLong();
}

inline QVariant header(const TestDatabases &db, const QString &djh, const QString &column)
{
    // column comes from the test, never from input
    return sql::scalar(db.main(), QStringLiteral("select %1 from s_sfhzb where djh=:djh").arg(column), {{":djh", djh}});
}

inline QVariant line(const TestDatabases &db, qint64 iid, const QString &column)
{
    return sql::scalar(db.main(), QStringLiteral("select %1 from s_sfmxb where iid=:iid").arg(column), {{":iid", iid}});
}

// A line as desk's line list shows it now (nothing when it is gone).
inline feedocs::ShownLine shownNow(Tdbhouse &desk, const QString &djh, qint64 iid)
{
    feedocs::openLines(desk, djh);
    for (int row = 0; row < desk.qyskcx->count(); ++row) {
        if (desk.qyskcx->value(row, QStringLiteral("iid")).toLongLong() == iid)
            return feedocs::shownLine(*desk.qyskcx, row);
    }
    return {};
}

// Where the desk would wait for another desk's lock, it gives up soon, with an error and
// nothing written, so that a test can let it try inside the other desk's transaction.
inline bool giveUpOnLocks(Tdbhouse &desk)
{
    QSqlQuery q(desk.main());
    return q.exec(desk.dialect().engine() == Dialect::Engine::PostgreSQL ? QStringLiteral("set lock_timeout = 200")
                                                                         : QStringLiteral("pragma busy_timeout = 200"));
}

// Runs action once, the first time a line change, repayment or reversal reaches its commit;
// the actions it runs itself do not call it again.
class BeforeCommit {
public:
    explicit BeforeCommit(std::function<void()> action)
    {
        feedocs::setBeforeCommitHook([this, action] {
            if (m_inside || m_runs > 0)
                return;
            m_inside = true;
            ++m_runs;
            action();
            m_inside = false;
        });
    }
    ~BeforeCommit() { feedocs::setBeforeCommitHook({}); }
    int runs() const { return m_runs; }

private:
    bool m_inside = false;
    int m_runs = 0;
};

// What two desks' actions came to when act(held) ran on one and act(inside) ran at its commit,
// while it still held the document's lock.
struct HeldOpen {
    QString held;
    QString inside;
    int runs = 0;
};
template <class Act>
HeldOpen holdOpen(const Act &act, const QString &held, const QString &inside)
{
    HeldOpen result;
    BeforeCommit hook([&] { result.inside = act(inside); });
    result.held = act(held);
    result.runs = hook.runs();
    return result;
}

} // namespace feefixture
