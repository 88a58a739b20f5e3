#pragma once

#include "reportpages.h"

#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QToolBar;

// One prepared page at a zoom, with an item marked by the find.
class ReportPageView : public QWidget {
    Q_OBJECT
public:
    explicit ReportPageView(QWidget *parent = nullptr);
    void setPage(const PreparedReport *report, int page, double pixelsPerMm, int highlight);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const PreparedReport *m_report = nullptr;
    int m_page = -1;
    double m_pixelsPerMm = 1;
    int m_highlight = -1;
};

// The preview of a prepared report: page turning, zoom, find, page setup, print, saving
// and opening prepared reports, export. A plain widget: a window of its own or an MDI
// child. Dialogs and messages go through the desktop seams.
class ReportPreview : public QWidget {
    Q_OBJECT
public:
    explicit ReportPreview(const PreparedReport &report, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Fits the MDI area of the main window on a 1024x768 desktop.
    QSize sizeHint() const override;

    const PreparedReport &report() const { return m_report; }
    // Shows other pages, keeping the page number and zoom where they still apply.
    void setReport(const PreparedReport &report);

    int pageCount() const { return m_report.pageCount(); }
    int currentPage() const { return m_page; } // 0-based; -1 without pages
    void setCurrentPage(int page);

    enum class ZoomMode { Percent, PageWidth, WholePage };
    void setZoom(ZoomMode mode, double percent = 100);
    double zoomPercent() const; // as shown now
    double pixelsPerMm() const { return m_pixelsPerMm; }

    // Finds text on the pages after the last match, wrapping round once; shows the page
    // and marks the item. false when no page holds it.
    bool findText(const QString &text);
    int foundItem() const { return m_found; }

    // The printer the preview prints on, made on first use with the report's page size.
    QPrinter &printer();

    // Hides actions a host does not offer (the designer has no "打开").
    QAction *action(const QString &objectName) const;

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void zoomIn();
    void zoomOut();
    void find();
    void pageSetup();
    void print();
    void saveReport();
    void openReport();
    void exportReport(int exporter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void refresh();
    void updateZoom();
    QString askSavePath(const QString &caption, const QString &filter);

    PreparedReport m_report;
    int m_page = -1;
    ZoomMode m_zoomMode = ZoomMode::PageWidth;
    double m_percent = 100;
    double m_pixelsPerMm = 1;
    QString m_findText;
    int m_foundPage = -1;
    int m_found = -1;
    std::unique_ptr<QPrinter> m_printer;

    QToolBar *m_toolbar = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QLabel *m_pageLabel = nullptr;
    QScrollArea *m_scroll = nullptr;
    ReportPageView *m_view = nullptr;
};
