#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace Ui {
class TFormxtcsh;
}

// The business tables that the initialisation empties, in the order it empties them.
QStringList initialisedTables();

// Empties those tables of the main database in one transaction. Throws sql::Error with the
// database's message, and then nothing has been emptied.
void EmptyBusinessTables(const QSqlDatabase &db);

// System initialisation: empties the business tables after one confirmation.
class TFormxtcsh : public QWidget {
    Q_OBJECT
public:
    explicit TFormxtcsh(QWidget *parent = nullptr);
    ~TFormxtcsh() override;

public slots:
    void spSkinButton1Click();
    void spSkinButton2Click();

private:
    std::unique_ptr<Ui::TFormxtcsh> ui;
};
