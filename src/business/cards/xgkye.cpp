#include "xgkye.h"

#include "platform/desktop/errors.h"
#include "screens/fieldvalue.h"

#include "common/keyfilter.h"

#include <QScreen>

#include <cmath>
#include <tuple>

TFormxgkye::TFormxgkye(Tdbhouse &data, QWidget *owner)
    : ScreenDialog(data, owner)
{
    setupUi(this);
    noTitleButtons();
    setStyleSheet(QStringLiteral("QLineEdit[readOnly=\"true\"] { background: palette(window); }"));
    for (QLineEdit *amount : {Edit3, Edit4})
        amount->installEventFilter(new NumericKeyEventFilter(amount));
    Edit3->setFocus();
    connect(BitBtn1, &QPushButton::clicked, this, &TFormxgkye::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormxgkye::BitBtn2Click);
}

void TFormxgkye::BitBtn1Click()
{
    // A total typed that is no amount of money (a minus sign inside it, more than two
    // decimals, 1,000,000,000 or more) is shown with the dialog still open, so the operator
    // can put it right. A total left as shown is the card's own and only has to be a number.
    const std::tuple<QLineEdit *, QString, QString> totals[] = {
        {Edit3, Label3->text(), m_shown ? m_shown->first : QString()},
        {Edit4, Label4->text(), m_shown ? m_shown->second : QString()}};
    for (const auto &[amount, label, shown] : totals) {
        const bool typed = !m_shown || amount->text() != shown;
        const bool ok = reportErrors([&] {
            const fieldvalue::Label as{label, {}, QStringLiteral("！")};
            if (typed) {
                fieldvalue::money(amount->text(), as);
            } else {
                const double value = fieldvalue::amount(amount->text(), as);
                if (!std::isfinite(value))
                    fieldvalue::checkSize(value, amount->text(), as);
            }
        });
        if (!ok) {
            amount->setFocus();
            amount->selectAll();
            return;
        }
    }
    accept();
}

void TFormxgkye::BitBtn2Click()
{
    reject();
}

void TFormxgkye::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
    if (!m_shown)
        m_shown = std::pair{Edit3->text(), Edit4->text()};
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}
