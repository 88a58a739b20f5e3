#pragma once

#include "feedocs.h"
#include "platform/grid/listgrid.h"

#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class Tdbhouse;

// The pieces the two fee-document screens (批量收费管理, 欠款补交管理) share: their list
// columns, the search fields above the lists and the totals below them.
namespace feescreen {

// The document list's columns (qyskhz), their widths left to the grid.
const QList<GridColumn> &documentColumns();
// The line list's columns (qyskcx), tick first.
const QList<GridColumn> &lineColumns();
// The columns with a title or width of changes put in: an empty title or a width of 0
// keeps the column's own.
QList<GridColumn> adjusted(QList<GridColumn> columns, const QList<GridColumn> &changes);

// A list the operator ticks or types into: editable, titles centred, its posts' errors
// left to the poster.
void makeEditable(ListGrid *grid);
// The document list's poster shows a refused or failed change in its own box (the list
// would not), then lets the list cancel the change. The list outlives the screen:
// the poster keeps nothing of it.
void reportHeaderRefusals(Tdbhouse &data);

// The search fields of a fee screen.
struct SearchFields {
    QLineEdit *from;
    QLineEdit *to;
    QComboBox *school;
    QComboBox *grade;
    QComboBox *className;
    QComboBox *term;
    QRadioButton *paid;   // already paid in full
    QRadioButton *unpaid; // neither: all
};
// Fills the four filter lists, each with "所有" first and on it.
void fillFilters(Tdbhouse &data, const SearchFields &fields);
// The search the fields hold (no student).
feedocs::Search search(const SearchFields &fields);

// The captions of the five totals, in the order of feedocs::Totals.
QStringList totalCaptions();
// Shows the five totals in the panels after their captions (panels 1, 3, 5, 7, 9).
void showTotals(const QList<QLabel *> &panels, const feedocs::Totals &totals);

} // namespace feescreen
