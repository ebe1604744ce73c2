#include "core/ReportGate.h"

#include "platform/WorkThread.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

ReportGate::Hold::Hold(ReportGate& gate, const QString& source) : m_gate(gate)
{
    if (m_gate.m_depth++ == 0)
        m_gate.m_outerSource = source;
}

ReportGate::Hold::~Hold()
{
    m_gate.release();
}

QString ReportGate::keyOf(const MsgBoxRequest& request)
{
    return request.title + QChar(0x1f) + request.text;
}

MsgResult ReportGate::show(const MsgBoxRequest& request)
{
    // Shared-file work on a work thread reports through here: boxes, and the
    // queue they wait in, belong to the window's thread, which is waiting for
    // that work with its events going on.
    if (QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread()) {
        MsgResult answer = MsgResult::Ok;
        WorkThread::onAppThread([&] { answer = show(request); });
        return answer;
    }
    if (m_depth > 0 && request.buttons == MsgButtons::Ok) {
        m_queue.append(request);
        return MsgResult::Ok;
    }
    return showNow(request);
}

MsgResult ReportGate::showNow(const MsgBoxRequest& request)
{
    const QString key = keyOf(request);
    if (request.buttons == MsgButtons::Ok && m_open.value(key) > 0)
        return MsgResult::Ok; // the same report stands open already
    ++m_open[key];
    const MsgResult answer = m_next.show(request);
    if (--m_open[key] == 0)
        m_open.remove(key);
    return answer;
}

void ReportGate::release()
{
    if (--m_depth > 0)
        return;
    const QString outer = m_outerSource;
    m_outerSource.clear();
    // Taken before any box: a box lets timers run, and their work queues anew.
    const QList<MsgBoxRequest> queued = std::exchange(m_queue, {});
    QSet<QString> now;
    QList<MsgBoxRequest> toShow;
    for (const MsgBoxRequest& r : queued) {
        const QString key = keyOf(r);
        if (now.contains(key))
            continue;
        now.insert(key);
        toShow.append(r);
    }
    if (!outer.isEmpty()) {
        const QSet<QString> before = std::exchange(m_lastBySource[outer], now);
        toShow.removeIf([&](const MsgBoxRequest& r) { return before.contains(keyOf(r)); });
    }
    for (const MsgBoxRequest& r : toShow)
        showNow(r);
}
