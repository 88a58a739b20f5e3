#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>

#include <memory>

class BackgroundPicture;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class Tdbhouse;

namespace Ui {
class TFormmain;
}

// The main window: an MDI frame with the main menu, the navigation panel, the status bar
// and the background picture. Every screen opens through openScreen(): the other screens
// are closed first, then a fresh instance opens with the data module of the run.
class TFormmain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormmain(Tdbhouse &data, QWidget *parent = nullptr);
    ~TFormmain() override;

    QMdiArea *mdiArea() const;
    // The top menus of MainMenu1, in menu order.
    QList<QMenu *> topMenus() const;
    // Panels 0 to 4 of the status bar sb1.
    void setStatusText(int panel, const QString &text);
    QString statusText(int panel) const;

    // Closes every other screen and opens a fresh instance of the screen class named as the
    // menus name it ("TFormczgl"). Returns the new screen, or nullptr when that screen is not
    // wired yet or the open one refused to close. Not for use from inside an MDI child's own
    // handlers: the children are destroyed before it returns.
    QWidget *openScreen(const QString &className);
    // A navigation button: the rights check on its menu item, then openScreen().
    QWidget *openChecked(QAction *item, const QString &className);

    QTimer *Timer1;

public slots:
    void FormShow();
    void Timer1Timer();
    void CloseOtherForms();
    void CloseChildForms();

    void N14Click();
    void N24Click();
    void N29Click();
    void N5Click();
    void N32Click();
    void N25Click();
    void N26Click();
    void N27Click();
    void N28Click();
    void N31Click();
    void N2Click();
    void N6Click();
    void N12Click();
    void N13Click();
    void N15Click();
    void s_xzczyClick();
    void s_czysqglClick();
    void s_sjbfClick();
    void s_cshClick();
    void N9Click();
    void N4Click();
    void n22Click();

    void spSkinButton1Click();
    void spSkinButton13Click();
    void spSkinButton5Click();
    void spSkinButton6Click();
    void spSkinButton2Click();
    void spSkinButton3Click();
    void spSkinButton7Click();
    void spSkinButton4Click();
    void spSkinButton8Click();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override; // FormClose
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectHandlers();
    void destroyScreens();

    Tdbhouse &m_data;
    std::unique_ptr<Ui::TFormmain> ui;
    BackgroundPicture *Image1;
    QList<QLabel *> m_panels;
    bool m_shown = false;
};
