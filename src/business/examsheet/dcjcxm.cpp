#include "dcjcxm.h"

#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"
#include "screens/errors.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace lookups {

namespace {

bool hasTable(Tdbhouse &data, const QString &table)
{
    return sql::scalar(data.main(), QStringLiteral("select count(*) from sqlite_master where name= :name "),
                       {{QStringLiteral(":name"), table}})
               .toInt()
           > 0;
}

// Whether a search text can go through the SQLite trigram table `table`: at least three
// characters (shorter texts have no trigram) and no character that a LIKE pattern treats
// specially, on a database that has the table (one made before it runs the plain query).
bool trigramSearchable(Tdbhouse &data, const QString &table, const QString &text)
{
    if (data.dialect().engine() != Dialect::Engine::SQLite)
        return false;
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\') || c == QLatin1Char('['))
            return false;
    }
    if (text.toUcs4().size() < 3)
        return false;
    return hasTable(data, table);
}

// Whether any of the characters has case: a case-blind match of it is not a match of bytes.
bool hasCase(const QList<uint> &points)
{
    return std::any_of(points.begin(), points.end(), [](uint c) {
        return QChar::toLower(c) != c || QChar::toUpper(c) != c || QChar::toTitleCase(c) != c
               || QChar::toCaseFolded(c) != c;
    });
}

// The end of the range of texts that start with `text`, in code point order (which is the
// byte order of UTF-8): `text` with its last character moved one on. Empty for a text
// holding a character with case, since a case-blind prefix is not one range, and where
// there is no next character.
QString prefixRangeEnd(const QString &text)
{
    QList<uint> points = text.toUcs4();
    if (points.isEmpty() || hasCase(points))
        return {};
    uint &last = points.last();
    if (last >= QChar::LastValidCodePoint)
        return {};
    ++last;
    if (QChar::isSurrogate(last))
        last = 0xE000;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
}

// The search text as one FTS5 phrase: any row holding it anywhere in the indexed columns.
QString ftsPhrase(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Whether a name or phone search for `text` can go through the pairs of neighbouring
// characters the schema keeps: two characters without case (so that a case-blind match
// is an exact one), one of them beyond printable ASCII (the pairs kept).
bool pairSearchable(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    if (points.size() != 2 || hasCase(points))
        return false;
    return std::any_of(points.begin(), points.end(), [](uint c) { return c < 0x20 || c > 0x7E; });
}

} // namespace

void openAllItems(Tdbhouse &data)
{
    data.qdcty->open(data.main(), QStringLiteral("select * from t_jcxmb    order by %1 ")
                                      .arg(data.dialect().orderByPinyin(QStringLiteral("tjmc"))));
}

// On PostgreSQL the trigram indexes serve the plain statement as it stands; on SQLite the
// trigram table first narrows the rows to those holding the text, and the plain
// conditions then decide, so both give exactly the plain statement's rows.
void searchItems(Tdbhouse &data, const QString &text)
{
    const QString like = data.dialect().like();
    const QString pattern = data.dialect().literalPattern(text);
    const bool indexed = trigramSearchable(data, QStringLiteral("t_jcxmb_search"), text);
    QVariantMap params{{QStringLiteral(":tjmc"), QStringLiteral("%") + pattern + QStringLiteral("%")},
                       {QStringLiteral(":pyzjh"), QStringLiteral("%") + pattern + QStringLiteral("%")}};
    QString narrowed;
    if (indexed) {
        narrowed = QStringLiteral("iid in (select rowid from t_jcxmb_search where t_jcxmb_search match :search) and ");
        params.insert(QStringLiteral(":search"), ftsPhrase(text));
    }
    data.qdcty->open(
        data.main(),
        QStringLiteral(
            "select * from t_jcxmb where %3(tjmc %1 :tjmc escape '\\' or pyzjh %1 :pyzjh escape '\\')  order by %2 ")
            .arg(like, data.dialect().orderByPinyin(QStringLiteral("tjmc")), narrowed),
        params);
}

// Card numbers and serials are searched by prefix through ordinary indexes: on PostgreSQL
// as "lower(tjkh) like lower(:tjkh)", which is what ilike does and which an index on
// lower(tjkh) serves; on SQLite, a text without letters as a range. Names and phones go
// through the trigram index of each engine, or for two characters through the pairs of
// neighbouring characters. Either index only narrows the rows: the plain conditions
// decide, so the rows are the plain statement's.
void searchCards(Tdbhouse &data, const QString &text)
{
    const QString like = data.dialect().like();
    const QString pattern = data.dialect().literalPattern(text);
    const Dialect::Engine engine = data.dialect().engine();
    QVariantMap params{{QStringLiteral(":xm"), QStringLiteral("%") + pattern + QStringLiteral("%")},
                       {QStringLiteral(":lxdh"), QStringLiteral("%") + pattern + QStringLiteral("%")},
                       {QStringLiteral(":lb"), QStringLiteral("正常")}};
    const QString names = QStringLiteral("xm %1 :xm escape '\\' or lxdh %1 :lxdh escape '\\'").arg(like);
    const QString rangeEnd = engine == Dialect::Engine::SQLite ? prefixRangeEnd(text) : QString();
    QString numbers;
    if (!rangeEnd.isEmpty()) {
        numbers = QStringLiteral("tjkh >= :tjkh_from and tjkh < :tjkh_to or kbh >= :kbh_from and kbh < :kbh_to");
        params.insert(QStringLiteral(":tjkh_from"), text);
        params.insert(QStringLiteral(":tjkh_to"), rangeEnd);
        params.insert(QStringLiteral(":kbh_from"), text);
        params.insert(QStringLiteral(":kbh_to"), rangeEnd);
    } else {
        numbers = data.dialect().likeOf(QStringLiteral("tjkh"), QStringLiteral(":tjkh")) + QStringLiteral(" or ")
                  + data.dialect().likeOf(QStringLiteral("kbh"), QStringLiteral(":kbh"));
        params.insert(QStringLiteral(":tjkh"), pattern + QStringLiteral("%"));
        params.insert(QStringLiteral(":kbh"), pattern + QStringLiteral("%"));
    }
    QString where = QStringLiteral("(%1 or %2)").arg(numbers, names);
    if (engine == Dialect::Engine::PostgreSQL && pairSearchable(text)) {
        // As a union of index look-ups, so that the pairs are not worked out again for
        // each row found.
        where = QStringLiteral("iid in (select iid from t_fkb where t_fkb_pairs(xm, lxdh) @> array[cast(:pair as text)]"
                               " union all select iid from t_fkb where %1 union all select iid from t_fkb where %2)"
                               " and %3")
                    .arg(data.dialect().likeOf(QStringLiteral("tjkh"), QStringLiteral(":tjkh2")),
                         data.dialect().likeOf(QStringLiteral("kbh"), QStringLiteral(":kbh2")), where);
        params.insert(QStringLiteral(":pair"), text);
        params.insert(QStringLiteral(":tjkh2"), pattern + QStringLiteral("%"));
        params.insert(QStringLiteral(":kbh2"), pattern + QStringLiteral("%"));
    } else if (engine == Dialect::Engine::SQLite) {
        // The rows holding the text somewhere, as a union of index look-ups.
        QString nameRows;
        if (trigramSearchable(data, QStringLiteral("t_fkb_search"), text)) {
            nameRows = QStringLiteral("select rowid from t_fkb_search where t_fkb_search match :search");
            params.insert(QStringLiteral(":search"), ftsPhrase(text));
        } else if (pairSearchable(text) && hasTable(data, QStringLiteral("t_fkb_pair"))) {
            nameRows = QStringLiteral("select iid from t_fkb_pair where pair = :pair");
            params.insert(QStringLiteral(":pair"), text);
        }
        QString numberRows;
        if (!rangeEnd.isEmpty()) {
            numberRows = QStringLiteral("select iid from t_fkb where tjkh >= :tjkh_from2 and tjkh < :tjkh_to2"
                                        " union all select iid from t_fkb where kbh >= :kbh_from2 and kbh < :kbh_to2");
            params.insert(QStringLiteral(":tjkh_from2"), text);
            params.insert(QStringLiteral(":tjkh_to2"), rangeEnd);
            params.insert(QStringLiteral(":kbh_from2"), text);
            params.insert(QStringLiteral(":kbh_to2"), rangeEnd);
        } else if (!nameRows.isEmpty() && hasTable(data, QStringLiteral("t_fkb_number_search"))) {
            numberRows = QStringLiteral(
                "select rowid from t_fkb_number_search where t_fkb_number_search match :numbers");
            params.insert(QStringLiteral(":numbers"), ftsPhrase(text));
        }
        if (!nameRows.isEmpty() && !numberRows.isEmpty())
            where = QStringLiteral("iid in (%1 union all %2) and %3").arg(nameRows, numberRows, where);
    }
    data.qdcty->open(data.main(), QStringLiteral("select * from t_fkb where %1 and lb= :lb  order by tjkh ").arg(where),
                     params);
}

Card cardAt(const Dataset &cards, int row)
{
    auto text = [&](const char *field) { return sql::toText(cards.value(row, QLatin1String(field))); };
    Card card;
    card.tjkh = text("tjkh");
    card.kbh = text("kbh");
    card.xm = text("xm");
    card.xb = text("xb");
    card.nl = text("nl");
    card.lxdh = text("lxdh");
    card.dwmc = text("dwmc");
    card.ye = sql::toDouble(cards.value(row, QStringLiteral("ye")));
    return card;
}

Item itemAt(const Dataset &items, int row)
{
    Item item;
    item.tjmc = sql::toText(items.value(row, QStringLiteral("tjmc")));
    item.je = sql::toDouble(items.value(row, QStringLiteral("je")));
    return item;
}

} // namespace lookups

