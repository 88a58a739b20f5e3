#pragma once

#include <QSqlDatabase>

#include <QString>

#include <optional>

class Tdbhouse;

// What the exam sheet does to the data, apart from its window: the money fields, the
// check of a sheet and its save with the card deduction.
namespace examsheet {

// The header of a sheet as its fields hold it: texts as typed or shown.
struct Sheet {
    QString date;         // "日期"
    QString number;       // "自动检体单号"
    QString cardNo;       // "体检卡号"
    QString serial;       // "卡编号"
    QString name;         // "姓名"
    QString sex;          // "性别"
    QString age;          // "年龄"
    QString phone;        // "联系电话"
    QString unit;         // "单位名称"
    QString doctor;       // "医师"
    QString remark;       // "备注说明"
    QString total;        // "合计金额"
    QString balance;      // "卡中金额"
    QString deduction;    // "卡中扣费"
    QString balanceAfter; // "卡中余额"
    QString cash;         // "现金金额"
    QString change;       // "找零金额"
};

// The field a message is about, so the form can put the cursor there.
enum class Field { None, Date, CardNo, Serial, Total, Balance, Deduction, BalanceAfter, Cash, Change };

struct Problem {
    QString message;
    Field focus = Field::None;
};

// The first empty required field, in the order the sheet asks for them.
std::optional<Problem> missingField(const Sheet &sheet);

// The money chain, computed in extended precision and written as money texts. Empty
// operands count as 0; an operand that is not a number gives nothing.
std::optional<QString> balanceAfter(const QString &balance, const QString &deduction);
std::optional<QString> change(const QString &deduction, const QString &cash, const QString &total);

struct SaveResult {
    enum class Status {
        Saved,   // header, lines and card charge committed
        Invalid, // a field is missing or does not convert; nothing written
        Refused, // no card in state "正常" with that number; nothing written
        Failed   // the database refused; rolled back, nothing written
    };
    Status status = Status::Failed;
    QString message; // Invalid, Refused: the sheet's own message; Failed: the database's
    Field focus = Field::None;
    QString number;         // Saved: the number the sheet is stored under
    QString renumberedFrom; // Saved: the number another desk took meanwhile, when it did
    bool replaced = false;  // Saved: a stored version was given back and replaced
    int lines = 0;          // Saved: lines stored
};

// Saves the sheet with the counted scratch lines of the local file (those with a quantity
// other than 0, in iid order) to the main database in one transaction: for a stored sheet
// opened for editing (editing) the stored version's deduction goes back to its card and
// the version is deleted; then lines, header and the charge of the card. A new sheet whose
// number is stored meanwhile takes the next free number. Every field is checked before the
// first write. After the commit the uncounted scratch lines are removed.
SaveResult save(Tdbhouse &data, const Sheet &sheet, bool editing);

// Adds count blank scratch lines of sheet djh to the local t_xhmxb, inside the caller's
// transaction. Throws sql::Error.
void insertBlankLines(const QSqlDatabase &local, const QString &djh, int count);

} // namespace examsheet
