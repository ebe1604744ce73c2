#pragma once

#include "board/BoardAccess.h"
#include "board/BoardPresence.h"
#include "platform/FileOps.h"

#include <QObject>
#include <QString>

class AppContext;
class BoardGrid;
class QComboBox;
class QLabel;
struct GroupBoxItems;

// What the main window shows of the boards: the group box's items, the board
// its selection names read and filled into the grid, the presence marks and
// the status line under it. The group switch, the redraw and the refresh are
// decided here; the window wires them to its controls, menus and timers.
class BoardView : public QObject
{
    Q_OBJECT

public:
    BoardView(AppContext& ctx, QComboBox& groups, BoardGrid& grid, QLabel& status, QObject* parent = nullptr);

    // The board table and the group box from the board list; the group used
    // last is selected.
    void loadGroups();
    // The same after the board list or the board choice changed: a board the
    // user is logged in on and that the new choice leaves out is logged out of
    // at once. Then the switch, redrawing.
    void reloadBoards();

    // The group switch: reads the selected board and shows it when it changed.
    void switchGroup();
    // The next switch redraws even an unchanged board.
    void forceRedraw() { m_forceRedraw = true; }
    void redraw();
    // The board refresh: whereabouts kept while a share was away written,
    // then this copy's heartbeat and the group switch.
    void refresh();
    // Group box item (F1 to F12): selected and switched to; false when there
    // is no such item.
    bool selectGroup(int item);

    // The board table entry of the group box's selected item.
    int selectedBoardIndex() const;
    // Some board is chosen (the group box is not the one empty item).
    bool hasBoard() const;
    bool currentReadOnly() const { return m_currentReadOnly; }
    // Group switches under way (their waits let timer ticks run).
    bool switching() const { return m_switches > 0; }

    BoardPresence& presence() { return m_presence; }
    // This copy's heartbeat on every board it is logged in to, written on a
    // work thread (the window's events going on).
    void beat();
    const BoardPresence& presence() const { return m_presence; }

    // Clean exit: the heartbeats go; an outage found later is not boxed.
    void stop();

Q_SIGNALS:
    // The board was taken (read and shown, or found unchanged) now.
    void taken();
    // The board shown is read-only, or not.
    void readOnlyChanged(bool readOnly);

private:
    // The group switch, with this copy's heartbeat first when beat is set. The
    // share is looked at off the window's thread (WorkThread): the board read
    // once, the heartbeats beside it listed once, the other places looked at;
    // the grid keeps what it shows until the answer is in.
    void take(bool beat);
    // Fills the grid from the board read at path unless it is the one shown
    // and unchanged (or force is set); marks a read-only board in the group box.
    void fill(const QString& path, const BoardReadOutcome& read, bool force);
    void fillGroups(const GroupBoxItems& groups);
    void applyMarks();
    void reportOutages(const QList<ShareHealth::Place>& gone);

    AppContext& m_ctx;
    QComboBox& m_groups;
    BoardGrid& m_grid;
    QLabel& m_status;
    BoardPresence m_presence;
    QByteArray m_shownBytes; // of the board the grid was filled from last
    bool m_forceRedraw = false;
    bool m_currentReadOnly = false;
    bool m_stopped = false;
    int m_switches = 0;
};
