#pragma once

#include <QFile>
#include <QRegularExpression>

#include <malloc.h>

#include <algorithm>
#include <vector>

namespace bench {

// A figure of this process from /proc/self/status ("VmRSS", "VmHWM") in megabytes.
inline double memoryMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    const QString text = QString::fromLatin1(status.readAll());
    const QRegularExpression line(QStringLiteral("%1:\\s+(\\d+) kB").arg(QLatin1String(key)));
    const auto m = line.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : 0.0;
}

// Starts a new peak: freed memory goes back to the system and VmHWM falls back to the
// present resident size.
inline void resetPeak()
{
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace bench
