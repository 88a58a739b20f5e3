/*
 * Matches one shown cell text by match mode and case, then scans rows in the requested direction,
 * testing each given field until one matches. The Dataset overload adapts displayText into a
 * ShownText, so both overloads share one scan.
 */
#include "gridfind.h"

#include "platform/db/dataset.h"

bool findMatches(const QString &cellText, const FindRequest &request)
{
    const Qt::CaseSensitivity cs = request.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    switch (request.match) {
    case FindRequest::Match::WholeField:
        return cellText.compare(request.text, cs) == 0;
    case FindRequest::Match::Beginning:
        return cellText.startsWith(request.text, cs);
    case FindRequest::Match::AnyPart:
        break;
    }
    return cellText.contains(request.text, cs);
}

int findRow(const Dataset &dataset, const QStringList &fields, const FindRequest &request, int from)
{
    return findRow(
        dataset.count(), [&](int row, const QString &field) { return dataset.displayText(row, field); }, fields,
        request, from);
}

int findRow(int count, const ShownText &shownText, const QStringList &fields, const FindRequest &request, int from)
{
    // An empty text, no rows or no fields return -1 before any scan.
    if (request.text.isEmpty() || count == 0 || fields.isEmpty())
        return -1;
    auto rowMatches = [&](int row) {
        for (const QString &field : fields) {
            if (findMatches(shownText(row, field), request))
                return true;
        }
        return false;
    };
    switch (request.direction) {
    case FindRequest::Direction::Down:
        // Down starts after from; a from of -1 starts at row 0.
        for (int row = qMax(from + 1, 0); row < count; ++row) {
            if (rowMatches(row))
                return row;
        }
        return -1;
    case FindRequest::Direction::Up:
        // Up starts just above from; a from past the end is clamped, so count 5 with from 9 starts
        // at row 4.
        for (int row = qMin(from, count) - 1; row >= 0; --row) {
            if (rowMatches(row))
                return row;
        }
        return -1;
    case FindRequest::Direction::All:
        break;
    }
    // An invalid from starts at count - 1, so the first row tested is 0. Steps 1..count visit each
    // row once, ending on from itself: count 4 with from 2 tests rows 3, 0, 1, 2.
    const int start = from >= 0 && from < count ? from : count - 1;
    for (int step = 1; step <= count; ++step) {
        const int row = (start + step) % count;
        if (rowMatches(row))
            return row;
    }
    return -1;
}
