#include "board/BoardView.h"

#include "board/BoardAccess.h"
#include "board/BoardGrid.h"
#include "core/AppContext.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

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
    m_presence.beat();
    // Whereabouts set while a share was away, now that it may be back.
    if (pendingChangeCount(m_ctx) > 0)
        flushPendingChanges(m_ctx);
    switchGroup();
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

void BoardView::switchGroup()
{
    if (!hasBoard())
        return;
    // Released after m_switches: a box shown while switching would hold the timers.
    const auto hold = m_ctx.reports().hold();
    ++m_switches;
    const auto done = qScopeGuard([this] { --m_switches; });
    BoardState& board = m_ctx.board();
    BoardEntry& entry = board.entries[std::size_t(selectedBoardIndex())];
    board.currentPath = entry.path;
    if (!board.usable(entry.path)) {
        // A path of the board list this copy does not use: nothing there is
        // looked at, not even its heartbeats; the board choice says why.
        board.rows.clear();
        entry.rowCount = 0;
        m_grid.setRowCount(0);
        board.shownPath.clear();
        applyMarks();
        return;
    }
    entry.rowCount = Ikifile_Read(m_ctx, entry.path);
    reportOutages(m_presence.boardRead(entry.path));
    if (!Fs::exists(entry.path)) {
        // A share that is away keeps the last rows in view (marked in the
        // status line); a board file that is not there shows no rows.
        if (!Fs::isDir(QFileInfo(entry.path).absolutePath()) && board.shownPath == entry.path) {
            applyMarks();
            return;
        }
        m_grid.setRowCount(0);
        board.shownPath.clear();
        applyMarks();
        return;
    }
    show(entry.path, m_forceRedraw);
    m_forceRedraw = false;
    m_currentReadOnly = entry.readOnly;
    Q_EMIT readOnlyChanged(m_currentReadOnly);
}

void BoardView::show(const QString& path, bool force)
{
    if (!Fs::exists(path))
        return;
    BoardState& board = m_ctx.board();
    if (Fs::isReadOnly(path)) {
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

    const Fs::FileStamp stamp = Fs::stamp(path);
    if (!force && path == board.shownPath && stamp == m_shownStamp) {
        Q_EMIT taken();
        m_grid.clearChoice();
        applyMarks();
        return;
    }

    // The row table holds the board just read by the group switch; a fill of
    // another path reads it here.
    if (path != board.currentPath || board.lastReadFileStamp != stamp)
        Ikifile_Read(m_ctx, path);
    board.shownPath = path;
    board.shownStamp = board.lastReadStamp;
    m_shownStamp = board.lastReadFileStamp;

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
