#pragma once

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

// The log a desk driver writes: one line per operation, fields split by '|':
// kind|outcome|tag|key|card|amount|reason
// kind: recharge, rdelete, sheet, resave, sdelete, repay, reverse; outcome: done, refused
// (the program said no, nothing stored), failed (the database refused, nothing stored).
// tag: the operation's own mark, stored with what it writes (remark, summary); for
// rdelete and reverse the tag of what they removed. key: sheet number or repayment number.
namespace desklog {

struct Entry {
    QString kind;
    QString outcome;
    QString tag;
    QString key;
    QString card;
    double amount = 0;
    QString reason;
    int desk = 0;
};

inline QString line(const Entry &e)
{
    QString reason = e.reason;
    reason.replace(QLatin1Char('|'), QLatin1Char('/')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringList{e.kind, e.outcome, e.tag, e.key, e.card, QString::number(e.amount, 'g', 17), reason}.join(
        QLatin1Char('|'));
}

inline QList<Entry> read(const QString &path, int desk)
{
    QList<Entry> entries;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList p = in.readLine().split(QLatin1Char('|'));
        if (p.size() < 7)
            continue;
        entries.append({p[0], p[1], p[2], p[3], p[4], p[5].toDouble(), p[6], desk});
    }
    return entries;
}

} // namespace desklog
