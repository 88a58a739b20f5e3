#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Dataset;

// A search of the find dialog: text matched against the shown text of the cells.
struct FindRequest {
    enum class Match { AnyPart, WholeField, Beginning };
    enum class Direction { All, Down, Up };

    QString text;
    QString field; // empty: every shown column
    Match match = Match::AnyPart;
    Direction direction = Direction::All;
    bool caseSensitive = false;
};

// Whether one shown text matches the request.
bool findMatches(const QString &cellText, const FindRequest &request);

// The next row after `from` (before it when searching up) whose shown text in one of
// `fields` matches; searching all rows goes on from the top and ends at `from` itself.
// -1 when no row matches or the text is empty.
int findRow(const Dataset &dataset, const QStringList &fields, const FindRequest &request, int from);
// The same over `count` rows whose shown texts `shownText` gives.
using ShownText = std::function<QString(int row, const QString &field)>;
int findRow(int count, const ShownText &shownText, const QStringList &fields, const FindRequest &request, int from);
