#pragma once

#include <QObject>

class QLineEdit;
class QPushButton;
class QWidget;

// A period typed in two date fields, "from" and "to", each with its ">>>" button that picks
// a date from a calendar. A button shows only while its field or the button itself has the
// focus; picking the first date moves the focus on to the second field.
class DateRange : public QObject {
    Q_OBJECT
public:
    DateRange(QWidget *form, QLineEdit *from, QPushButton *pickFrom, QLineEdit *to, QPushButton *pickTo);

    // from = today - days, to = today.
    void setLastDays(int days);

public slots:
    // The buttons' handlers, for screens that name them.
    void pickFrom();
    void pickTo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
    QLineEdit *m_from;
    QPushButton *m_pickFrom;
    QLineEdit *m_to;
    QPushButton *m_pickTo;
};
