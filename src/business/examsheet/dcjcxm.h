#pragma once

#include "data/dbhouse.h"
#include "platform/grid/listgrid.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <memory>

namespace Ui {
class LookupPicker;
}

// Searches into the data module's lookup query qdcty, whose current row the pickers hand
// back. Case-insensitive; sql::Error on failure.
namespace lookups {

// Every exam item and package of the price list, by name.
void openAllItems(Tdbhouse &data);
// Items and packages whose name or mnemonic contains text, by name.
void searchItems(Tdbhouse &data, const QString &text);
// Cards in state "正常" whose number or serial starts with text or whose holder or phone
// contains it, by number.
void searchCards(Tdbhouse &data, const QString &text);

} // namespace lookups

// A modal picker over qdcty as the caller opened it. "确定" (or Enter and double-click in the
// grid) accepts; the choice is then the current row of qdcty. "查询" searches again into
// qdcty. The caller closes qdcty afterwards.
class LookupPicker : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Item, Card };

    LookupPicker(Kind kind, QWidget *owner, Tdbhouse *data);
    ~LookupPicker() override;

    QGroupBox *GroupBox1;
    QPushButton *BitBtn1; // 确定
    QPushButton *BitBtn2; // 返回
    QLabel *Label1;
    QLineEdit *Edit1;     // the search text
    QPushButton *BitBtn3; // 查询
    ListGrid *dbgrid1;    // over qdcty

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::LookupPicker> ui;
    Kind m_kind;
    Tdbhouse *m_data;
};

// "项目记录查询": exam items and packages of the price list.
class TFormdcjcxm : public LookupPicker {
    Q_OBJECT
public:
    explicit TFormdcjcxm(QWidget *owner = nullptr, Tdbhouse *data = dbhouse)
        : LookupPicker(Kind::Item, owner, data)
    {
    }
};

// "体检卡信息查询": cards in state "正常".
class TFormdcbkxx : public LookupPicker {
    Q_OBJECT
public:
    explicit TFormdcbkxx(QWidget *owner = nullptr, Tdbhouse *data = dbhouse)
        : LookupPicker(Kind::Card, owner, data)
    {
    }
};
