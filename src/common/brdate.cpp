/*
 * Provides the date picker dialog and the two helpers that open it. The calendar starts on today
 * in a Chinese locale, and the year and month buttons move the selected date. Each selection
 * change rewrites the year, month and day labels, and a double-click clicks "确定&Y". PickDate
 * publishes the dialog in BrDateForm while it runs modally and returns the date only when
 * accepted. PickDateInto writes that date into a line edit.
 */
#include "brdate.h"

#include "ui_brdate.h"

#include "platform/desktop/desktop.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>

#include <memory>

// Set only by PickDate for the length of its modal run; a dialog built directly leaves it nullptr.
TBrDateForm *BrDateForm = nullptr;

TBrDateForm::TBrDateForm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(new Ui::TBrDateForm)
{
    ui->setupUi(this);
    nf = ui->nf;
    Label1 = ui->Label1;
    yf = ui->yf;
    Label3 = ui->Label3;
    rq = ui->rq;
    Label5 = ui->Label5;
    Calendar = ui->Calendar;
    prioryear = ui->prioryear;
    nextyear = ui->nextyear;
    PrevMonthBtn = ui->PrevMonthBtn;
    NextMonthBtn = ui->NextMonthBtn;
    OKBtn = ui->OKBtn;
    cancelBtn = ui->cancelBtn;
    Calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    Calendar->setSelectedDate(desktop::today());

    connect(prioryear, &QPushButton::clicked, this, &TBrDateForm::prioryearClick);
    connect(nextyear, &QPushButton::clicked, this, &TBrDateForm::nextyearClick);
    connect(PrevMonthBtn, &QPushButton::clicked, this, &TBrDateForm::PrevMonthBtnClick);
    connect(NextMonthBtn, &QPushButton::clicked, this, &TBrDateForm::NextMonthBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TBrDateForm::OKBtnClick);
    connect(cancelBtn, &QPushButton::clicked, this, &TBrDateForm::cancelBtnClick);
    connect(Calendar, &QCalendarWidget::selectionChanged, this, &TBrDateForm::CalendarChange);
    connect(Calendar, &QCalendarWidget::activated, this, &TBrDateForm::CalendarDblClick);

    // Enter inside the calendar moves the focus to "确定&Y" instead of choosing at once.
    Calendar->installEventFilter(this);
    // The filter is also installed on the calendar's inner widgets, because a key press reaches
    // the focused child rather than the calendar itself.
    for (QWidget *child : Calendar->findChildren<QWidget *>())
        child->installEventFilter(this);
    // setSelectedDate above ran before selectionChanged was connected, so the labels are filled
    // here.
    showDate();
}

TBrDateForm::~TBrDateForm() = default;

QDate TBrDateForm::GetPickedDate() const
{
    return Calendar->selectedDate();
}

void TBrDateForm::stepYears(int years)
{
    const QDate current = Calendar->selectedDate();
    // The new year keeps the same month and day, and only 29 February can fail. For example,
    // 2024-02-29 stepped one year forward asks for 2025-02-29, which is invalid, so the error
    // names it and the date stays as it was.
    const QDate target(current.year() + years, current.month(), current.day());
    if (!target.isValid()) {
        desktop::error(QStringLiteral("无效的日期：%1年%2月没有%3日")
                           .arg(current.year() + years)
                           .arg(current.month())
                           .arg(current.day()));
        return;
    }
    Calendar->setSelectedDate(target);
}

void TBrDateForm::prioryearClick()
{
    stepYears(-1);
}

void TBrDateForm::nextyearClick()
{
    stepYears(1);
}

void TBrDateForm::PrevMonthBtnClick()
{
    // addMonths moves to the last valid day when needed; for example, 31 March minus one month
    // gives the end of February. Month steps therefore never fail, unlike year steps.
    Calendar->setSelectedDate(Calendar->selectedDate().addMonths(-1));
}

void TBrDateForm::NextMonthBtnClick()
{
    Calendar->setSelectedDate(Calendar->selectedDate().addMonths(1));
}

void TBrDateForm::OKBtnClick()
{
    accept();
}

void TBrDateForm::cancelBtnClick()
{
    reject();
}

void TBrDateForm::CalendarChange()
{
    showDate();
}

void TBrDateForm::CalendarDblClick()
{
    // Enter never gets here because the filter takes it, so this is reached by a double-click,
    // which closes Accepted through the same button.
    OKBtn->click();
}

void TBrDateForm::showDate()
{
    const QDate d = Calendar->selectedDate();
    nf->setText(QString::number(d.year()));
    yf->setText(QString::number(d.month()));
    rq->setText(QString::number(d.day()));
}

void TBrDateForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog is centred on the primary screen's available area after the base show. With no
    // primary screen, the position is left as it is.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    showDate();
    Calendar->setFocus();
}

bool TBrDateForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true stops the key, so the calendar does not act on Enter. A further Enter
            // then goes to the focused OK button, which is outside the filtered widgets.
            OKBtn->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<QDate> PickDate(QWidget *owner)
{
    // Owned here, so the dialog is destroyed whenever PickDate returns.
    std::unique_ptr<TBrDateForm> dialog(new TBrDateForm(owner));
    BrDateForm = dialog.get();
    // The guard resets BrDateForm on every return path. It is declared after the dialog, so it
    // runs before the dialog is destroyed.
    struct Reset {
        ~Reset() { BrDateForm = nullptr; }
    } reset;
    if (desktop::execDialog(dialog.get()) != QDialog::Accepted)
        return std::nullopt;
    return dialog->GetPickedDate();
}

bool PickDateInto(QWidget *owner, QLineEdit *field)
{
    const std::optional<QDate> date = PickDate(owner);
    if (!date)
        return false;
    // Only reached on accept; for example, 5 March 2024 is written as "2024-03-05".
    field->setText(date->toString(QStringLiteral("yyyy-MM-dd")));
    return true;
}
