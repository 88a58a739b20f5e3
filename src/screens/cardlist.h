#pragma once

#include "screens/screen.h"

#include <QStringList>


class Dataset;
class QDialog;
class ListGrid;

// Helpers the card screens share.

// Shows a shared dataset of cards or stock rows in a list grid: the given fields, in
// order, each with its title and a width that fits its values.
void showCardList(ListGrid *grid, Dataset *dataset, const QStringList &fields);

// The card screens' edit dialogs: no default button and no title-bar buttons.
void setUpCardDialog(QDialog *dialog);

// A list screen of the card screens: an MDI child that frees itself when closed, runs
// FormShow when it is shown and closes its shared list dataset when it is closed.
class CardListScreen : public QWidget {
    Q_OBJECT
public:
    CardListScreen(Dataset *list, QWidget *parent);

public slots:
    virtual void FormShow() = 0;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Dataset *m_list;
};
