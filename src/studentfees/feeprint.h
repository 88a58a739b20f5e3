#pragma once

#include "platform/text/usererror.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

class Dataset;
class TGlobal;
class Tdbhouse;

// Printing fee documents as bills: the lines of each document are split into print groups
// of at most strdyhs lines (labels "<djh>_<n>" stored on s_sfmxb and s_sfhzb), and the
// printed documents are copied into the local print tables tb_khb (one row per bill) and
// tb_mxb (one row per line) that report/sdg.rmf reads.
namespace feeprint {

// Which lines of a document are labelled and printed.
enum class Lines {
    All,    // every line of every listed document
    Ticked, // the ticked lines; only ticked documents are printed
};

// A document of the list as the print sees it.
struct Document {
    QString djh;
    bool ticked = false;
};

// The documents of a header list (qyskhz) in list order, each number once.
QList<Document> listedDocuments(const Dataset &list);

// A setting or amount that stops the print before anything is written; message() is
// what the operator is shown. No field of the screen holds it.
class Refused : public InputRefused {
public:
    using InputRefused::InputRefused;
};

// Lines per bill from the setting strdyhs: a whole number (blanks around it ignored); 0 or
// less means one line a bill. Throws Refused for anything else.
int linesPerBill(const QString &strdyhs);

// The hidden labelling buttons: clears the labels of every listed document and labels its
// lines (all, or the ticked ones) in iid order, in one transaction on the main database
// that locks the documents before reading their lines.
// Returns the number of lines labelled. Throws Refused (nothing written) or sql::Error
// (rolled back).
int labelPrintGroups(Tdbhouse &data, const QStringList &documents, Lines which, const QString &strdyhs);

struct PrintTables {
    int bills = 0; // rows of tb_khb
    int lines = 0; // rows of tb_mxb
};

// The print: labels the listed documents as labelPrintGroups does, then empties tb_khb and
// tb_mxb and fills them in one transaction on the local file, documents in list order,
// bills in group order. The documents are locked before their lines are read, and stay
// locked until the labels are committed: the bills show the lines as stored then, and
// another desk labelling or changing the same documents meanwhile waits.
// Reopens qkh in the order written and closes qdd for the report to read afresh.
// The labels are committed only after the print tables: either both are stored or neither
// (when the main commit fails last, the print tables are emptied).
// Throws Refused (bad setting, or a total the capitals cannot spell; nothing written) or
// sql::Error (rolled back).
PrintTables fillPrintTables(Tdbhouse &data, const QList<Document> &documents, Lines which, const TGlobal &settings);

} // namespace feeprint
