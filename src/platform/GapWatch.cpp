/*
 * Measures the longest stall of the event loop. When the environment variable names a report file,
 * a 10 ms precise timer ticks, and each new largest gap between ticks overwrites that file with
 * the gap and the time it ended.
 */
#include "platform/GapWatch.h"

#include <QFile>
#include <QTimer>

GapWatch::GapWatch(QObject* parent)
    : QObject(parent), m_report(qEnvironmentVariable("PORLUNE_GAP_REPORT"))
{
    // With the variable unset, no timer is created and nothing is written.
    if (m_report.isEmpty())
        return;
    m_sinceStart.start();
    auto* timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &GapWatch::tick);
    timer->start(10);
}

void GapWatch::tick()
{
    const qint64 now = m_sinceStart.elapsed();
    const qint64 gap = now - m_lastMs;
    const bool first = m_lastMs == 0;
    m_lastMs = now;
    if (first || gap <= m_largestMs) // the first tick waits for the whole start
        return;
    m_largestMs = gap;
    QFile f(m_report);
    // Truncation keeps the file at a single line with the largest gap so far.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QStringLiteral("largest-gap-ms %1 at-ms %2\n").arg(gap).arg(now).toUtf8());
}
