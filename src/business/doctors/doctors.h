#pragma once

#include "common/workbookimport.h"
#include "platform/text/usererror.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class Tdbhouse;

// The doctors of jf_ygb: what the doctor screens do to the data, apart from the windows.
namespace doctors {

inline const QString NameRequired = QStringLiteral("员工姓名不能为空！");

// Opens qygcx: doctors whose name or mnemonic begins with name and, when phone is not
// empty, whose contact is exactly phone; in the order they were stored.
void query(Tdbhouse &data, const QString &name, const QString &phone);

// A new doctor replacing every row of the same name, in one transaction. Returns the
// refusal to show (empty name), or an empty text when stored. Throws sql::Error.
QString addDoctor(const QSqlDatabase &db, const QString &name, const QString &contact, const QString &remark);
// A doctor's name, contact and remark as a list showed them (or as typed).
struct Doctor {
    QString name;
    QString contact;
    QString remark;
};

// Writes name, contact and remark of row iid as typed: the name may be another doctor's or
// empty (an empty name is stored as empty text). Only while row iid still holds what the
// list showed; throws InputRefused, writing nothing, when it does not or is gone.
void modifyDoctor(const QSqlDatabase &db, const QVariant &iid, const Doctor &shown, const Doctor &typed);
// Deletes row iid while it still holds what the list showed; throws InputRefused otherwise.
void deleteDoctor(const QSqlDatabase &db, const QVariant &iid, const Doctor &shown);
void deleteAllDoctors(const QSqlDatabase &db);

// Stores one row of a doctor workbook: column A the name, B the contact, C the remark;
// replaces the rows of that name.
void importDoctorRow(const QSqlDatabase &db, const workbookimport::Row &row);

} // namespace doctors
