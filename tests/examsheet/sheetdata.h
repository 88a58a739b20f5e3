/*
 * Inserts fixture rows straight into t_fkb, t_jcxmb, jf_ygb and the scratch table t_xhmxb with
 * sql::exec, and reads back the three amounts of one t_fkb row. It also runs examsheet::save so
 * that a saved result, a refusal or a database error all come back as one Outcome value for tests
 * to compare.
 */
#pragma once

#include "business/examsheet/examsheet.h"
#include "platform/db/sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// Rows for the exam-sheet tests: cards, price-list items, doctors and scratch lines.
namespace sheetdata {

struct Card {
    // Amounts default to 0 and lb to 正常. xb, nl and dwmc take fixed defaults that a test can
    // overwrite before calling addCard.
    Card(const QString &number, const QString &serial, const QString &holder, double recharged = 0, double charged = 0,
         const QString &state = QStringLiteral("正常"), const QString &phone = QString())
        : tjkh(number)
        , kbh(serial)
        , xm(holder)
        , zczje(recharged)
        , zxhje(charged)
        , lb(state)
        , lxdh(phone)
    {}
    QString tjkh;
    QString kbh;
    QString xm;
    double zczje;
    double zxhje;
    QString lb;
    QString lxdh;
    QString xb = QStringLiteral("男");
    QString nl = QStringLiteral("30");
    QString dwmc = QStringLiteral("第一中学");
};

inline void addCard(const QSqlDatabase &main, const Card &c)
{
    // ye is stored as zczje minus zxhje, so a card with 100 recharged and 30 charged gets 70.
    sql::exec(main,
              "insert into t_fkb (tjkh, kbh, xm, lxdh, xb, nl, dwmc, lb, zczje, zxhje, ye)"
              " values (:tjkh, :kbh, :xm, :lxdh, :xb, :nl, :dwmc, :lb, :zczje, :zxhje, :ye)",
              {{":tjkh", c.tjkh},
               {":kbh", c.kbh},
               {":xm", c.xm},
               {":lxdh", sql::text(c.lxdh)},
               {":xb", c.xb},
               {":nl", c.nl},
               {":dwmc", c.dwmc},
               {":lb", c.lb},
               {":zczje", c.zczje},
               {":zxhje", c.zxhje},
               {":ye", c.zczje - c.zxhje}});
}

struct Totals {
    double zczje = 0, zxhje = 0, ye = 0;
    // This is an exact double comparison, so the expected totals must be the same sums the code
    // computes.
    bool operator==(const Totals &o) const { return zczje == o.zczje && zxhje == o.zxhje && ye == o.ye; }
};

inline Totals totals(const QSqlDatabase &main, const QString &tjkh)
{
    QSqlQuery q = sql::exec(main, "select zczje, zxhje, ye from t_fkb where tjkh=:k", {{":k", tjkh}});
    Totals t;
    // A tjkh with no card leaves all three amounts at 0.
    if (q.next())
        t = {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()};
    return t;
}

inline void addItem(const QSqlDatabase &main, const QString &name, const QString &mnemonic, double price,
                    const QString &kind = QStringLiteral("非套餐"))
{
    sql::exec(main, "insert into t_jcxmb (tjmc, pyzjh, je, lb, bzsm) values (:n, :p, :j, :l, '')",
              {{":n", name}, {":p", mnemonic}, {":j", price}, {":l", kind}});
}

inline void addDoctor(const QSqlDatabase &main, const QString &name)
{
    // Only ygxm is given; the other columns keep the table's defaults.
    sql::exec(main, "insert into jf_ygb (ygxm) values (:n)", {{":n", name}});
}

struct Line {
    QString xmmc;
    // These are QVariant so that a line can carry a NULL sl or dj.
    QVariant sl;
    QVariant dj;
};

// Replaces the scratch table with these lines (je = sl x dj, as a post makes it) and
// blank rows up to 50 lines.
inline void fillScratch(const QSqlDatabase &local, const QString &djh, const QList<Line> &lines)
{
    // The delete, the inserts and the padding commit together at the end.
    sql::Transaction transaction(local);
    sql::exec(local, "delete from t_xhmxb");
    for (const Line &l : lines) {
        // je stays NULL only when both sl and dj are NULL; for example, sl 2 and dj 15 give 30.
        const QVariant je = l.sl.isNull() && l.dj.isNull() ? QVariant()
                                                           : QVariant(sql::toDouble(l.sl) * sql::toDouble(l.dj));
        sql::exec(local,
                  "insert into t_xhmxb (djh, tjkh, kbh, xm, lxdh, xmmc, sl, dj, je)"
                  " values (:d, '', '', '', '', :x, :s, :p, :j)",
                  {{":d", djh}, {":x", l.xmmc}, {":s", l.sl}, {":p", l.dj}, {":j", je}});
    }
    // Padding stops at 50 rows in all, so 50 or more lines add no blank rows.
    for (qsizetype i = lines.size(); i < 50; ++i)
        sql::exec(local, "insert into t_xhmxb (djh, tjkh, kbh, xm, lxdh, xmmc) values (:d, '', '', '', '', '')",
                  {{":d", djh}});
    transaction.commit();
}

// What a save came to: stored (the SaveResult), refused with its field, or failed in the
// database.
struct Outcome : examsheet::SaveResult {
    enum Status { Saved, Refused, Failed };
    // Failed is the default, so the sql::Error branch only needs to fill message.
    Status status = Failed;
    QString message;
    QString focus;
    // lineIid and lineField stay 0 and empty unless a refusal sets them.
    qint64 lineIid = 0;
    QString lineField;
};

inline Outcome trySave(Tdbhouse &data, const examsheet::Sheet &sheet, bool editing)
{
    Outcome o;
    try {
        // This writes only the SaveResult part of o. Exceptions other than the two caught here
        // pass through to the caller.
        static_cast<examsheet::SaveResult &>(o) = examsheet::save(data, sheet, editing);
        o.status = Outcome::Saved;
    } catch (const examsheet::Refused &e) {
        o.status = Outcome::Refused;
        o.message = e.message();
        o.focus = e.field();
        o.lineIid = e.lineIid();
        o.lineField = e.lineField();
    } catch (const sql::Error &e) {
        o.message = e.message();
    }
    return o;
}

} // namespace sheetdata
