#include "xhgl.h"

#include "business/chargelist/chargelist.h"
#include "business/examsheet/xzrk.h"
#include "common/exportgrid.h"
#include "data/dbhouse.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"
#include "screens/daterange.h"
#include "platform/desktop/errors.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>

Tformxhgl::Tformxhgl(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);
    m_dates = new DateRange(this, Edit2, BitBtn8, Edit3, BitBtn9);

    Dataset *sheets = m_data->qtchz;
    for (const char *money : {"zje", "jyje", "kzkkje", "kxje", "xjje", "zlje"})
        dbgrid1->setDisplayFormat(QString::fromLatin1(money), QStringLiteral("0.0"));
    // Seventeen columns do not fit beside the main window's navigation panel at 1024x768:
    // the titles wrap onto two lines and the columns are as narrow as their values, so that
    // the money columns show without scrolling; the operator and number follow them.
    const int digit = dbgrid1->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int glyph = dbgrid1->fontMetrics().horizontalAdvance(QChar(0x4e2d));
    QHeaderView *titles = dbgrid1->horizontalHeader();
    // ... and each wide enough for the first half of its title, so that it takes two lines
    // at most, whatever the font.
    const int titleMargin = 2 * dbgrid1->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titles) + 4;
    const auto narrow = [&](const char *field, const char *title, int width) {
        const QString text = QString::fromUtf8(title);
        const int firstLine = titles->fontMetrics().horizontalAdvance(text.left((text.size() + 1) / 2));
        return GridColumn{QString::fromLatin1(field), text, std::max(width, firstLine + titleMargin)};
    };
    // Money columns with a footer sum are a digit wider than the others.
    dbgrid1->setColumns(sheets,
                        {narrow("drq", "体检日期", 9 * digit + 6), narrow("tjkh", "体检卡号", 10 * digit + 6),
                         narrow("kbh", "卡编号", 5 * digit + 6), narrow("xm", "姓名", 3 * glyph + 4),
                         narrow("xb", "性别", 2 * glyph + 4), narrow("nl", "年龄", 2 * glyph + 4),
                         narrow("lxdh", "联系电话", 11 * digit + 6), narrow("ysxm", "医生姓名", 3 * glyph + 4),
                         narrow("bzsm", "备注", 2 * glyph + 4), narrow("zje", "体检合计金额", 7 * digit + 6),
                         narrow("jyje", "消费前卡中余额", 6 * digit + 6),
                         narrow("kzkkje", "卡中扣款金额", 7 * digit + 6), narrow("kxje", "卡中现余额", 6 * digit + 6),
                         narrow("xjje", "现金金额", 7 * digit + 6), narrow("zlje", "找零金额", 6 * digit + 6),
                         narrow("czy", "操作员", 4 * glyph + 4), narrow("djh", "体检自动单号", 14 * digit + 6)});
    closeOnClose(sheets);
    dbgrid1->setMultiSort(true);
    dbgrid1->setTitlesCentred(true);
    titles->setDefaultAlignment(Qt::AlignCenter | Qt::Alignment(Qt::TextWordWrap));
    titles->setTextElideMode(Qt::ElideNone);
    // A line of Chinese text may come from a fallback font taller than the header's own.
    const QFontMetrics titleFont = titles->fontMetrics();
    const int titleLine = std::max(
        titleFont.lineSpacing(),
        titleFont.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignCenter, QStringLiteral("中")).height());
    titles->setMinimumHeight(2 * titleLine + 8);
    dbgrid1->setFooterVisible(true);
    dbgrid1->setFooterText(QStringLiteral("drq"), QStringLiteral("合计："));
    for (const char *sum : {"zje", "kzkkje", "xjje"})
        dbgrid1->setFooterSum(QString::fromLatin1(sum));

    Dataset *lines = m_data->qtcmx;
    // One money format in both lists, so their footers show one zero alike.
    for (const char *money : {"dj", "je"})
        DBGrid2->setDisplayFormat(QString::fromLatin1(money), QStringLiteral("0.0"));
    DBGrid2->setColumns(lines, {{QStringLiteral("drq"), QStringLiteral("体检日期"), 90},
                                {QStringLiteral("xmmc"), QStringLiteral("项目名称"), 200},
                                {QStringLiteral("sl"), QStringLiteral("数量")},
                                {QStringLiteral("dj"), QStringLiteral("单价")},
                                {QStringLiteral("je"), QStringLiteral("金额")},
                                {QStringLiteral("djh"), QStringLiteral("体检自动单号"), 130}});
    closeOnClose(lines);
    DBGrid2->setMultiSort(true);
    DBGrid2->setTitlesCentred(true);
    DBGrid2->setFooterVisible(true);
    DBGrid2->setFooterText(QStringLiteral("drq"), QStringLiteral("合计："));
    DBGrid2->setFooterSum(QStringLiteral("je"));

    connect(BitBtn1, &QPushButton::clicked, this, &Tformxhgl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tformxhgl::BitBtn2Click);
    connect(BitBtn6, &QPushButton::clicked, this, &Tformxhgl::BitBtn6Click);
    connect(BitBtn3, &QPushButton::clicked, this, &Tformxhgl::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &Tformxhgl::BitBtn4Click);
    connect(BitBtn7, &QPushButton::clicked, this, &Tformxhgl::BitBtn7Click);
    connect(BitBtn5, &QPushButton::clicked, this, &Tformxhgl::BitBtn5Click);
    connect(dbgrid1, &ListGrid::cellClicked, this, &Tformxhgl::dbgrid1CellClick);
    connect(sheets, &Dataset::currentRowChanged, this, &Tformxhgl::sheetRowChanged);
}

