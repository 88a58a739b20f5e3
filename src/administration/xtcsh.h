#pragma once

#include "screens/screen.h"

#include "ui_xtcsh.h"

#include <QSqlDatabase>
#include <QStringList>

// The business tables that the initialisation empties, in the order it empties them.
QStringList initialisedTables();

// Empties those tables of the main database in one transaction. Throws sql::Error with the
// database's message, and then nothing has been emptied.
void EmptyBusinessTables(const QSqlDatabase &db);

// System initialisation: empties the business tables after one confirmation.
class TFormxtcsh : public Screen, public Ui::TFormxtcsh {
    Q_OBJECT
public:
    // Components (from xtcsh.ui):
    //   warningFrame   the frame of the warning
    //   Image1         the warning picture
    //   Label1         注意：
    //   Label2         系统如果被初始化，则原有的
    //   Label3         数据将被清空，且不可恢复！
    //   spSkinButton1  初始化
    //   spSkinButton2  返回
    explicit TFormxtcsh(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void spSkinButton1Click();
    void spSkinButton2Click();
};
