#pragma once

#include "reportengine.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTimer;
class ReportPreview;

// The report designer: the template's text beside a live preview over the report's data
// links (the print tables as they stand), saved back to the template file.
class ReportDesigner : public QWidget {
    Q_OBJECT
public:
    ReportDesigner(const QString &text, const QString &fileName, const QList<ReportDataLink> &links,
                   QWidget *parent = nullptr);

    // Fits the MDI area of the main window on a 1024x768 desktop.
    QSize sizeHint() const override;

    QString text() const;
    void setText(const QString &text);
    QString fileName() const { return m_fileName; }
    bool isModified() const;
    // The last problem found in the text or its data, empty when the preview is current.
    QString problem() const { return m_problem; }
    ReportPreview *preview() const { return m_preview; }

public slots:
    // Reads the text and prepares the preview again; the previous pages stay on a problem.
    void refresh();
    // Writes the template file (asking for one when there is none); a text that does not
    // read is refused with its error, so the next print cannot break on it.
    bool save();
    bool saveAs();

signals:
    void saved(const QString &fileName, const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool writeTo(const QString &path);
    void updateTitle();

    QString m_fileName;
    QList<ReportDataLink> m_links;
    QString m_problem;
    QPlainTextEdit *m_editor = nullptr;
    ReportPreview *m_preview = nullptr;
    QLabel *m_status = nullptr;
    QTimer *m_timer = nullptr;
};
