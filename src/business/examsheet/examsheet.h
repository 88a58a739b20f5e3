#pragma once

#include "platform/text/usererror.h"

#include <QSqlDatabase>

#include <QString>
#include <QStringList>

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
    // The card the form looked up (its iid): charged only while it still carries cardNo,
    // serial and name. 0: the card carrying cardNo (the card an edited sheet was stored with).
    qint64 cardIid = 0;
};

// A sheet the checks or the data refuse, with nothing written. field() names what the
// message is about by the Sheet member ("date", "cardNo", "serial", "total", "balance",
// "deduction", "balanceAfter", "cash", "change"), or "lines" for a cell of the line grid:
// the scratch line lineIid() (its iid in the local t_xhmxb) and its field lineField(),
// "sl", "dj" or "je"; empty: none.
class Refused : public InputRefused {
public:
    explicit Refused(const QString &message, const QString &field = QString(), qint64 lineIid = 0,
                     const QString &lineField = QString())
        : InputRefused(message, field)
        , m_lineIid(lineIid)
        , m_lineField(lineField)
    {}
    qint64 lineIid() const { return m_lineIid; }
    QString lineField() const { return m_lineField; }

private:
    qint64 m_lineIid;
    QString m_lineField;
};

// The first empty required field, in the order the sheet asks for them, as its refusal.
std::optional<Refused> missingField(const Sheet &sheet);

// The money chain, computed in extended precision and written as money texts. Empty
// operands count as 0; an operand that is not a number gives nothing.
std::optional<QString> balanceAfter(const QString &balance, const QString &deduction);
std::optional<QString> change(const QString &deduction, const QString &cash, const QString &total);

// A stored sheet: header, lines and card charge committed.
struct SaveResult {
    QString number;         // the number the sheet is stored under
    QString renumberedFrom; // the number another desk took meanwhile, when it did
    bool replaced = false;  // a stored version was given back and replaced
    int lines = 0;          // lines stored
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
// card that takes no more from it than the stored sheet did. A card looked up by the form
// (cardIid) is charged only while it still carries the sheet's number, serial and holder;
// otherwise the card changed since the look-up and the save is refused. The cards are
// locked before the stored sheet, as every path locks them. After the commit the
// uncounted scratch lines are removed.
// Throws Refused (a field missing, not converting or out of range; or the data does not
// allow it: card, holder, balance, the edited sheet gone or replaced, a refund reaching no
// card) and sql::Error (the database refused; rolled back), with nothing written.
SaveResult save(Tdbhouse &data, const Sheet &sheet, bool editing);

// The header iid of the sheet stored under number, or 0 when none is.
qint64 storedIid(Tdbhouse &data, const QString &number);

// Test seam: called inside save's transaction once the stored sheet and the cards are read
// and locked, before the first write, so a test can let another desk act exactly there.
// An empty function switches it off.
void setBeforeWriteHook(std::function<void()> hook);
// Test seam: called inside save's transaction once the cards are locked, before the stored
// sheet of an edit is locked (cards are always locked before sheets).
void setCardsLockedHook(std::function<void()> hook);

// Adds count blank scratch lines of sheet djh to the local t_xhmxb, inside the caller's
// transaction. Throws sql::Error.
void insertBlankLines(const QSqlDatabase &local, const QString &djh, int count);

// Empties the local scratch lines and adds count blank ones of sheet djh, in one
// transaction. Throws sql::Error.
void resetScratchLines(Tdbhouse &data, const QString &djh, int count);

// Opens qxhmxbd on the scratch lines, in iid order. Throws sql::Error.
void openScratchLines(Tdbhouse &data);

// The doctors' names for the sheet's list, in pinyin order. Throws sql::Error.
QStringList doctorNames(const Tdbhouse &data);

} // namespace examsheet
