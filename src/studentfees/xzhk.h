#pragma once

#include <QDialog>
#include <QList>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Report;
class Tdbhouse;

namespace Ui {
class TFormxzhk;
}

namespace repayments {
struct Entry;
}

// "补交管理": records one repayment of the document the arrears screen filled in, previews
// its receipt and opens the receipt designer.
class TFormxzhk : public QDialog {
    Q_OBJECT
public:
    explicit TFormxzhk(QWidget *owner = nullptr, Tdbhouse *data = nullptr);
    ~TFormxzhk() override;

    // The ticked lines of the document, in list order: the lines the save pays.
    void setLines(const QList<qint64> &lineIds) { m_lineIds = lineIds; }

    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QLineEdit *Edit12;
    QLineEdit *Edit4;
    QLineEdit *Edit5;
    QLineEdit *Edit11;
    QLabel *Label3;
    QLineEdit *Edit3;
    QLineEdit *Edit6;
    QLineEdit *Edit9;
    QPushButton *BitBtn2;
    QLineEdit *Edit8;
    QPushButton *BitBtn4;
    QLineEdit *Edit10;
    QPushButton *BitBtn1;
    QComboBox *ComboBox1;
    QPushButton *prt;
    QPushButton *spSkinButton1;
    QPushButton *spSkinButton2;
    QPushButton *spSkinButton3;
    Report *rmkdst;

public slots:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn4Click();
    void prtClick();
    void spSkinButton1Click();
    void spSkinButton2Click();
    void spSkinButton3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    repayments::Entry entry() const;
    void zeroEmptyAmounts();
    void loadTemplate();
    // Writes the receipt row and shows its preview as a window over `over`.
    void previewReceipt(QWidget *over);

    std::unique_ptr<Ui::TFormxzhk> ui;
    Tdbhouse *m_data;
    QList<qint64> m_lineIds;
    bool m_shown = false;
};
