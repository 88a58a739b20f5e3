// Sorts, sums and scrolls a list grid of 100,000 rows of 10 columns and prints the
// time of each step. Run with QT_QPA_PLATFORM=offscreen where there is no display.
#include "benchdata.h"

#include "platform/grid/listgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>

namespace {

// Prints the label left-aligned in 36 columns and the step's time in milliseconds with one
// decimal.
template <typename Step>
void timed(const char *what, Step step)
{
    QElapsedTimer t;
    t.start();
    step();
    std::printf("%-36s %8.1f ms\n", what, double(t.nsecsElapsed()) / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Dataset list(QStringLiteral("bench"));
    timed("read 100,000 rows", [&] { openBenchList(list, 100000); });
    ListGrid grid;
    grid.setMultiSort(true);
    grid.setFooterVisible(true);
    grid.setFooterText(QStringLiteral("iid"), QStringLiteral("合计："));
    grid.setFooterSum(QStringLiteral("czje"));
    grid.resize(1000, 700);
    timed("show the grid", [&] {
        grid.setDataset(&list);
        grid.show();
        // Processing the events inside the step lets the first layout and paint count in its time.
        QApplication::processEvents();
    });
    timed("footer sum", [&] {
        grid.setSumsActive(true);
        grid.footerText(QStringLiteral("czje"));
    });
    timed("sort by a text column", [&] { grid.sortByTitle(list.columnOfField(QStringLiteral("xm"))); });
    // The same column clicked a second time; the label calls this sorting the other way.
    timed("sort it the other way", [&] { grid.sortByTitle(list.columnOfField(QStringLiteral("xm"))); });
    timed("sort by a number column", [&] { grid.sortByTitle(list.columnOfField(QStringLiteral("czje"))); });
    // The second argument true is what this label calls adding the column to the sort keys.
    timed("add a date column to the keys", [&] { grid.sortByTitle(list.columnOfField(QStringLiteral("czrq")), true); });
    timed("scroll through 100 pages", [&] {
        QScrollBar *bar = grid.verticalScrollBar();
        for (int page = 0; page < 100; ++page) {
            // page runs 0 to 99, so the value goes from 0 to the maximum: page 50 of a maximum of
            // 99,000 gives 50,000; repaint paints at once rather than waiting for the event loop.
            bar->setValue(bar->maximum() * page / 99);
            grid.viewport()->repaint();
        }
    });
    return 0;
}
