/*
 * The item edit dialog. Edit1Change keeps the mnemonic in step with the name, and BitBtn1Click
 * stores through items::saveItem, recording the stored name for the opener. The event filter on
 * the price field keeps Escape from reaching the dialog. A save that found rows of that name
 * closes the dialog; a new name clears the fields for the next entry.
 */
#include "xzsfxm.h"

#include "platform/desktop/errors.h"
#include "screens/fieldvalue.h"
#include "business/items/items.h"

#include "data/dbhouse.h"
#include "common/keyfilter.h"
#include "common/pinyin.h"
#include "platform/desktop/desktop.h"

#include <QKeyEvent>

TFormxzsfxm::TFormxzsfxm(Tdbhouse &data, QWidget *parent)
    : ScreenDialog(data, parent)
{
    setupUi(this);
    noTitleButtons();
    // Qt calls the filter installed last first. The dialog's own filter therefore sees each key
    // before the numeric filter and can swallow Escape.
    Edit3->installEventFilter(new NumericKeyEventFilter(Edit3));
    Edit3->installEventFilter(this);
    connect(Edit1, &QLineEdit::textChanged, this, &TFormxzsfxm::Edit1Change);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormxzsfxm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormxzsfxm::BitBtn2Click);
    connect(ini, &QPushButton::clicked, this, &TFormxzsfxm::iniClick);
}

bool TFormxzsfxm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit3 && event->type() == QEvent::KeyPress)
        return Edit3KeyPress(static_cast<QKeyEvent *>(event));
    return QDialog::eventFilter(watched, event);
}

bool TFormxzsfxm::Edit3KeyPress(const QKeyEvent *event)
{
    // Escape is kept from the dialog as well, so it does not close the form; the numeric
    // filter installed before sees every other key.
    return event->key() == Qt::Key_Escape;
}

void TFormxzsfxm::Edit1Change()
{
    // An empty name empties the mnemonic instead of passing empty text to PinyinInitials.
    Edit2->setText(Edit1->text().isEmpty() ? QString() : PinyinInitials(Edit1->text()));
}

void TFormxzsfxm::BitBtn1Click()
{
    items::SaveResult result;
    // A thrown error is shown and the fields stay as typed. The cause may be a price that is not a
    // number, a stale listed row or a database error.
    if (!reportErrors(
            [&] { result = items::saveItem(m_data->main(), Edit1->text(), Edit2->text(), Edit3->text(), m_listed); }))
        return;
    if (!result.stored()) {
        desktop::message(result.refusal);
        (Edit1->text().isEmpty() ? Edit1 : Edit3)->setFocus();
        return;
    }
    m_savedName = Edit1->text();
    // What follows in the dialog is a new item.
    m_listed.reset();
    // replaced is true whenever rows of that name existed. Modifying an item and typing an
    // existing name both close the dialog.
    if (result.replaced) {
        desktop::message(QStringLiteral("修改成功！"));
        accept();
        return;
    }
    iniClick();
    desktop::message(QStringLiteral("新增成功！"));
    Edit1->setFocus();
}

void TFormxzsfxm::BitBtn2Click()
{
    reject();
}

void TFormxzsfxm::iniClick()
{
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
}
