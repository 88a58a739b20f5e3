#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QToolButton;

// A side panel with a caption bar whose button rolls the panel in to a narrow strip
// (showing the caption downwards) and out again.
class SidePanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit SidePanel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // The widget shown below the caption bar; the panel takes it over.
    void setContent(QWidget *content);
    bool isRolled() const { return m_rolled; }

public slots:
    void setRolled(bool rolled);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutChildren();

    QString m_caption;
    QWidget *m_bar;
    QLabel *m_title;
    QToolButton *m_roll;
    QWidget *m_content = nullptr;
    bool m_rolled = false;
    int m_openWidth = 0;
};
