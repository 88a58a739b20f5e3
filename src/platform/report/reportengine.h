#pragma once

#include "reportpages.h"
#include "reporttemplate.h"

#include <QList>
#include <QString>
#include <QStringList>

class Dataset;

struct ReportSortKey {
    QString field;
    bool numeric = false; // compare as numbers ("10" after "9")
};

// A named dataset that templates read ("qkhdb_s"). A closed dataset is opened with the
// statement on the named connection when the report is prepared; an open one is read as
// it stands. A detail link gives, for each row of its master link, the rows whose key
// field holds the master row's value. Master rows and each master row's detail rows come
// in the link's order; without one, in the dataset's.
struct ReportDataLink {
    QString name;
    Dataset *dataset = nullptr; // not owned
    QString connectionName;
    QString statement;
    QString master;
    QString keyField;
    QList<ReportSortKey> order;
};

// Lays out a template over its data links: report title, then for each master row its
// band, its detail rows (with the detail header again on each page) and its footer, page
// headers and footers on every page, the summary at the end. With a master band and no
// master row there are no pages. Page counts are filled in once every page is laid out.
// Throws ReportError when a dataset cannot be opened or the template names a dataset or
// field that is not there.
PreparedReport prepareReport(const ReportTemplate &report, const QList<ReportDataLink> &links);