LookupPicker::LookupPicker(Kind kind, Tdbhouse &data, QWidget *owner)
    : ScreenDialog(data, owner)
    , m_kind(kind)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Dataset *q = m_data->qdcty;
    if (m_kind == Kind::Item) {
        setWindowTitle(QStringLiteral("项目记录查询"));
        Label1->setText(QStringLiteral("输入项目名称"));
        q->setVisibleFields({QStringLiteral("tjmc"), QStringLiteral("je"), QStringLiteral("bzsm")});
        q->setCaption(QStringLiteral("tjmc"), QStringLiteral("项目名称"));
        q->setCaption(QStringLiteral("je"), QStringLiteral("单价"));
        q->setCaption(QStringLiteral("bzsm"), QStringLiteral("备注"));
    } else {
        setWindowTitle(QStringLiteral("体检卡信息查询"));
        Label1->setText(QStringLiteral("体检卡号或卡编号或姓名或电话"));
        q->setVisibleFields({QStringLiteral("tjkh"), QStringLiteral("kbh"), QStringLiteral("xm"),
                             QStringLiteral("lxdh"), QStringLiteral("ye")});
        q->setCaption(QStringLiteral("tjkh"), QStringLiteral("体检卡号"));
        q->setCaption(QStringLiteral("kbh"), QStringLiteral("卡编号"));
        q->setCaption(QStringLiteral("xm"), QStringLiteral("姓名"));
        q->setCaption(QStringLiteral("lxdh"), QStringLiteral("联系电话"));
        q->setCaption(QStringLiteral("ye"), QStringLiteral("当前卡中余额"));
    }

    dbgrid1->setDataset(q);
    dbgrid1->setTabKeyNavigation(false);
    dbgrid1->horizontalHeader()->setStretchLastSection(true);
    if (m_kind == Kind::Item) {
        dbgrid1->setFieldWidth(QStringLiteral("tjmc"), 260);
        dbgrid1->setFieldWidth(QStringLiteral("je"), 90);
    } else {
        dbgrid1->setFieldWidth(QStringLiteral("tjkh"), 130);
        dbgrid1->setFieldWidth(QStringLiteral("kbh"), 100);
        dbgrid1->setFieldWidth(QStringLiteral("xm"), 90);
        dbgrid1->setFieldWidth(QStringLiteral("lxdh"), 120);
    }

    connect(dbgrid1, &QAbstractItemView::doubleClicked, BitBtn1, &QPushButton::click);
    connect(BitBtn1, &QPushButton::clicked, this, &LookupPicker::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &LookupPicker::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &LookupPicker::BitBtn3Click);
    dbgrid1->installEventFilter(this);
    Edit1->installEventFilter(this);

    // A card list is usually short and chosen from; items are searched for first.
    if (m_kind == Kind::Card && !q->isEmpty())
        dbgrid1->setFocus();
    else
        Edit1->setFocus();
}

