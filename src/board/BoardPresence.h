#pragma once

#include "board/Heartbeat.h"
#include "board/ShareHealth.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

class AppContext;
struct BoardRow;

// What the board refresh adds to the rows it shows: this copy's heartbeat,
// the others' seen from here, overdue returns, and whether the shared places
// can be reached. The main window calls it at its refresh and paints what it
// answers.
class BoardPresence
{
public:
    explicit BoardPresence(AppContext& ctx);

    // The refresh interval of this copy in milliseconds (the board refresh runs
    // when its one-second count exceeds setting 41); 0 when it does not refresh.
    qint64 intervalMs() const;

    // What a beat needs of the copy's state, taken on the window's thread,
    // so that the beat itself (share work only) can run on another.
    struct BeatPlan {
        QString user;
        QStringList paths;
        QSet<QString> toCheck; // not beaten beside yet: read as a board first
        int intervalSeconds = 0;
    };
    BeatPlan beatPlan() const;
    // This copy's heartbeat on every board it is logged in to.
    void beat(const BeatPlan& plan);
    void beat() { beat(beatPlan()); }
    // Clean exit: the heartbeats go.
    void stop();

    // The same for a look after a board was read.
    struct LookPlan {
        QString path, boardList, mailPlace;
        bool boardAnswered = false; // the read has just shown the board reachable
        qint64 intervalMs = 0;
        qint64 nowMs = 0;
        QDateTime now;
    };
    LookPlan lookPlan(const QString& path) const;
    // After the board at plan.path was read: looks at its heartbeats and at
    // the shared places (the board itself only when the read did not answer).
    // Returns the places that have just become unreachable (each reported
    // once, until it comes back).
    QList<ShareHealth::Place> boardRead(const LookPlan& plan);

    struct RowMark {
        bool stale = false;
        QString staleTip;
        bool overdue = false;
        QString overdueTip;
    };
    // Marks of one row of the board at path, as of now.
    RowMark markOf(const QString& path, const BoardRow& row) const;
    // The status line's count of rows shown stale (empty when none).
    static QString staleRowsText(int count);

    const ShareHealth& health() const { return m_health; }
    const HeartbeatMonitor& monitor() const { return m_monitor; }

private:
    AppContext& m_ctx;
    HeartbeatWriter m_writer;
    HeartbeatMonitor m_monitor;
    ShareHealth m_health;
};
