#pragma once

#include "platform/text/usererror.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <functional>

class Dataset;
class QSqlDatabase;
class Tdbhouse;

// What the fee-document screen does to the data: the lookup lists, the search over the
// document headers (qyskhz) and the lines of one document (qyskcx), the selection ticks,
// payments, line corrections and document deletion, each on the data module given.
namespace feedocs {

// A change refused before anything was written because what the screen showed is no longer
// stored; message() is what the operator is shown, field() the field to go back to.
class Refused : public InputRefused {
public:
    using InputRefused::InputRefused;
};

// The only document kind the screen lists.
QString batchKind();
// The first entry of every filter list; it means no condition.
QString anyEntry();

// The entries of one lookup list of s_fzb ("学校名称", "年级名称", ...), in pinyin order.
QStringList lookupList(Tdbhouse &data, const QString &listName);

// Which rows of the two lists have a tick box.
enum class Ticks { DocumentsAndLines, Lines };
// Tick boxes, editable columns and posters of qyskhz and qyskcx (the screen sets their columns).
void prepareLists(Tdbhouse &data, Ticks ticks = Ticks::DocumentsAndLines);

// Stores the pending row of a document list (qyskhz): only the columns the operator
// changed, so that what another desk stored meanwhile in the others stays. Amounts, dates
// and the payee are checked first: an amount of money has at most two decimals, stays
// below fieldvalue::MoneyLimit and is not negative (Refused naming the column, nothing
// written). Typed columns are written under the document's lock and only while each still
// holds what the row showed: otherwise Refused (documentChangedMessage(), or
// documentGoneMessage() when the row is no longer that document), nothing written. The
// tick is written as it is.
void postHeader(Tdbhouse &data, Dataset &list, int row);
QString documentGoneMessage();
QString documentChangedMessage();

// Inside a write transaction: takes the lock of a document's header row, which every
// change of the document's lines or totals takes first. False when no header has that
// number.
bool lockDocument(Tdbhouse &data, const QString &djh);

// The sums of a document's stored lines; count is the number of lines.
struct LineSums {
    int count = 0;
    double dj = 0;
    double yhje = 0;
    double yhhje = 0;
    double ysfje = 0;
    double wsfje = 0;
};
LineSums lineSums(const QSqlDatabase &db, const QString &djh);

enum class PayState { All, Paid, Unpaid };

struct Search {
    QString from;   // first registration date, "YYYY-MM-DD"; required
    QString to;     // last registration date; empty: no upper end
    QString school; // school, grade, class, term: anyEntry() filters nothing
    QString grade;
    QString className;
    QString term;
    QString student; // start of the student number or name; empty: any
    PayState state = PayState::All;
};

struct Totals {
    double zdj = 0;
    double zyhje = 0;
    double zyhhje = 0;
    double zysfje = 0;
    double zwsfje = 0;
};

// The document kinds a search lists: the batch kind only (批量收费管理), or every kind
// (欠款补交管理).
enum class Kinds { Batch, All };

// Opens qyskhz on the documents found, ordered by number, and returns their sums. Throws
// fieldvalue::InputError for a date that does not convert (before anything runs), sql::Error.
Totals openDocuments(Tdbhouse &data, const Search &search, Kinds kinds);

// Clears the header ticks of the date range and lookups, opens qyskhz on the batch documents
// found and qyskcx on the lines of its first one, and returns the sums of the documents.
// Throws fieldvalue::InputError for a date that does not convert (before anything runs),
// sql::Error.
Totals search(Tdbhouse &data, const Search &search);

// Opens qyskcx on the lines of one document, in line order.
void openLines(Tdbhouse &data, const QString &djh);

// A click on the current header row: ticks every line of the document and shows them.
void documentClicked(Tdbhouse &data);

// Ticks or unticks every listed document and all its lines, in one transaction, then
// reopens qyskhz on its first row.
void selectAll(Tdbhouse &data, bool selected);

// The operator names the payee list offers, in pinyin order.
QStringList payees(Tdbhouse &data);

struct Payment {
    QString payee;
    QString date; // "YYYY-MM-DD"
};

// Called once per listed document, before it is paid: step counts from 1 to total.
using Progress = std::function<void(int step, int total)>;

// Pays every listed document in full, header and lines, in one transaction, each document
// locked (by its iid) before it is read. Amounts come from the rows as stored; the header then
// holds the sums of its stored lines. A document no longer listed as it is stored (another
// desk deleted it, or changed its amount after discount, received or outstanding since the
// list was read) refuses the whole payment: Refused (paymentChangedMessage()), rolled back.
// Throws fieldvalue::InputError for the date or payee before anything is written, sql::Error
// (rolled back).
void payAll(Tdbhouse &data, const Payment &payment, const Progress &progress);

// Pays the ticked lines of every listed document that is ticked (as stored), in one
// transaction: the header's received and outstanding amounts are the sums of all its
// stored lines, those paid before included. Refused as payAll when a document to be paid
// (ticked as stored, or, when it is gone, as listed) no longer holds what the list showed.
void payTicked(Tdbhouse &data, const Payment &payment, const Progress &progress);
QString paymentChangedMessage(const QString &djh);

// The fee items of a class (s_bjsfxmb), in pinyin order of their names.
QStringList classItems(Tdbhouse &data, const QString &xxmc, const QString &njmc, const QString &bjmc);

// A line as the line list showed it when its dialog was filled (stored values).
struct ShownLine {
    QVariant xmmc, dj, yhje, yhhje, ysfje, wsfje, sfrq, bzsm, bjmc;
};
// The line of a row of a line list (qyskcx).
ShownLine shownLine(const Dataset &lines, int row);

// One line as the line dialog holds it (texts of its fields).
struct LineChange {
    QString xmmc;
    QString dj;
    QString yhje;
    QString yhhje;
    QString ysfje;
    QString wsfje;
    QString sfrq; // empty: no payment date
    QString bzsm;
    bool withClass = false; // also writes bjmc into the line, and bjmc and sfrq into the header
    QString bjmc;
    ShownLine shown; // the line as the dialog was filled from it
};

// Checks the texts of a line change as saveLine reads them; throws fieldvalue::InputError
// for a text that does not convert, Refused for an amount that breaks the money rules, both
// naming the LineChange member (dj, yhje, yhhje, ysfje, wsfje, sfrq; an amount after discount
// below 0 names yhje, an outstanding amount below 0 ysfje, which they come from). The amounts
// typed (price, discount, received) are amounts of money (two decimals, below
// fieldvalue::MoneyLimit); the computed ones stay below the limit; none is negative. An
// amount that is still the one shown passes as stored, more decimals and all.
void checkLine(const LineChange &change);

// Writes one line and recomputes its document's five amounts from its stored lines, in
// one transaction with the document locked. The line is written only while it still holds
// what change.shown says, checked under the lock. Throws as checkLine (before anything is
// written); Refused when the line is no longer one of the document's (lineGoneMessage())
// or no longer holds what was shown (lineChangedMessage()), rolled back; sql::Error
// (rolled back).
void saveLine(Tdbhouse &data, qint64 iid, const QString &djh, const LineChange &change);

// Deletes one line and recomputes its document's amounts, in one transaction with the
// document locked; refused as saveLine when the line is gone or no longer holds what the
// list showed (lineChangedMessage(true)).
void deleteLine(Tdbhouse &data, qint64 iid, const QString &djh, const ShownLine &shown);
QString lineGoneMessage();
QString lineChangedMessage(bool deleting = false);

// Test seam: runs inside the transaction of a line change or deletion, a typed document
// row, a payment, a deletion of documents, a print, a repayment or a reversal, after its
// writes and before its commit, so that a test can let another desk try meanwhile. Empty:
// nothing.
void setBeforeCommitHook(std::function<void()> hook);
void beforeCommit();

// Deletes every listed document that is ticked (as stored) with its lines, in one
// transaction, each locked by its iid. A ticked document whose amount after discount,
// received or outstanding changed since the list was read refuses the whole deletion:
// Refused (deletionChangedMessage()), rolled back. Returns the number of documents deleted.
int deleteTicked(Tdbhouse &data);
QString deletionChangedMessage(const QString &djh);

// Reopens qyskhz with its last search, on document djh (the first whose number begins with
// it, case ignored, when none matches exactly), and qyskcx on its lines.
void showDocumentAgain(Tdbhouse &data, const QString &djh);

} // namespace feedocs
