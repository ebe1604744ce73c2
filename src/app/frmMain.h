#pragma once

#include "board/AbsenceWatch.h"
#include "board/BoardGrid.h"
#include "board/BoardView.h"
#include "board/WhereaboutsBar.h"
#include "core/MainHost.h"
#include "core/TickCount.h"
#include "messaging/MailAttention.h"
#include "messaging/MessagePoll.h"
#include "messaging/ScheduledMail.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>

class FtpSync;

class AppContext;
class frmIcon;
class QAction;
class QComboBox;
class QLabel;
class QDialog;
class QMenu;
class QPushButton;
class QWidget;

// The program's one permanent window: the board grid, the boxes and the button
// that set the user's whereabouts, the menus that open every other window, and
// the six timers that do the periodic work.
class frmMain : public QMainWindow, public MainHost
{
    Q_OBJECT

public:
    explicit frmMain(AppContext& ctx, QWidget* parent = nullptr);
    ~frmMain() override;

    QWidget* hostWidget() override { return this; }

    // The loading sequence; shows the window at its end.
    void Form_Load();
    // Unloads: logs out, saves the layout, ends the program (unloaded()).
    void unload();
    // The system ends the session (log-off, shutdown, a terminate signal):
    // unload without waiting for anybody; boxes are kept for the next start,
    // and the program ends within a bounded time even if a share hangs.
    void endBySystem();

    // Group switch: re-reads the selected board and redraws the grid.
    void cboGroup_Click() override;
    // The set button.
    void cmdSettei_Click();
    // Message poll: fetch from the mail place, one window per inbox file.
    void Timer1_Shori();
    // The message windows open now.
    QList<class frmMessage*> messageWindows() const;
    // A message poll is under way (its fetch runs on a thread of its own).
    bool messagePollRunning() const { return m_poll.running(); }

    // Timer ticks, callable so tests run a tick instead of waiting for one.
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void Timer5_Timer();
    void Timer6_Timer();
    // One synchronisation run over the FTP list, unless one is still going.
    void FtpList_Sync();
    FtpSync* ftpSync() const { return m_ftpSync.get(); }

    // Every dialog opened from this window stops Timer1 and Timer2 while it is
    // open and starts them again by their settings when it closes.
    void pauseMessageTimers() override;
    void resumeMessageTimers() override;

    // Runs a dialog modally under the rule above.
    int runDialog(QDialog& dialog);
    template<typename Dialog>
    int openDialog()
    {
        pauseMessageTimers(); // before the dialog loads, which may show a box
        Dialog dialog(m_ctx, *this);
        return runDialog(dialog);
    }
    // The administrator's editors have the screen to themselves: the main
    // window is out of view while one is open.
    template<typename Editor>
    void openEditor()
    {
        const bool wasVisible = isVisible();
        hide();
        openDialog<Editor>();
        if (wasVisible)
            show();
    }

    // Rebuilds the board table and the group box from the board list and the
    // board flags, then runs the group switch.
    void reloadBoards() override;
    // Refills the destination or return box: personal entries, then the common list.
    void reloadDestinations() override;
    void reloadReturns() override;
    // Timer6 on or off by setting 104.
    void absenceWatchChanged() override;
    // Timer4 and Timer5 on or off by settings 41 and 82.
    void generalTimersChanged() override;
    void messageSettingsChanged() override;
    void applyBoxFont() override;
    void redrawBoard() override;
    void endProgram() override;
    const AbsenceWatch& absenceWatch() const { return m_absence; }
    // Heartbeats, overdue returns and the shared places' state.
    const BoardPresence& presence() const { return m_view->presence(); }

    // Shared-file work under way in this copy (an update cycle or a group
    // switch waiting on a busy board, a message poll between two messages lets
    // pending events run): a timer tick that comes then is skipped, so that no
    // such work starts inside another.
    bool sharedWorkUnderWay() const;

    // The help file at a context number.
    void showHelp(int context) override;

    bool endSetChecked() const;
    QString captionBase() const;

    // Tray icon, hot key and mail mark.
    // Brings the window back (tray left click, hot key): normal state, shown,
    // in front of other windows without taking the focus.
    void restoreMainWindow();
    // The mail-mark window while Timer2 shows it; null otherwise.
    frmIcon* mailMark() const;
    // The message viewer while it is open; null otherwise.
    class frmMsgView* viewer() const;

    QTimer Timer1;
    QTimer Timer2;
    QTimer Timer3;
    QTimer Timer4;
    QTimer Timer5;
    QTimer Timer6;

Q_SIGNALS:
    // The window has unloaded: the program ends.
    void unloaded();
    // A message viewer was opened (the place to connect its commands).
    void viewerOpened(class frmMsgView* viewer);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    struct MenuItem {
        const char16_t* caption; // null: a separator
        const char* name;        // the item's object name
        std::function<void()> run;
    };
    void addItems(QMenu* menu, std::initializer_list<MenuItem> items);
    void loadLists();
    void mnuHCol_Click(int index);
    void mnuMeadoCopy_Click();
    void mnuEndSet_Click(QAction* item);
    void mnuMLog_Click();
    void mnuMview_Click();
    void mnuMassage_Click();
    void mnuHokaSet_Click();
    bool handleKey(QKeyEvent* event);
    void updateCaptionTime();
    void layoutControls();
    void saveLayout();
    void restartTimers();

    AppContext& m_ctx;

    QWidget* m_cbr1 = nullptr;
    WhereaboutsBar* m_cbr2 = nullptr; // destination, return, set button
    QComboBox* cboGroup = nullptr;
    BoardGrid* DataGrid1 = nullptr;
    BoardView* m_view = nullptr; // the group switch, the grid's fill and marks

    QMenu* m_popup1 = nullptr; // tray menu "ポップアップ１"
    QMenu* m_popup2 = nullptr; // grid menu "ポップアップ２"
    std::array<QAction*, 7> mnuHCol {};
    QAction* mnuEndSet = nullptr;
    QAction* mnuEndSet2 = nullptr;
    QAction* mnuHokaSet = nullptr;

    // Window state.
    bool m_wasMinimized = false;
    bool m_unloaded = false;
    bool m_endWatch = false; // the bound on an end asked for by the system runs
    static constexpr int kEndBySystemLimitSeconds = 10;
    bool m_loading = false;       // Form_Load is under way
    bool m_unloadPending = false; // an unload asked for during a board change
    TickCount m_timer1Count;
    TickCount m_timer4Count;
    DispatchFailure m_dispatchFailure;
    // Past any interval setting: the first FTP run comes at the first tick.
    static constexpr int kFtpFirstRunCount = 30000;
    TickCount m_timer5Count {kFtpFirstRunCount};
    std::unique_ptr<FtpSync> m_ftpSync; // the FTP run (its worker), made at the first run
    AbsenceWatch m_absence;
    QLabel* lblStatus = nullptr; // the status line under the grid

    MessagePoll m_poll;
    MailAttention m_attention; // the mail mark and the tray blink

    // Tray icon and hot key.
    void trayIcon_RightClick(const QPoint& globalPos);
    bool canHideFromView() const;
    QPointer<class frmMsgView> m_viewer;
};
