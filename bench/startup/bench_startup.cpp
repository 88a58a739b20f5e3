// Start-up: the program from its start to its first painted main window (before the login,
// which it asks for a second later), against a bare Qt Widgets program to its first painted
// window. Each run is a process of its own, the two taken in turns; each child marks its
// steps on the monotonic clock (startupmark.h), from which this prints where the time goes.
// The platform is QT_QPA_PLATFORM's (offscreen when unset; run under xvfb-run with xcb to
// count the display server too).
//
//     bench_startup [runs]      (default 20)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One run of a child: each mark's time since the process was started, in ms, in the order
// given. Empty when the child failed.
QList<QPair<QString, double>> runChild(const QString &program, const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 start = monotonicNs();
    child.start(program, arguments);
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    QList<QPair<QString, double>> marks;
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("mark ")))
            continue;
        const qsizetype space = line.lastIndexOf(u' ');
        marks.append({line.mid(5, space - 5), (line.mid(space + 1).toLongLong() - start) / 1e6});
    }
    return marks;
}

struct Steps {
    QStringList order;
    QMap<QString, std::vector<double>> at; // mark -> ms since start, per run

    void add(const QList<QPair<QString, double>> &marks)
    {
        for (const auto &[name, ms] : marks) {
            if (!order.contains(name))
                order << name;
            at[name].push_back(ms);
        }
    }
    // Each step's median time and its median share of the run.
    void print(QTextStream &out, const char *title) const
    {
        out << title << ": painted after " << QString::number(median(at.value(QStringLiteral("painted"))), 'f', 1)
            << " ms" << Qt::endl;
        double before = 0;
        for (const QString &name : order) {
            const double ms = median(at.value(name));
            out << "  to " << name << ": " << QString::number(ms, 'f', 1) << " ms (step "
                << QString::number(ms - before, 'f', 1) << " ms)" << Qt::endl;
            before = ms;
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    QTextStream out(stdout);

    // A program folder of its own: the local file the build laid out, settings written there.
    QTemporaryDir folder;
    const QString local = QStringLiteral(EXAMDESK_BIN "/dat/kvqdemo.db");
    if (!folder.isValid() || !QDir(folder.path()).mkdir(QStringLiteral("dat"))
        || !QFile::copy(local, folder.path() + QStringLiteral("/dat/kvqdemo.db"))) {
        out << "cannot copy " << local << " (build the program first)" << Qt::endl;
        return 1;
    }
    const QString here = QCoreApplication::applicationDirPath();
    const QString bare = here + QStringLiteral("/startup_bare");
    const QString program = here + QStringLiteral("/startup_app");

    // One run of each first, not counted: the files are read from disk once.
    runChild(bare, {});
    runChild(program, {folder.path()});
    Steps bareSteps;
    Steps appSteps;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        const auto b = runChild(bare, {});
        const auto a = runChild(program, {folder.path()});
        if (b.isEmpty() || a.isEmpty() || b.last().first != QLatin1String("painted")
            || a.last().first != QLatin1String("painted")) {
            out << "a child failed" << Qt::endl;
            return 1;
        }
        bareSteps.add(b);
        appSteps.add(a);
        ratios.push_back(a.last().second / b.last().second);
    }
    out << runs << " runs each, platform " << qgetenv("QT_QPA_PLATFORM") << Qt::endl;
    bareSteps.print(out, "anchor: bare Qt Widgets program");
    appSteps.print(out, "program");
    out << "ratio (median of the runs' own): " << QString::number(median(ratios), 'f', 2) << Qt::endl;
    return 0;
}
