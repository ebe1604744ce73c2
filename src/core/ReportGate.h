#pragma once

#include "platform/MessageBox.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// Reports of failures found by shared-file work wait until that work has
// ended. A box runs an event loop of its own: shown while a board claim is
// held or a cycle is under way, it would keep every timer that checks for work
// under way (refresh, scheduled dispatch, FTP) idle for as long as it stands
// open, which can be hours when nobody is at the desk.
//
// While a hold is in place, a box that only reports (OK alone) is queued and
// answered with OK at once; a box that asks for a decision is shown as before.
// When the outermost hold ends the queued boxes are shown, each text once.
// A hold given a source (a timer's work) reports a failure once until it
// clears: a box its last run showed is not shown again while the failure
// repeats, and a run without it clears it. A box of the same text that is
// still open is never stacked on by another.
class ReportGate final : public IMessageBox
{
public:
    explicit ReportGate(IMessageBox& next) : m_next(next) {}

    MsgResult show(const MsgBoxRequest& request) override;

    class Hold
    {
    public:
        Hold(ReportGate& gate, const QString& source);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ReportGate& m_gate;
    };
    // Boxes wait until this (and every enclosing) hold ends.
    [[nodiscard]] Hold hold(const QString& source = {}) { return Hold(*this, source); }
    bool holding() const { return m_depth > 0; }

private:
    void release();
    MsgResult showNow(const MsgBoxRequest& request);
    static QString keyOf(const MsgBoxRequest& request);

    IMessageBox& m_next;
    int m_depth = 0;
    QString m_outerSource;
    QList<MsgBoxRequest> m_queue;
    QHash<QString, QSet<QString>> m_lastBySource;
    QHash<QString, int> m_open;
};
