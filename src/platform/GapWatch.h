#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTimer;

// How long the window's thread was kept from its events: with
// PORLUNE_GAP_REPORT naming a file, a timer of 10 ms on the thread that made
// the watch notes the largest gap between two of its ticks, and writes
// "largest-gap-ms <ms> at-ms <ms since start>" to that file whenever the gap
// grows (so a copy ended by a signal leaves its figure too). Counted from the
// first tick, once the event loop runs: the start is measured elsewhere.
// Without it the watch does nothing.
class GapWatch : public QObject
{
    Q_OBJECT

public:
    explicit GapWatch(QObject* parent = nullptr);

private:
    void tick();

    QString m_report;
    QElapsedTimer m_sinceStart;
    qint64 m_lastMs = 0;
    qint64 m_largestMs = 0;
};
