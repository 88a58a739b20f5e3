/*
 * The doctors list screen searches through doctors::query into the shared qygcx dataset, which
 * DBGrid1 shows; every reopening of qygcx refreshes the count in the status bar. New, modify and
 * delete each open a dialog or call a doctors function on the main database, then requery qygcx so
 * the grid shows what is stored. Import runs its dialog and then searches again. Every database
 * step goes through reportErrors, so a failure ends only that step.
 */
#include "ygcx.h"

#include "business/doctors/doctors.h"
#include "business/doctors/drysxx.h"
#include "business/doctors/xgysxx.h"
#include "business/doctors/xzyg.h"

#include "data/dbhouse.h"
#include "platform/desktop/errors.h"
#include "common/exportgrid.h"
#include "platform/desktop/desktop.h"
#include "platform/grid/listgrid.h"

#include <QStatusBar>

TFormygcx::TFormygcx(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);
    closeOnClose(m_data->qygcx);

    // Two fixed-width panels: panel 0 holds the caption and panel 1 the number that showCount
    // writes.
    for (int i = 0; i < 2; ++i) {
        auto *panel = new QLabel(sb1);
        panel->setObjectName(QStringLiteral("sb1Panel%1").arg(i));
        panel->setFixedWidth(120);
        panel->setContentsMargins(4, 0, 4, 0);
        sb1->addWidget(panel);
        m_panels[i] = panel;
    }
    m_panels[0]->setText(QStringLiteral("总记录数："));
    m_panels[0]->setAlignment(Qt::AlignCenter);
    m_panels[0]->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_panels[1]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    Dataset *list = m_data->qygcx;
    DBGrid1->setTitlesCentred(true);
    DBGrid1->setColumns(list, {{QStringLiteral("ygxm"), QStringLiteral("医生姓名"), 120},
                               {QStringLiteral("lxdh"), QStringLiteral("联系方式"), 160},
                               {QStringLiteral("bzsm"), QStringLiteral("备注说明"), 300}});
    // The count follows every reopening of the list, not only the search.
    connect(list, &Dataset::opened, this, &TFormygcx::showCount);

    connect(spSkinButton4, &QPushButton::clicked, this, &TFormygcx::spSkinButton4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormygcx::BitBtn1Click);
    connect(spSkinButton1, &QPushButton::clicked, this, &TFormygcx::spSkinButton1Click);
    connect(spSkinButton2, &QPushButton::clicked, this, &TFormygcx::spSkinButton2Click);
    connect(spSkinButton3, &QPushButton::clicked, this, &TFormygcx::spSkinButton3Click);
    connect(spSkinButton7, &QPushButton::clicked, this, &TFormygcx::spSkinButton7Click);
    connect(spSkinButton5, &QPushButton::clicked, this, &TFormygcx::spSkinButton5Click);
    connect(spSkinButton6, &QPushButton::clicked, this, &TFormygcx::spSkinButton6Click);
}

QString TFormygcx::statusText(int panel) const
{
    // A panel number outside 0..1 gives an empty text rather than reading past m_panels.
    return panel >= 0 && panel < 2 ? m_panels[panel]->text() : QString();
}

void TFormygcx::showCount()
{
    // The number of rows qygcx holds after its latest opening, whichever call opened it.
    m_panels[1]->setText(QString::number(m_data->qygcx->count()));
}

void TFormygcx::FormShow()
{
    // Showing the screen runs the search with whatever the two fields hold; empty fields are
    // passed as they are.
    BitBtn1Click();
}

void TFormygcx::spSkinButton4Click()
{
    // The visible button goes through the hidden one, so both reach the same search slot.
    BitBtn1->click();
}

void TFormygcx::BitBtn1Click()
{
    reportErrors([this] { doctors::query(*m_data, Edit1->text(), Edit2->text()); });
}

void TFormygcx::spSkinButton1Click()
{
    TFormxzyg form(*m_data, this);
    desktop::execDialog(&form);
    // A dialog closed without storing any doctor leaves the list as it is.
    if (!form.saved())
        return;
    // The last doctor stored is listed last, where the list stands.
    reportErrors([this] {
        Dataset *list = m_data->qygcx;
        list->requery();
        list->setCurrentRow(list->count() - 1);
    });
}

void TFormygcx::spSkinButton2Click()
{
    Dataset *list = m_data->qygcx;
    if (!hasRows(list))
        return;
    // The iid is read before the dialog opens, so the change goes to the row that was current when
    // 修改 was clicked.
    const QVariant iid = list->field(QStringLiteral("iid"));
    // The values as listed go to modifyDoctor together with the edited ones.
    const doctors::Doctor shown{list->text(QStringLiteral("ygxm")), list->text(QStringLiteral("lxdh")),
                                list->text(QStringLiteral("bzsm"))};
    TFormxgysxx form(*m_data, this);
    form.Edit1->setText(shown.name);
    form.Edit3->setText(shown.contact);
    form.Edit4->setText(shown.remark);
    if (desktop::execDialog(&form) != QDialog::Accepted)
        return;
    reportErrors([&] {
        doctors::modifyDoctor(m_data->main(), iid, shown, {form.Edit1->text(), form.Edit3->text(), form.Edit4->text()});
    });
    // Refused or not, the list shows what is stored now.
    reportErrors([&] { list->requery(QStringLiteral("iid")); });
}

void TFormygcx::spSkinButton3Click()
{
    Dataset *list = m_data->qygcx;
    if (!hasRows(list))
        return;
    if (!desktop::ask(QStringLiteral("您确定要删除选中的记录吗？")))
        return;
    const doctors::Doctor shown{list->text(QStringLiteral("ygxm")), list->text(QStringLiteral("lxdh")),
                                list->text(QStringLiteral("bzsm"))};
    // The delete and the requery run as separate steps, so the list is read again even when the
    // delete failed.
    reportErrors([&] { doctors::deleteDoctor(m_data->main(), list->field(QStringLiteral("iid")), shown); });
    reportErrors([list] { list->requery(); });
}

void TFormygcx::spSkinButton7Click()
{
    // An empty list exports nothing.
    if (hasRows(m_data->qygcx))
        ExportGridToExcel(DBGrid1);
}

void TFormygcx::spSkinButton5Click()
{
    {
        // The inner block destroys the import dialog before the search runs again.
        TFormdrysxx dialog(*m_data, this);
        desktop::execDialog(&dialog);
    }
    BitBtn1Click();
}

void TFormygcx::spSkinButton6Click()
{
    close();
}
