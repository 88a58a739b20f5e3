#pragma once

#include <QDate>
#include <QDialog>

#include <memory>
#include <optional>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TBrDateForm;
}

// The date picker behind every ">>>" button of a date field: a month calendar opened on
// today, stepped by month and year, closed with "确定&Y" (Accepted) or "关闭&C "/Escape.
class TBrDateForm : public QDialog {
    Q_OBJECT
public:
    explicit TBrDateForm(QWidget *owner = nullptr);
    ~TBrDateForm() override;

    // The calendar's date.
    QDate GetPickedDate() const;

    QLabel *nf;
    QLabel *Label1;
    QLabel *yf;
    QLabel *Label3;
    QLabel *rq;
    QLabel *Label5;
    QCalendarWidget *Calendar;
    QPushButton *prioryear;
    QPushButton *nextyear;
    QPushButton *PrevMonthBtn;
    QPushButton *NextMonthBtn;
    QPushButton *OKBtn;
    QPushButton *cancelBtn;

public slots:
    void prioryearClick();
    void nextyearClick();
    void PrevMonthBtnClick();
    void NextMonthBtnClick();
    void OKBtnClick();
    void cancelBtnClick();
    void CalendarChange();
    void CalendarDblClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stepYears(int years);
    void showDate();

    std::unique_ptr<Ui::TBrDateForm> ui;
};

// The picker while one is open, else nullptr.
extern TBrDateForm *BrDateForm;

// Opens the picker modally over owner; the picked date, or nothing when it was closed.
std::optional<QDate> PickDate(QWidget *owner);

// Opens the picker over owner and, on "确定&Y", writes the picked date into field as
// "yyyy-MM-dd". Returns whether a date was written; the field stays as it was otherwise.
bool PickDateInto(QWidget *owner, QLineEdit *field);
