/*
 * Entry dialog for one repayment. entry() gathers the widget texts into a repayments::Entry.
 * checkRequired validates that entry, save stores it against the line ids given by setLines, and
 * writeReceipt writes the row that the rmkdst report previews. Refusals name Entry fields, and
 * fieldWidgets maps those names back to widgets. A successful save shows the repayment number in
 * Edit6, previews the receipt and accepts.
 */
#include "xzhk.h"

#include "dczyxx.h"
#include "feedocs.h"
#include "repayments.h"

#include "data/dbhouse.h"
#include "data/global.h"
#include "platform/desktop/errors.h"
#include "screens/fieldvalue.h"
#include "common/brdate.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"
#include "data/printtables.h"
#include "platform/report/report.h"
#include "platform/report/reportdesigner.h"

#include <QComboBox>
#include <QLineEdit>

TFormxzhk::TFormxzhk(Tdbhouse &data, QWidget *owner)
    : ScreenDialog(data, owner)
{
    setupUi(this);
    // The frame shows only a title, with no close button, so the dialog is left through
    // spSkinButton2 or a save.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setStyleSheet(QStringLiteral("QLineEdit[readOnly=\"true\"] { background: palette(window); }"));
    Label3->hide();
    Edit3->hide();
    BitBtn2->hide();
    // The payee column holds 20 characters.
    ComboBox1->lineEdit()->setMaxLength(20);
    // Size is fixed after hiding Label3, Edit3 and BitBtn2, and is never smaller than the layout's
    // size hint.
    setFixedSize(size().expandedTo(sizeHint()));

    rmkdst = new Report(this);
    rmkdst->setObjectName(QStringLiteral("rmkdst"));
    addPrintTableLinks(*rmkdst, m_data->qkh, m_data->qdd, m_data->qkdst, m_data->localConnectionName());

    connect(BitBtn1, &QPushButton::clicked, this, &TFormxzhk::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormxzhk::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormxzhk::BitBtn4Click);
    connect(prt, &QPushButton::clicked, this, &TFormxzhk::prtClick);
    connect(spSkinButton1, &QPushButton::clicked, this, &TFormxzhk::spSkinButton1Click);
    connect(spSkinButton2, &QPushButton::clicked, this, &TFormxzhk::spSkinButton2Click);
    connect(spSkinButton3, &QPushButton::clicked, this, &TFormxzhk::spSkinButton3Click);
}

void TFormxzhk::FormShow()
{
    reportErrors([this] {
        // The combo is cleared only after payees returns, so a failed lookup leaves the previous
        // names in place.
        const QStringList names = feedocs::payees(*m_data);
        ComboBox1->clear();
        ComboBox1->addItems(names);
        ComboBox1->setCurrentIndex(-1);
        ComboBox1->setEditText(QString());
    });
}

repayments::Entry TFormxzhk::entry() const
{
    repayments::Entry e;
    e.djh = Edit1->text();
    e.xsxm = Edit2->text();
    e.zyhhje = Edit12->text();
    e.zwsfje = Edit4->text();
    e.zysfje = Edit5->text();
    e.lxdh = Edit11->text();
    e.xsbh = Edit3->text();
    e.zddh = Edit6->text();
    e.hkje = Edit9->text();
    e.zy = Edit8->text();
    e.djrq = Edit10->text();
    e.skr = ComboBox1->currentText();
    return e;
}

void TFormxzhk::zeroEmptyAmounts()
{
    // Only the three amounts are zero-filled; entry() read afterwards sees "0" instead of an empty
    // text.
    for (QLineEdit *field : {Edit4, Edit5, Edit9}) {
        if (field->text().isEmpty())
            field->setText(QStringLiteral("0"));
    }
}

void TFormxzhk::BitBtn1Click()
{
    PickDateInto(this, Edit10);
}

void TFormxzhk::BitBtn2Click()
{
    // Copies the amount owed into the repayment amount.
    Edit9->setText(Edit4->text());
}

FieldWidgets TFormxzhk::fieldWidgets() const
{
    return {{QStringLiteral("djh"), Edit1},    {QStringLiteral("xsxm"), Edit2}, {QStringLiteral("zwsfje"), Edit4},
            {QStringLiteral("zysfje"), Edit5}, {QStringLiteral("hkje"), Edit9}, {QStringLiteral("djrq"), Edit10}};
}

void TFormxzhk::spSkinButton1Click()
{
    // The required check sees the texts as typed, before zeroEmptyAmounts fills empty amounts with
    // "0".
    if (!reportErrors([this] { repayments::checkRequired(entry()); }, this, fieldWidgets()))
        return;
    zeroEmptyAmounts();
    repayments::Entry e = entry();
    // save takes e by reference and can set its zddh and renumbered, which are read below.
    if (!reportErrors([&] { repayments::save(*m_data, e, m_lineIds); }, this, fieldWidgets()))
        return;
    Edit6->setText(e.zddh);
    if (e.renumbered)
        desktop::message(repayments::renumberedMessage(e.zddh));
    // The form closes after the save: the receipt stays open over the screen behind it.
    previewReceipt(parentWidget() ? parentWidget() : this);
    desktop::message(QStringLiteral("数据保存成功！"));
    accept();
}

void TFormxzhk::spSkinButton2Click()
{
    reject();
}

void TFormxzhk::loadTemplate()
{
    rmkdst->loadFromFile(desktop::programFolder() + QStringLiteral("/report/sttz.rmf"));
}

void TFormxzhk::prtClick()
{
    previewReceipt(this);
}

void TFormxzhk::previewReceipt(QWidget *over)
{
    zeroEmptyAmounts();
    const repayments::Entry e = entry();
    // The receipt row is written from the current entry at each preview; if that write fails, no
    // preview opens.
    if (!reportErrors([&] { repayments::writeReceipt(*m_data, e, *GlobalSettings); }, this))
        return;
    // The template is reloaded each time, so a change saved in the designer shows in the next
    // preview.
    loadTemplate();
    rmkdst->showPreview(over);
}

void TFormxzhk::spSkinButton3Click()
{
    loadTemplate();
    // Modal as the entry form itself: nothing behind the designer takes input meanwhile.
    ReportDesigner *designer = rmkdst->design(this);
    // A visible window's modality cannot be changed, so the designer is hidden, made
    // application-modal and shown again.
    designer->hide();
    designer->setWindowModality(Qt::ApplicationModal);
    designer->show();
}

void TFormxzhk::BitBtn4Click()
{
    Dataset *phrases = m_data->qzy;
    reportErrors([&] {
        // The typed summary, made literal and followed by "%", finds the phrases that begin with
        // it. One match fills Edit8, several open the picker, and none leaves the text as typed.
        repayments::openPhrases(*m_data, m_data->dialect().literalPattern(Edit8->text()) + QStringLiteral("%"));
        if (phrases->count() == 1) {
            Edit8->setText(phrases->text(QStringLiteral("zymc")));
        } else if (phrases->count() > 1) {
            TFormdczyxx dialog(*m_data, this);
            if (const std::optional<QString> phrase = dialog.pick())
                Edit8->setText(*phrase);
        }
    });
    // Closed outside the lambda, so the phrase dataset is closed even when reportErrors caught an
    // error.
    phrases->close();
}
