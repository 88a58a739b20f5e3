#pragma once

#include "gridfind.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

// The grid's find dialog. It stays open beside the grid (not modal); each "查找下一个"
// sends findRequested.
class GridFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridFindDialog(QWidget *parent = nullptr);

    // The columns offered under "查找范围" besides every column.
    void setColumns(const QStringList &fields, const QStringList &titles);
    FindRequest request() const;

    QComboBox *findText;
    QComboBox *findIn;
    QComboBox *matching;
    QComboBox *direction;
    QCheckBox *caseSensitive;
    QPushButton *findButton;
    QPushButton *closeButton;

signals:
    void findRequested(const FindRequest &request);

private:
    void findClicked();
};
