#pragma once

#include "reportengine.h"
#include "reportpages.h"
#include "reporttemplate.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class Dataset;
class QWidget;
class ReportDesigner;
class ReportPreview;

// The report component of a screen: a template loaded from report/<name>.rmf, the data
// links it reads, the prepared pages, and the preview and designer windows.
//
//     rmkdst = new Report(this);
//     rmkdst->addDataLink(link);   // for each dataset the template names
//     rmkdst->loadFromFile(desktop::programFolder() + "/report/sdgrk1w.rmf");
//     rmkdst->showPreview(this);   // prepares, then shows the preview window
//     rmkdst->design(this);        // the designer on the loaded template
class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    // Loads a template file. A missing file changes nothing and returns false without a
    // message; a file that is not a valid template is shown as an error and changes nothing.
    bool loadFromFile(const QString &path);
    // Takes template text; throws ReportError (nothing changed) when it does not read.
    void loadFromText(const QString &text);
    QString templateText() const { return m_text; }
    QString fileName() const { return m_fileName; } // the file loaded or saved last
    void setFileName(const QString &path) { m_fileName = path; }
    const ReportTemplate &reportTemplate() const { return m_template; }

    // Adds a data link, replacing one of the same name.
    void addDataLink(const ReportDataLink &link);
    QList<ReportDataLink> dataLinks() const { return m_links; }

    // Lays out the pages; throws ReportError (the pages laid out before stay) when a
    // dataset cannot be read or the template names a dataset or field that is not there.
    void prepare();
    const PreparedReport &prepared() const { return m_prepared; }

    // Prepares and shows the preview over parent; a failure to prepare is shown as an
    // error and gives nullptr. The preview keeps its own copy of the pages and deletes
    // itself when closed.
    ReportPreview *showPreview(QWidget *parent = nullptr);
    // Opens the designer on the loaded template; what it saves is loaded here too.
    ReportDesigner *design(QWidget *parent = nullptr);

    // The template of a report that has not loaded any file.
    static QString emptyTemplateText();

private:
    QString m_text;
    QString m_fileName;
    ReportTemplate m_template;
    QList<ReportDataLink> m_links;
    PreparedReport m_prepared;
};

// How the preview and designer windows are shown. The default makes them windows of
// their own over the parent's window (usable over a modal form); the main window may
// install a host that places them in its MDI area instead. The window deletes itself
// when closed.
using ReportWindowHost = std::function<void(QWidget *window, QWidget *parent)>;
void setReportWindowHost(ReportWindowHost host);
void showReportWindow(QWidget *window, QWidget *parent);
// Closes a window shown that way: its MDI frame when it has one, else itself.
void closeReportWindow(QWidget *window);
