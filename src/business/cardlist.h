#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class Dataset;
class QDialog;
class QTableView;

// Helpers the card screens share.

// Shows a shared dataset in a list view: the given fields with their titles, in order,
// read-only, whole rows, numbered, sorted locally on a title click.
void showCardList(QTableView *view, Dataset *dataset, const QList<QPair<QString, QString>> &columns);

// Whether a list screen may act on its dataset's current row (open and not empty).
bool hasRows(const Dataset *dataset);

// Runs a handler's database work; a database error is shown as an error box.
// Returns false when one was shown.
bool showDatabaseErrors(const std::function<void()> &work);

// Enter in a field of dialog must not click a button: no button is a default one.
void noDefaultButtons(QDialog *dialog);