void Tformxhgl::FormShow()
{
    m_dates->setLastDays(30);
    BitBtn1Click();
}

bool Tformxhgl::hasSheets() const
{
    return hasRows(m_data->qtchz);
}

void Tformxhgl::BitBtn1Click()
{
    dbgrid1->setSumsActive(false);
    DBGrid2->setSumsActive(false);
    m_searching = true;
    reportErrors([this] { chargelist::search(*m_data, {Edit1->text(), Edit2->text(), Edit3->text()}); }, this);
    m_searching = false;
    m_linesOf = m_data->qtchz->text(QStringLiteral("djh"));
    dbgrid1->setSumsActive(true);
    DBGrid2->setSumsActive(true);
}

void Tformxhgl::showLines(const QString &djh)
{
    DBGrid2->setSumsActive(false);
    if (reportErrors([&] { chargelist::openLines(*m_data, djh); }, this))
        m_linesOf = djh;
    DBGrid2->setSumsActive(true);
}

void Tformxhgl::dbgrid1CellClick()
{
    if (!hasSheets())
        return;
    m_currentDocNo = m_data->qtchz->text(QStringLiteral("djh"));
    showLines(m_currentDocNo);
}

void Tformxhgl::sheetRowChanged(int row)
{
    // A move through the list (keys, sorting) shows the lines of the row it lands on, so
    // that modify and delete act on the sheet whose lines are shown.
    if (m_searching || row < 0)
        return;
    const QString djh = m_data->qtchz->text(QStringLiteral("djh"));
    m_currentDocNo = djh;
    if (djh != m_linesOf)
        showLines(djh);
}

void Tformxhgl::BitBtn2Click()
{
    {
        TFormxzrk form(*m_data, this);
        form.ini->click();
        desktop::execDialog(&form);
    }
    BitBtn1Click();
}

void Tformxhgl::BitBtn6Click()
{
    if (!hasSheets())
        return;
    const QString djh = m_data->qtchz->text(QStringLiteral("djh"));
    // The sheet of the row, identified by its stored header: not whatever sheet carries its
    // number by now.
    const qint64 iid = m_data->qtchz->field(QStringLiteral("iid")).toLongLong();
    m_currentDocNo = djh;
    reportErrors(
        [&] {
            if (const std::optional<chargelist::StoredHeader> h = chargelist::prepareEdit(*m_data, iid))
                editStoredSheet(*h);
            else
                desktop::message(chargelist::openedElsewhere(djh));
        },
        this);
    BitBtn1Click();
    // Back on the sheet, with its lines shown.
    const int row = chargelist::rowOfNumber(*m_data->qtchz, m_currentDocNo);
    if (row >= 0)
        m_data->qtchz->setCurrentRow(row);
}

void Tformxhgl::editStoredSheet(const chargelist::StoredHeader &h)
{
    TFormxzrk form(*m_data, this);
    form.ini2->click();
    form.setStoredIid(h.iid);
    form.Edit2->setText(h.djh);
    form.Edit1->setText(h.drq);
    form.Edit9->setText(h.tjkh);
    form.Edit17->setText(h.kbh);
    form.Edit19->setText(h.xm);
    form.Edit22->setText(h.xb);
    form.Edit23->setText(h.nl);
    form.Edit24->setText(h.lxdh);
    form.Edit25->setText(h.dwmc);
    form.ComboBox1->setCurrentText(h.ysxm);
    form.Edit20->setText(h.bzsm);
    form.Edit26->setText(h.zje);
    form.Edit27->setText(h.jyje);
    form.Edit28->setText(h.kzkkje);
    form.Edit29->setText(h.kxje);
    form.Edit30->setText(h.xjje);
    form.Edit31->setText(h.zlje);
    desktop::execDialog(&form);
}

void Tformxhgl::BitBtn3Click()
{
    if (!hasSheets())
        return;
    if (!desktop::ask(QStringLiteral("您确定要删除你选择的这条记录吗？")))
        return;
    // The sheet of the row, identified by its stored header: not whatever sheet carries its
    // number by now.
    const qint64 iid = m_data->qtchz->field(QStringLiteral("iid")).toLongLong();
    const QString djh = m_data->qtchz->text(QStringLiteral("djh"));
    bool removed = false;
    if (!reportErrors([&] { removed = chargelist::remove(*m_data, iid); }, this))
        return;
    if (!removed)
        desktop::message(chargelist::removedElsewhere(djh));
    BitBtn1Click();
}

void Tformxhgl::BitBtn4Click()
{
    if (!hasSheets())
        return;
    ExportGrid(dbgrid1);
}

void Tformxhgl::BitBtn7Click()
{
    if (!hasRows(m_data->qtcmx))
        return;
    ExportGrid(DBGrid2);
}

void Tformxhgl::BitBtn5Click()
{
    close();
}

void Tformxhgl::BitBtn8Click()
{
    m_dates->pickFrom();
}

void Tformxhgl::BitBtn9Click()
{
    m_dates->pickTo();
}