int LookupPicker::chosenRow() const
{
    if (!hasRows(m_data->qdcty))
        return -1;
    return dbgrid1->currentIndex().isValid() ? dbgrid1->currentIndex().row() : m_data->qdcty->currentRow();
}

// "确定" on an empty list hands back an empty choice, as the fields of no row read.
std::optional<lookups::Item> TFormdcjcxm::choice() const
{
    if (result() != QDialog::Accepted)
        return std::nullopt;
    const int row = chosenRow();
    return row < 0 ? lookups::Item() : lookups::itemAt(*m_data->qdcty, row);
}

std::optional<lookups::Item> TFormdcjcxm::pick(Tdbhouse &data, QWidget *owner)
{
    TFormdcjcxm picker(data, owner);
    picker.setResult(desktop::execDialog(&picker));
    return picker.choice();
}

std::optional<lookups::Card> TFormdcbkxx::choice() const
{
    if (result() != QDialog::Accepted)
        return std::nullopt;
    const int row = chosenRow();
    return row < 0 ? lookups::Card() : lookups::cardAt(*m_data->qdcty, row);
}

std::optional<lookups::Card> TFormdcbkxx::pick(Tdbhouse &data, QWidget *owner)
{
    TFormdcbkxx picker(data, owner);
    picker.setResult(desktop::execDialog(&picker));
    return picker.choice();
}

void LookupPicker::BitBtn1Click()
{
    accept();
}

void LookupPicker::BitBtn2Click()
{
    reject();
}

void LookupPicker::BitBtn3Click()
{
    reportErrors(
        [this] {
            if (m_kind == Kind::Item)
                lookups::searchItems(*m_data, Edit1->text());
            else
                lookups::searchCards(*m_data, Edit1->text());
        },
        this);
}

void LookupPicker::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the focused button and nothing else: no button is a default one.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto *button = qobject_cast<QAbstractButton *>(focusWidget()))
            button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool LookupPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == dbgrid1) {
                BitBtn1->click();
                return true;
            }
            if (watched == Edit1) {
                BitBtn3->click();
                if (!m_data->qdcty->isEmpty())
                    dbgrid1->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
