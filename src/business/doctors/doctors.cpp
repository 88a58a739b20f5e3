/*
 * Reads and writes the doctor table jf_ygb. Adding and importing first delete every row of the
 * same name, so the new row replaces them. Modifying and deleting go through one guarded where
 * clause: they touch row iid only while its name, contact and remark still equal what the list
 * showed. If another desk changed or removed the row in between, the statement affects no row and
 * the operator gets a refusal instead of an overwrite.
 */
#include "doctors.h"

#include "data/dbhouse.h"
#include "platform/db/sql.h"

#include <QStringList>

namespace doctors {

namespace {

// Matches the name exactly, so every row with that name goes, whatever its contact.
void removeByName(const QSqlDatabase &db, const QString &name)
{
    sql::exec(db, QStringLiteral("delete from jf_ygb where ygxm= :ygxm "), {{":ygxm", name}});
}

} // namespace

void query(Tdbhouse &data, const QString &name, const QString &phone)
{
    const QString like = data.dialect().like();
    // Both the name and the mnemonic are searched with the same pattern. The trailing % makes it a
    // prefix match on either column.
    QStringList lines{QStringLiteral("select * from jf_ygb where  (ygxm %1 :ygxm escape '\\'"
                                     " or pyzjh %1 :pyzjh escape '\\' )")
                          .arg(like)};
    const QString pattern = data.dialect().typedPattern(name);
    QVariantMap params{{QStringLiteral(":ygxm"), pattern + QLatin1Char('%')},
                       {QStringLiteral(":pyzjh"), pattern + QLatin1Char('%')}};
    // The phone narrows the search only when given, and then only by exact equality.
    if (!phone.isEmpty()) {
        lines << QStringLiteral(" and lxdh= :lxdh ");
        params.insert(QStringLiteral(":lxdh"), phone);
    }
    lines << QStringLiteral(" order by iid ");
    data.qygcx->open(data.main(), lines.join(QLatin1Char('\n')), params);
}

QString addDoctor(const QSqlDatabase &db, const QString &name, const QString &contact, const QString &remark)
{
    // An empty name is refused before the transaction starts, so nothing is deleted or written.
    if (name.isEmpty())
        return NameRequired;
    // The delete and the insert commit together, so a failed insert leaves the old rows of that
    // name in place.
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

namespace {

// The row's shown values, compared in the statement that writes it (an empty text shown
// stands for a stored empty text or NULL).
const QString stillShown = QStringLiteral(" where iid= :iid and coalesce(ygxm,'')= :o1 and coalesce(lxdh,'')= :o2 "
                                          "and coalesce(bzsm,'')= :o3 ");

QVariantMap shownParams(const QVariant &iid, const Doctor &shown)
{
    return {{":iid", iid},
            {":o1", sql::text(shown.name)},
            {":o2", sql::text(shown.contact)},
            {":o3", sql::text(shown.remark)}};
}

} // namespace

void modifyDoctor(const QSqlDatabase &db, const QVariant &iid, const Doctor &shown, const Doctor &typed)
{
    QVariantMap params = shownParams(iid, shown);
    params.insert(":ygxm", sql::text(typed.name));
    params.insert(":lxdh", sql::text(typed.contact));
    params.insert(":bzsm", sql::text(typed.remark));
    // The update has to hit exactly row iid in its shown state. No match means the row is gone or
    // its values differ, so nothing was written and the refusal is thrown.
    if (sql::exec(db, QStringLiteral("update jf_ygb set ygxm= :ygxm,lxdh= :lxdh,bzsm= :bzsm") + stillShown, params)
            .numRowsAffected()
        != 1)
        throw InputRefused(
            QStringLiteral("医生“%1”已被其他收费台修改或删除，本次修改没有保存！请重新查询后再修改。").arg(shown.name));
}

void deleteDoctor(const QSqlDatabase &db, const QVariant &iid, const Doctor &shown)
{
    if (sql::exec(db, QStringLiteral("delete from jf_ygb") + stillShown, shownParams(iid, shown)).numRowsAffected()
        != 1)
        throw InputRefused(
            QStringLiteral("医生“%1”已被其他收费台修改或删除，没有删除！请重新查询后再操作。").arg(shown.name));
}

void deleteAllDoctors(const QSqlDatabase &db)
{
    // No where clause: every doctor row is removed.
    sql::exec(db, QStringLiteral("delete from jf_ygb "));
}

void importDoctorRow(const QSqlDatabase &db, const workbookimport::Row &row)
{
    const QString name = row.cell(0);
    // Replaces the rows of that name one workbook row at a time.
    removeByName(db, name);
    sql::exec(db, QStringLiteral("insert into jf_ygb(ygxm,lxdh,bzsm) values(:ygxm,:lxdh,:bzsm)"),
              {{":ygxm", name}, {":lxdh", sql::text(row.cell(1))}, {":bzsm", sql::text(row.cell(2))}});
}

} // namespace doctors
