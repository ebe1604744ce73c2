/*
 * Carries the presence work of each refresh. m_writer writes this copy's heartbeats, m_monitor
 * watches the others' heartbeats, and m_health tracks whether the shares can be reached. The plan
 * methods read settings, board state and the clock on the window's thread. beat and boardRead use
 * only their plan and these members, so a worker can run them. markOf combines the monitor's stale
 * verdict with the overdue test for one row.
 */
#include "board/BoardPresence.h"

#include "board/BoardFile.h"
#include "core/BoardRow.h"
#include "core/BoardState.h"
#include "board/ReturnDue.h"
#include "platform/Clock.h"
#include "core/AppContext.h"

BoardPresence::BoardPresence(AppContext& ctx) : m_ctx(ctx)
{
}

qint64 BoardPresence::intervalMs() const
{
    const int seconds = m_ctx.settings().intValue(41);
    // For example, a setting of 30 gives 31000, and 0 or a negative value gives 0.
    return seconds > 0 ? qint64(seconds + 1) * 1000 : 0;
}

BoardPresence::BeatPlan BoardPresence::beatPlan() const
{
    BeatPlan plan;
    plan.user = m_ctx.settings().text(SettingNo::UserName);
    plan.intervalSeconds = int(intervalMs() / 1000);
    const BoardState& board = m_ctx.board();
    for (const BoardEntry& e : board.entries) {
        // An entry is skipped if it is out of range, hidden, not logged in, or already planned, so
        // each path beats at most once.
        if (e.number < 1 || e.number > BoardState::BoardCount || !e.shown || !e.loggedIn || plan.paths.contains(e.path))
            continue;
        // Beside boards in use that read as boards only: a heartbeat folder
        // is never made beside some other file a board list names. Looked at
        // once, when the first beat there is made. (A board missing for a
        // moment keeps its heartbeat; the writer skips it.)
        if (e.use != BoardPathUse::Usable || !board.usable(e.path))
            continue;
        plan.paths.append(e.path);
        if (!m_writer.beatsBeside(e.path))
            plan.toCheck.insert(e.path);
    }
    return plan;
}

void BoardPresence::beat(const BeatPlan& plan)
{
    QStringList paths;
    for (const QString& path : plan.paths) {
        if (plan.toCheck.contains(path))
            if (const BoardFile::RawRead r = BoardFile::read(path); r.ok() && !BoardFile::readsAsBoard(r.bytes))
                continue;
        paths.append(path);
    }
    m_writer.beat(plan.user, paths, plan.intervalSeconds);
}

void BoardPresence::stop()
{
    m_writer.stop();
}

BoardPresence::LookPlan BoardPresence::lookPlan(const QString& path) const
{
    const Settings& s = m_ctx.settings();
    LookPlan plan;
    plan.path = path;
    plan.boardList = s.text(SettingNo::BoardList);
    plan.mailPlace = s.text(SettingNo::MailPlace);
    // Looks come at this copy's refresh; without one, a look per read counts
    // against a whole default interval.
    plan.intervalMs = intervalMs() > 0 ? intervalMs() : 301000;
    plan.nowMs = m_ctx.clock().monotonicMs();
    plan.now = m_ctx.clock().now();
    return plan;
}

QList<ShareHealth::Place> BoardPresence::boardRead(const LookPlan& plan)
{
    QList<ShareHealth::Place> gone;
    const std::pair<ShareHealth::Place, QString> places[] = {
        {ShareHealth::BoardList, plan.boardList},
        {ShareHealth::Board, plan.path},
        {ShareHealth::MailPlace, plan.mailPlace},
    };
    for (const auto& [place, p] : places)
        if (place == ShareHealth::Board && plan.boardAnswered ? m_health.record(place, p, true) : m_health.check(place, p))
            gone.append(place);
    // While the board cannot be reached, neither the read time nor a heartbeat look is recorded.
    if (m_health.state(ShareHealth::Board).reachable) {
        m_health.boardRead(plan.now);
        m_monitor.look(plan.path, plan.nowMs, plan.now, plan.intervalMs);
    }
    return gone;
}

QString BoardPresence::staleRowsText(int count)
{
    return count > 0 ? QStringLiteral("　応答のない人:%1人").arg(count) : QString();
}

BoardPresence::RowMark BoardPresence::markOf(const QString& path, const BoardRow& row) const
{
    RowMark mark;
    if (row.isSeparator())
        return mark;
    // Only logged-in rows can be stale, but the overdue test runs for every row that is not a
    // separator.
    if (row.login == QLatin1String("1")) {
        if (const auto seen = m_monitor.seen(path, row.name); seen && seen->stale) {
            mark.stale = true;
            mark.staleTip = staleTooltip(seen->changedLocal);
        }
    }
    const QDateTime now = m_ctx.clock().now();
    if (isOverdue(row.expectedReturn, now, row.setTime)) {
        mark.overdue = true;
        mark.overdueTip = overdueTooltip(row.expectedReturn);
    }
    return mark;
}
