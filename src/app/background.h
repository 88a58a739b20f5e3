#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QWidget>

#include <future>

// The main window's background picture, scaled smoothly to the widget's whole area, as a
// label with scaled contents shows it. The picture is decoded at the smallest of the
// decoder's sizes (eighths of the stored one) that covers the size needed, which saves
// decoding and fresh memory wherever the window is smaller than the stored picture. The
// first decoding starts, on a thread of its own, when the widget is made, for the size it
// expects; a paint at a size that picture does not cover decodes again.
class BackgroundPicture : public QWidget {
public:
    explicit BackgroundPicture(const QSize &expected, QWidget *parent = nullptr);
    ~BackgroundPicture() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Decoded {
        QImage image;
        bool whole = false; // the stored size, which nothing larger can replace
    };
    static Decoded decode(const QSize &atLeast);

    std::future<Decoded> m_prepared;
    QPixmap m_scaled;
};
