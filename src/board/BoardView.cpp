#include "board/BoardView.h"

#include "board/BoardAccess.h"
#include "board/BoardGrid.h"
#include "core/AppContext.h"
#include "platform/MessageBox.h"
#include "platform/WorkThread.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <optional>

BoardView::BoardView(AppContext& ctx, QComboBox& groups, BoardGrid& grid, QLabel& status, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_groups(groups), m_grid(grid), m_status(status), m_presence(ctx)
{
}

void BoardView::fillGroups(const GroupBoxItems& groups)
{
    m_groups.clear();
    m_groups.addItems(groups.items);
    m_groups.setCurrentIndex(groups.selected);
}

void BoardView::loadGroups()
{
    fillGroups(Banfile_Read(m_ctx));
}

bool BoardView::hasBoard() const
{
    return m_groups.count() > 0 && !m_groups.itemText(0).isEmpty();
}

void BoardView::reloadBoards()
{
    // The exit's logout walks only the boards chosen then: one the user is
    // logged in on now and that the new choice (or a new board list) leaves
    // out is logged out of at once, or the user would stay shown there.
    auto chosen = [this] {
        QStringList paths;
        for (const BoardEntry& e : m_ctx.board().entries)
            if (e.shown && e.loggedIn && !paths.contains(e.path))
                paths.append(e.path);
        return paths;
    };
    QStringList left = chosen();
    loadGroups();
    for (const QString& path : chosen())
        left.removeAll(path);
    Ikifile_LogoutOf(m_ctx, left);
    if (m_groups.itemText(0).isEmpty()) {
        // No board is shown any more: the group switch leaves the grid alone,
        // which would keep showing a board that is no longer chosen.
        m_grid.setRowCount(0);
        m_ctx.board().currentPath.clear();
        m_ctx.board().shownPath.clear();
    }
    redraw();
}

void BoardView::redraw()
{
    m_forceRedraw = true;
    switchGroup();
}

void BoardView::refresh()
{
    // A failure met at every refresh is boxed once, after the refresh.
    const auto hold = m_ctx.reports().hold(QStringLiteral("board refresh"));
    // Whereabouts set while a share was away, now that it may be back.
    if (pendingChangeCount(m_ctx) > 0)
        flushPendingChanges(m_ctx);
    take(true);
}

bool BoardView::selectGroup(int item)
{
    if (item < 0 || item >= m_groups.count())
        return false;
    m_groups.setCurrentIndex(item);
    switchGroup();
    return true;
}

int BoardView::selectedBoardIndex() const
{
    const BoardState& board = m_ctx.board();
    const int selected = std::max(0, m_groups.currentIndex());
    int shown = 0;
    for (int k = 0; k < BoardState::BoardCount; ++k)
        if (board.entries[std::size_t(k)].shown && ++shown == selected + 1)
            return k;
    return BoardState::BoardCount - 1;
}

void BoardView::reportOutages(const QList<ShareHealth::Place>& gone)
{
    // Each place that has just gone away is told once; the status line shows
    // it until it comes back. The box comes after the switch, so that the
    // refresh (and the status line) goes on while it is open.
    for (ShareHealth::Place p : gone) {
        const QString text = ShareHealth::outageText(p, m_presence.health().state(p).path);
        QTimer::singleShot(0, this, [this, text] {
            if (!m_stopped)
                m_ctx.msgBox().show({text, QStringLiteral("共有フォルダ接続エラー"), MsgIcon::Exclamation, MsgButtons::Ok, 0, false});
        });
    }
}

void BoardView::beat()
{
    const BoardPresence::BeatPlan plan = m_presence.beatPlan();
    BoardState& board = m_ctx.board();
    WorkThread::runWaitingFor([&] {
        QMutexLocker lock(board.workLock.get());
        m_presence.beat(plan);
    });
}

void BoardView::switchGroup()
{
    take(false);
}

void BoardView::take(bool beat)
{
    if (!hasBoard())
        return;
    // Released after m_switches: a box shown while switching would hold the timers.
    const auto hold = m_ctx.reports().hold();
    ++m_switches;
    const auto done = qScopeGuard([this] { --m_switches; });
    BoardState& board = m_ctx.board();
    const int index = selectedBoardIndex();
    const QString path = board.entries[std::size_t(index)].path;
    board.currentPath = path;
    if (!board.usable(path)) {
        // A path of the board list this copy does not use: nothing there is
        // looked at, not even its heartbeats; the board choice says why.
        if (beat)
            this->beat();
        board.rows.clear();
        board.entries[std::size_t(index)].rowCount = 0;
        m_grid.setRowCount(0);
        board.shownPath.clear();
        applyMarks();
        return;
    }
    struct Look {
        BoardReadOutcome read;
        bool folderAway = false;
        QList<ShareHealth::Place> gone;
    };
    // All the worker needs of the copy's state is taken here: while it works
    // the window's timers and painting go on.
    std::optional<BoardPresence::BeatPlan> beatPlan;
    if (beat)
        beatPlan = m_presence.beatPlan();
    BoardPresence::LookPlan lookPlan = m_presence.lookPlan(path);
    const SharedClaim::Options waits = waitsFromAWorker(board.waits);
    const int stableRows = board.lastStableRows.value(path, 0);
    const Look look = WorkThread::runWaitingFor([&] {
        QMutexLocker lock(board.workLock.get());
        Look l;
        if (beatPlan)
            m_presence.beat(*beatPlan);
        l.read = readBoardFile(path, waits, stableRows);
        if (l.read.status == BoardReadOutcome::Missing)
            l.folderAway = !Fs::isDir(QFileInfo(path).absolutePath());
        lookPlan.boardAnswered = l.read.status != BoardReadOutcome::Missing;
        l.gone = m_presence.boardRead(lookPlan);
        return l;
    });
    // The board list may have been read again while the share was looked at
    // (a dialog's timer): the entry is found again by its path.
    const int rowCount = takeBoardRead(m_ctx, look.read);
    for (BoardEntry& e : board.entries)
        if (e.number != 0 && e.path == path)
            e.rowCount = rowCount;
    reportOutages(look.gone);
    if (look.read.status == BoardReadOutcome::Missing) {
        // A share that is away keeps the last rows in view (marked in the
        // status line); a board file that is not there shows no rows.
        if (look.folderAway && board.shownPath == path) {
            applyMarks();
            return;
        }
        m_grid.setRowCount(0);
        board.shownPath.clear();
        m_shownBytes.clear();
        applyMarks();
        return;
    }
    fill(path, look.read, m_forceRedraw);
    m_forceRedraw = false;
    m_currentReadOnly = board.entries[std::size_t(selectedBoardIndex())].readOnly;
    Q_EMIT readOnlyChanged(m_currentReadOnly);
}

void BoardView::fill(const QString& path, const BoardReadOutcome& read, bool force)
{
    BoardState& board = m_ctx.board();
    if (read.readOnly) {
        for (BoardEntry& e : board.entries)
            if (e.number != 0 && e.path == path)
                e.readOnly = true;
        const int cur = m_groups.currentIndex();
        const QString mark = QStringLiteral("(読み取り専用)");
        if (cur >= 0 && !m_groups.itemText(cur).endsWith(mark))
            m_groups.setItemText(cur, m_groups.itemText(cur) + mark);
        m_currentReadOnly = true;
        Q_EMIT readOnlyChanged(true);
    }

    if (!force && path == board.shownPath && read.bytes == m_shownBytes) {
        Q_EMIT taken();
        m_grid.clearChoice();
        applyMarks();
        return;
    }
    board.shownPath = path;
    board.shownStamp = board.lastReadStamp;
    m_shownBytes = read.bytes;

    m_grid.fill(board, m_ctx.settings());
    Q_EMIT taken();
    applyMarks();
}

void BoardView::applyMarks()
{
    const int stale = m_grid.applyMarks(m_ctx.board(), m_ctx.settings(), m_presence);
    m_status.setText(m_presence.health().statusText() + BoardPresence::staleRowsText(stale)
                     + ShareHealth::pendingText(pendingChangeCount(m_ctx)));
}

void BoardView::stop()
{
    m_stopped = true;
    m_presence.stop();
}
