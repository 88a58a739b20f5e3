#include "doctors.h"

#include "data/dbhouse.h"
#include "platform/db/sql.h"

#include <QStringList>

namespace doctors {

namespace {

void removeByName(const QSqlDatabase &db, const QString &name)
{
    sql::exec(db, QStringLiteral("delete from jf_ygb where ygxm= :ygxm "), {{":ygxm", name}});
}

} // namespace

void query(Tdbhouse &data, const QString &name, const QString &phone)
{
    const QString like = data.dialect().like();
    QStringList lines{QStringLiteral("select * from jf_ygb where  (ygxm %1 :ygxm escape '\\'"
                                     " or pyzjh %1 :pyzjh escape '\\' )")
                          .arg(like)};
    const QString pattern = data.dialect().typedPattern(name);
    QVariantMap params{{QStringLiteral(":ygxm"), pattern + QLatin1Char('%')},
                       {QStringLiteral(":pyzjh"), pattern + QLatin1Char('%')}};
    if (!phone.isEmpty()) {
        lines << QStringLiteral(" and lxdh= :lxdh ");
        params.insert(QStringLiteral(":lxdh"), phone);
    }
    lines << QStringLiteral(" order by iid ");
    data.qygcx->open(data.main(), lines.join(QLatin1Char('\n')), params);
}

QString addDoctor(const QSqlDatabase &db, const QString &name, const QString &contact, const QString &remark)
{
    if (name.isEmpty())
        return NameRequired;
    sql::Transaction transaction(db);
    removeByName(db, name);
    sql::exec(db, QStringLiteral("insert into jf_ygb(ygxm,pyzjh,lxdh,bzsm) values(:ygxm,:pyzjh,:lxdh,:bzsm)"),
              {{":ygxm", name},
               {":pyzjh", sql::text(QString())},
               {":lxdh", sql::text(contact)},
               {":bzsm", sql::text(remark)}});
    transaction.commit();
    return {};
}

void modifyDoctor(const QSqlDatabase &db, const QVariant &iid, const QString &name, const QString &contact,
                  const QString &remark)
{
    sql::exec(db, QStringLiteral("update jf_ygb set ygxm= :ygxm,lxdh= :lxdh,bzsm= :bzsm where iid= :iid "),
              {{":ygxm", sql::text(name)}, {":lxdh", sql::text(contact)}, {":bzsm", sql::text(remark)}, {":iid", iid}});
}

void deleteDoctor(const QSqlDatabase &db, const QVariant &iid)
{
    sql::exec(db, QStringLiteral("delete from jf_ygb where iid= :iid "), {{":iid", iid}});
}

void deleteAllDoctors(const QSqlDatabase &db)
{
    sql::exec(db, QStringLiteral("delete from jf_ygb "));
}

void importDoctorRow(const QSqlDatabase &db, const workbookimport::Row &row)
{
    const QString name = row.cell(0);
    removeByName(db, name);
    sql::exec(db, QStringLiteral("insert into jf_ygb(ygxm,lxdh,bzsm) values(:ygxm,:lxdh,:bzsm)"),
              {{":ygxm", name}, {":lxdh", sql::text(row.cell(1))}, {":bzsm", sql::text(row.cell(2))}});
}

} // namespace doctors
