#include "xgsfmx.h"

#include "platform/desktop/errors.h"
#include "screens/fieldvalue.h"
#include "common/brdate.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"

TFormxgsfmx::TFormxgsfmx(Tdbhouse &data, QWidget *owner)
    : ScreenDialog(data, owner)
{
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    connect(comje, &QPushButton::clicked, this, &TFormxgsfmx::comjeClick);
    // The price feeds the others too: a price change alone must not leave them stale.
    for (QLineEdit *edit : {Edit1, Edit2, Edit3, Edit4, Edit5})
        connect(edit, &QLineEdit::textChanged, this, &TFormxgsfmx::Edit2Change);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormxgsfmx::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormxgsfmx::BitBtn3Click);
}

void TFormxgsfmx::setLine(const feedocs::ShownLine &line, const QStringList &items,
                          const std::optional<QStringList> &classes)
{
    if (classes) {
        cbbjmc->clear();
        cbbjmc->addItems(*classes);
        cbbjmc->setEditText(sql::toText(line.bjmc));
    }
    ComboBox1->clear();
    ComboBox1->addItems(items);
    ComboBox1->setEditText(sql::toText(line.xmmc));
    // In this order: each amount recomputes the ones after it.
    Edit1->setText(money::text(sql::toDouble(line.dj)));
    Edit2->setText(money::text(sql::toDouble(line.yhje)));
    Edit3->setText(money::text(sql::toDouble(line.yhhje)));
    Edit4->setText(money::text(sql::toDouble(line.ysfje)));
    Edit5->setText(money::text(sql::toDouble(line.wsfje)));
    // The line's own remark: writing the document's remark back would overwrite it.
    Edit7->setText(sql::toText(line.bzsm));
    const QDate sfrq = sql::toDate(line.sfrq);
    Edit6->setText(sfrq.isValid() ? fieldvalue::dateText(sfrq) : QString());
    m_shown = line;
}

feedocs::LineChange TFormxgsfmx::change() const
{
    feedocs::LineChange change;
    change.xmmc = ComboBox1->currentText();
    change.dj = Edit1->text();
    change.yhje = Edit2->text();
    change.yhhje = Edit3->text();
    change.ysfje = Edit4->text();
    change.wsfje = Edit5->text();
    change.sfrq = Edit6->text();
    change.bzsm = Edit7->text();
    change.bjmc = cbbjmc->currentText();
    change.shown = m_shown;
    return change;
}

void TFormxgsfmx::Edit2Change()
{
    comje->click();
}

void TFormxgsfmx::comjeClick()
{
    // Texts written here change the edits again; one pass settles them.
    if (m_computing)
        return;
    m_computing = true;
    const auto put = [](QLineEdit *edit, const QString &text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    for (QLineEdit *edit : {Edit1, Edit2, Edit3, Edit4, Edit5}) {
        if (edit->text().isEmpty())
            put(edit, QStringLiteral("0"));
    }
    // The outstanding amount is taken from the text shown in Edit3, so 0.3 - 0.1 - 0.2 reads 0.
    double dj = 0;
    double yhje = 0;
    double yhhje = 0;
    double ysfje = 0;
    if (money::parse(Edit1->text(), &dj) && money::parse(Edit2->text(), &yhje)) {
        put(Edit3, money::text(dj - yhje));
        if (money::parse(Edit3->text(), &yhhje) && money::parse(Edit4->text(), &ysfje))
            put(Edit5, money::text(yhhje - ysfje));
    }
    m_computing = false;
}

void TFormxgsfmx::BitBtn1Click()
{
    // The field of each LineChange member a refusal names.
    const FieldWidgets fields{{QStringLiteral("dj"), Edit1},    {QStringLiteral("yhje"), Edit2},
                              {QStringLiteral("yhhje"), Edit3}, {QStringLiteral("ysfje"), Edit4},
                              {QStringLiteral("wsfje"), Edit5}, {QStringLiteral("sfrq"), Edit6}};
    if (reportErrors([this] { feedocs::checkLine(change()); }, this, fields))
        accept();
}

void TFormxgsfmx::BitBtn3Click()
{
    PickDateInto(this, Edit6);
}
