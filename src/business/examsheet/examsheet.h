#pragma once

#include <QSqlDatabase>

#include <QString>

#include <functional>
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
    // The stored sheet an edit replaces: the iid of its header as read when the form
    // loaded it. 0 leaves it open: then the sheet stored under `number` is replaced.
    qint64 storedIid = 0;
};

// The field a message is about, so the form can put the cursor there; Lines: a cell of
// the line grid (SaveResult::lineIid, lineField).
enum class Field { None, Date, CardNo, Serial, Total, Balance, Deduction, BalanceAfter, Cash, Change, Lines };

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
        Refused, // the data does not allow it (card, holder, balance, the edited sheet
                 // gone or replaced, a refund reaching no card); nothing written
        Failed   // the database refused; rolled back, nothing written
    };
    Status status = Status::Failed;
    QString message;           // Invalid, Refused: the sheet's own message; Failed: the database's
    Field focus = Field::None; // Invalid, Refused: the field the message is about
    qint64 lineIid = 0;        // focus Lines: the scratch line (its iid in the local t_xhmxb)
    QString lineField;         // focus Lines: its field, "sl", "dj" or "je"
    QString number;            // Saved: the number the sheet is stored under
    QString renumberedFrom;    // Saved: the number another desk took meanwhile, when it did
    bool replaced = false;     // Saved: a stored version was given back and replaced
    int lines = 0;             // Saved: lines stored
};

// Saves the sheet with the counted scratch lines of the local file (those with a quantity
// other than 0, in iid order) to the main database in one transaction: for a stored sheet
// opened for editing (editing) the stored version is locked, its deduction goes back to
// its card and the version is deleted; then lines, header and the charge of the card. A
// new sheet whose number is stored meanwhile takes the next free number (renumberedFrom);
// one that meets the number's unique key at its insert (another desk stored a sheet under
// it after the look) tries again, whatever became of that other sheet since.
// Every field is checked before the first write: money fields are numbers; the typed ones
// (deduction, cash, and the quantity, price and amount of each counted line) are below
// 1,000,000,000 and not negative, deduction and cash with at most two decimals; the total
// is below 1,000,000,000 and not negative; deduction and cash cover the total. The card's
// balance and the balance after are taken as shown, whatever their size. Refused, with
// nothing written: an edited sheet that is no longer stored or was replaced since it was
// opened (storedIid), a stored deduction that reaches no card, a card whose serial and
// holder are not those on the sheet, a deduction above the card's balance as stored at the
// save, and a card not in state "正常" - except the edit of a sheet already charged to that
// card that takes no more from it than the stored sheet did. After the commit the
// uncounted scratch lines are removed.
SaveResult save(Tdbhouse &data, const Sheet &sheet, bool editing);

// The header iid of the sheet stored under number, or 0 when none is.
qint64 storedIid(Tdbhouse &data, const QString &number);

// Test seam: called inside save's transaction once the stored sheet and the cards are read
// and locked, before the first write, so a test can let another desk act exactly there.
// An empty function switches it off.
void setBeforeWriteHook(std::function<void()> hook);

// Adds count blank scratch lines of sheet djh to the local t_xhmxb, inside the caller's
// transaction. Throws sql::Error.
void insertBlankLines(const QSqlDatabase &local, const QString &djh, int count);

} // namespace examsheet
