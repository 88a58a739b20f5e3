#pragma once

#include <QString>
#include <QVariantMap>

class Dataset;
class Dialect;
class Tdbhouse;

// The card and item searches of the pickers, into the data module's lookup query qdcty,
// which the pickers show. Case-insensitive; sql::Error on failure.
namespace lookups {

// Every exam item and package of the price list, by name.
void openAllItems(Tdbhouse &data);
// Items and packages whose name or mnemonic contains text, by name.
void searchItems(Tdbhouse &data, const QString &text);
// Cards in state "正常" whose number or serial starts with text or whose holder or phone
// contains it, by number.
void searchCards(Tdbhouse &data, const QString &text);

// A search's statement and the values it binds.
struct Statement {
    QString text;
    QVariantMap params;
};
// The statements the searches above run on an engine.
Statement itemSearch(const Dialect &dialect, const QString &text);
Statement cardSearch(const Dialect &dialect, const QString &text);

// A card as a picker hands it back.
struct Card {
    qint64 iid = 0; // the card's own key: the card looked up, whatever number it carries later
    QString tjkh;   // 体检卡号
    QString kbh;    // 卡编号
    QString xm;     // 姓名
    QString xb;     // 性别
    QString nl;     // 年龄
    QString lxdh;   // 联系电话
    QString dwmc;   // 单位名称
    double ye = 0;  // 卡中余额
};
// An exam item or package as a picker hands it back.
struct Item {
    QString tjmc;  // 项目名称
    double je = 0; // 单价
};

// The card or item in row of a list opened by the searches above.
Card cardAt(const Dataset &cards, int row);
Item itemAt(const Dataset &items, int row);

} // namespace lookups
