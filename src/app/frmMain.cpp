#include "app/frmMain.h"

#include "board/BoardAccess.h"
#include "board/OwnWhereabouts.h"
#include "board/WhereaboutsLists.h"
#include "board/frmAutoInput.h"
#include "board/frmIkisaki.h"
#include "core/AppContext.h"
#include "core/SharedRoutines.h"
#include "core/Version.h"
#include "core/WindowPlace.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmFilePath.h"
#include "dialogs/frmFilePath2.h"
#include "dialogs/frmHSettei.h"
#include "dialogs/frmKSettei.h"
#include "dialogs/frmKeijiban.h"
#include "dialogs/frmKobetsu.h"
#include "dialogs/frmUser.h"
#include "editors/frmFTPEdit.h"
#include "editors/frmKFEdit.h"
#include "editors/frmKLEdit.h"
#include "ftp/FtpSync.h"
#include "memo/frmInfomation.h"
#include "messaging/Mailbox.h"
#include "messaging/frmMSettei.h"
#include "messaging/frmMailSend.h"
#include "messaging/frmMessage.h"
#include "messaging/frmReceive.h"
#include "messaging/frmUnsent.h"
#include "msglog/ViewerCommands.h"
#include "msglog/frmMsgView.h"
#include "platform/GlobalHotKey.h"
#include "platform/HelpViewer.h"
#include "platform/MessageBox.h"
#include "platform/NativeWindow.h"
#include "platform/StartTrace.h"
#include "platform/TrayIcon.h"
#include "platform/Twips.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Room the layout keeps beside and below the grid, in twips.
// Height, width, left and top of the window.
constexpr WindowPlaceSettings kPlace {1, 2, 3, 4};
constexpr int kSideMarginTwips = 110;
constexpr int kBottomMarginTwips = 1170;

} // namespace

frmMain::frmMain(AppContext& ctx, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_absence(ctx), m_poll(ctx, *this),
      m_attention(ctx, [this] { return m_poll.messageOpen(); })
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(captionBase());
    for (QTimer* t : {&Timer1, &Timer2, &Timer3, &Timer4, &Timer5, &Timer6})
        t->stop();
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer3.setObjectName(QStringLiteral("Timer3"));
    Timer4.setObjectName(QStringLiteral("Timer4"));
    Timer5.setObjectName(QStringLiteral("Timer5"));
    Timer6.setObjectName(QStringLiteral("Timer6"));
    Timer1.setInterval(1000);
    Timer2.setInterval(10000);
    Timer3.setInterval(10000);
    Timer4.setInterval(1000);
    Timer5.setInterval(1000);
    Timer6.setInterval(10000);
    connect(&Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    connect(&Timer2, &QTimer::timeout, this, &frmMain::Timer2_Timer);
    connect(&Timer3, &QTimer::timeout, this, &frmMain::Timer3_Timer);
    connect(&Timer4, &QTimer::timeout, this, &frmMain::Timer4_Timer);
    connect(&Timer5, &QTimer::timeout, this, &frmMain::Timer5_Timer);
    connect(&Timer6, &QTimer::timeout, this, &frmMain::Timer6_Timer);

    buildControls();
    buildMenus();

    // Tray icon and hot key: a left click or the hot key brings the window
    // back, a right click opens the tray menu; the tip follows the caption.
    ITrayIcon& tray = m_ctx.trayIcon();
    connect(&tray, &ITrayIcon::leftClicked, this, &frmMain::restoreMainWindow);
    connect(&tray, &ITrayIcon::rightClicked, this, &frmMain::trayIcon_RightClick);
    connect(this, &QWidget::windowTitleChanged, this, [this](const QString& caption) {
        ITrayIcon& t = m_ctx.trayIcon();
        if (t.isAdded())
            t.modify(m_attention.trayPicture(), caption);
    });
    connect(&m_ctx.hotKey(), &IGlobalHotKey::activated, this, &frmMain::restoreMainWindow);
}

frmMain::~frmMain()
{
    // A window destroyed without its unload still gives back the tray icon
    // and the hot key; the mail mark goes with m_attention.
    if (!m_unloaded) {
        m_ctx.trayIcon().remove();
        m_ctx.hotKey().unregisterHotKey();
    }
}

QString frmMain::captionBase() const
{
    return mainCaption();
}

void frmMain::addItems(QMenu* menu, std::initializer_list<MenuItem> items)
{
    for (const MenuItem& item : items) {
        if (!item.caption) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromUtf16(item.caption));
        a->setObjectName(QString::fromLatin1(item.name));
        connect(a, &QAction::triggered, this, item.run);
    }
}

void frmMain::buildControls()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Frame1"));
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);

    m_cbr1 = new QWidget(central);
    m_cbr1->setObjectName(QStringLiteral("cbr1"));
    auto* h1 = new QHBoxLayout(m_cbr1);
    h1->setContentsMargins(0, 0, 0, 0);
    cboGroup = new QComboBox(m_cbr1);
    cboGroup->setObjectName(QStringLiteral("cboGroup"));
    cboGroup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    h1->addWidget(cboGroup, 1);

    m_cbr2 = new WhereaboutsBar(central);

    DataGrid1 = new BoardGrid(central);
    connect(DataGrid1, &BoardGrid::menuRequested, this, [this](const QPoint& globalPos) {
        mnuHokaSet->setEnabled(!m_view->currentReadOnly() && m_view->hasBoard());
        m_popup2->popup(globalPos);
    });

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    statusBar()->setObjectName(QStringLiteral("stbStatus"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(lblStatus, 1);
    m_view = new BoardView(m_ctx, *cboGroup, *DataGrid1, *lblStatus, this);
    connect(m_view, &BoardView::taken, this, &frmMain::updateCaptionTime);
    connect(m_view, &BoardView::readOnlyChanged, this, [this](bool readOnly) { mnuHokaSet->setEnabled(!readOnly); });

    v->addWidget(m_cbr1);
    v->addWidget(m_cbr2);
    v->addWidget(DataGrid1, 1);
    setCentralWidget(central);

    for (QWidget* w : {static_cast<QWidget*>(cboGroup), static_cast<QWidget*>(DataGrid1),
                       static_cast<QWidget*>(m_cbr2->setButton())})
        w->installEventFilter(this);

    connect(cboGroup, &QComboBox::activated, this, [this] { cboGroup_Click(); });
    connect(m_cbr2->setButton(), &QPushButton::clicked, this, &frmMain::cmdSettei_Click);
    connect(DataGrid1, &QTableWidget::cellDoubleClicked, this, [this] {
        if (QAction* a = findChild<QAction*>(QStringLiteral("mnuMassage")); a && a->isEnabled())
            a->trigger();
    });
}

void frmMain::buildMenus()
{
    // The menu table: caption, object name, what the item runs; a row of
    // nulls is a separator.
    const MenuItem separator {nullptr, nullptr, {}};
    QMenuBar* bar = menuBar();
    auto menu = [bar](const QString& caption, const char* name) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto popup = [this](const QString& caption, const char* name) {
        auto* m = new QMenu(caption, this);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    addItems(menu(QStringLiteral("ファイル"), "mnuFile"), {
        {u"共有ファイルの場所の設定", "mnuKyoyu", [this] { openDialog<frmFilePath>(); }},
        {u"個別ファイルの場所の設定", "mnuKobetsuF", [this] { openDialog<frmFilePath2>(); }},
        separator,
        {u"メッセージビューワ起動", "mnuMview", [this] { mnuMview_Click(); }},
        {u"メッセージログを見る", "mnuMLog", [this] { mnuMLog_Click(); }},
        {u"行き先ログを見る", "mnuGoLog", [this] { openWhereaboutsLog(m_ctx); }},
        separator,
        {u"Porluneを終了する", "mnuEnd", [this] { unload(); }},
    });

    QMenu* view = menu(QStringLiteral("表示"), "mnuView");
    for (int i = 0; i < BoardGrid::ColumnCount; ++i) {
        QAction* a = view->addAction(QString::fromUtf16(BoardGrid::column(i).menuCaption));
        a->setObjectName(QStringLiteral("mnuHCol%1").arg(i));
        a->setProperty("index", i);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, i] { mnuHCol_Click(i); });
        mnuHCol[std::size_t(i)] = a;
    }
    addItems(view, {
        separator,
        {u"未受信ﾒｯｾｰｼﾞ一覧", "mnuReceive", [this] { openDialog<frmReceive>(); }},
        {u"未送信メッセージ一覧", "mnuUnsent", [this] { openDialog<frmUnsent>(); }},
        separator,
        {u"今日は何の日？", "mnuNani", [this] { openDialog<frmInfomation>(); }},
    });

    QAction* massage = bar->addAction(QStringLiteral("ﾒｯｾｰｼﾞ"));
    massage->setObjectName(QStringLiteral("mnuMassage"));
    connect(massage, &QAction::triggered, this, &frmMain::mnuMassage_Click);
    QAction* update = bar->addAction(QStringLiteral("更新"));
    update->setObjectName(QStringLiteral("mnuUpdate"));
    connect(update, &QAction::triggered, this, [this] {
        Timer1_Shori();
        cboGroup_Click();
    });

    QMenu* settings = menu(QStringLiteral("設定"), "mnuSettei");
    addItems(settings, {
        {u"ユーザ情報", "mnuUser", [this] { openDialog<frmUser>(); }},
        {u"基本設定", "mnuBasic", [this] { openDialog<frmKSettei>(); }},
        {u"掲示板の選択", "mnuBanSel", [this] { openDialog<frmKeijiban>(); }},
        {u"個別入力", "mnuKobetsu", [this] { openDialog<frmKobetsu>(); }},
        {u"自動入力", "mnuAutoInput", [this] { openDialog<frmAutoInput>(); }},
        {u"メッセージ", "mnuMSettei", [this] { openDialog<frmMSettei>(); }},
        {u"表示設定", "mnuHyojiS", [this] { openDialog<frmHSettei>(); }},
        separator,
        {u"今日は終了時に自動入力しない", "mnuEndSet", [this] { mnuEndSet_Click(mnuEndSet); }},
    });

    addItems(menu(QStringLiteral("管理者用"), "mnuKanri"), {
        {u"掲示板ファイルエディタ", "mnuIkisakiEdit", [this] { openEditor<frmKFEdit>(); }},
        {u"掲示板リストエディタ", "mnuKeijibanEdit", [this] { openEditor<frmKLEdit>(); }},
        {u"FTPリストエディタ", "mnuFtpEdit", [this] { openEditor<frmFTPEdit>(); }},
    });

    addItems(menu(QStringLiteral("ヘルプ"), "mnuHelp"), {
        {u"目次", "mnuMokuji", [this] { showHelp(11); }},
        {u"ﾊﾞｰｼﾞｮﾝ情報", "mnuVersion", [this] { openDialog<frmAbout>(); }},
        {u"作者ﾎｰﾑﾍﾟｰｼﾞへ", "mnuHomePage",
         [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://porlune.example.jp/"))); }},
    });

    m_popup1 = popup(QStringLiteral("ポップアップ１"), "mnuPopup1");
    addItems(m_popup1, {
        {u"メッセージ確認", "mnuMassageCheck", [this] { Timer1_Shori(); }},
        {u"Porluneを終了する", "mnuP_End", [this] { unload(); }},
    });

    m_popup2 = popup(QStringLiteral("ポップアップ２"), "mnuPopup2");
    addItems(m_popup2, {
        {u"他の人の行き先をセット", "mnuHokaSet", [this] { mnuHokaSet_Click(); }},
        {u"ﾒｰﾙｱﾄﾞﾚｽをｺﾋﾟｰ", "mnuMeadoCopy", [this] { mnuMeadoCopy_Click(); }},
        separator,
        {u"今日は終了時に自動入力しない", "mnuEndSet2", [this] { mnuEndSet_Click(mnuEndSet2); }},
    });

    mnuEndSet = settings->findChild<QAction*>(QStringLiteral("mnuEndSet"));
    mnuEndSet2 = m_popup2->findChild<QAction*>(QStringLiteral("mnuEndSet2"));
    mnuHokaSet = m_popup2->findChild<QAction*>(QStringLiteral("mnuHokaSet"));
    mnuEndSet->setCheckable(true);
    mnuEndSet2->setCheckable(true);
    mnuHokaSet->setEnabled(false);
}

void frmMain::Form_Load()
{
    const Settings& s = m_ctx.settings();
    m_loading = true;
    const auto loaded = qScopeGuard([this] { m_loading = false; });
    // 1. hidden while it is built; the FTP counter runs the first sync at once.
    hide();
    m_timer5Count.restart(kFtpFirstRunCount);
    setWindowTitle(captionBase());

    // 2.
    m_attention.resetTrayPicture();
    m_ctx.trayIcon().add(m_attention.trayPicture(), windowTitle());
    StartTrace::mark("tray");

    // 4.
    s.intValue(39) == 1 ? Timer2.start() : Timer2.stop();
    s.intValue(40) == 1 ? Timer3.start() : Timer3.stop();

    // 5. a key that cannot be had is not reported; it simply does nothing.
    if (s.intValue(63) == 1)
        m_ctx.hotKey().registerHotKey(s.intValue(64));
    StartTrace::mark("hot key");

    // 6. window geometry from twips.
    WindowPlace::restore(*this, s, kPlace);

    // 7. the bands of cbr2: order, widths, rows.
    m_cbr2->arrange(s);

    // 8 and 12. grid headers, widths and the column menu.
    DataGrid1->applySettings(s);
    for (int i = 0; i < BoardGrid::ColumnCount; ++i)
        mnuHCol[std::size_t(i)]->setChecked(!DataGrid1->isColumnHidden(i));
    StartTrace::mark("layout");

    // 10.
    loadLists();
    StartTrace::mark("lists");

    // 13. font of the three boxes (the grid cells get it as they are filled).
    applyBoxFont();
    StartTrace::mark("box font");

    // 14. messages left open at the last exit go back into the inbox.
    TmpFile_Restore(m_ctx);
    m_ctx.earliestSendTime() = TimerMail_Next(m_ctx);
    StartTrace::mark("restore and schedule");

    // Ended from inside the load, or an end asked for during it that follows
    // the load: nothing more to start, poll or show.
    if (m_unloaded || m_unloadPending)
        return;

    // What is on the share comes after the show: the window is there at once,
    // with the board list, the login and the first board filling in as the
    // share answers (their waits run on a work thread, the window's events
    // going on and the user's input held until they are done).
    show();
    StartTrace::mark("shown");

    // 3. board table and group box; selects the group used last.
    m_view->loadGroups();
    StartTrace::mark("board list");

    // 9. A board whose share is away gets the login once it is back.
    Ikifile_Login(m_ctx, true);
    m_view->beat();
    StartTrace::mark("login");
    if (m_unloaded || m_unloadPending)
        return;

    // 15.
    restartTimers();
    generalTimersChanged();
    s.intValue(104) > 0 ? Timer6.start() : Timer6.stop();
    StartTrace::mark("timers");

    // 16.
    cboGroup_Click();
    StartTrace::mark("board shown");
    Timer1_Shori();
    StartTrace::mark("message poll");

    // 11. presses from before the start do not count as use. Primed once the
    // window is on its way to the screen, so that the watch's own X connection
    // does not hold up the first show; it misses only the load's last moments.
    m_absence.start();
    StartTrace::mark("inactivity watch");
}

void frmMain::loadLists()
{
    reloadDestinations();
    reloadReturns();
}

void frmMain::reloadDestinations()
{
    m_cbr2->reloadDestinations(m_ctx);
}

void frmMain::reloadReturns()
{
    m_cbr2->reloadReturns(m_ctx);
}

void frmMain::reloadBoards()
{
    m_view->reloadBoards();
}

void frmMain::applyBoxFont()
{
    const Settings& s = m_ctx.settings();
    const QFont font = Twips::fontOf(s.text(73), s.realValue(74));
    for (QComboBox* box : {cboGroup, m_cbr2->destinationBox(), m_cbr2->returnBox()})
        box->setFont(font);
    DataGrid1->setFont(font);
}

void frmMain::redrawBoard()
{
    m_view->redraw();
}

void frmMain::endProgram()
{
    // Queued: the dialog that asked is still on the stack.
    QTimer::singleShot(0, this, &frmMain::unload);
}

void frmMain::showHelp(int context)
{
    HelpViewer::show(this, m_ctx.msgBox(), m_ctx.programPath(QStringLiteral("Porlune.HLP")), context);
}

int frmMain::runDialog(QDialog& dialog)
{
    pauseMessageTimers();
    const int result = dialog.exec();
    resumeMessageTimers();
    return result;
}

void frmMain::restartTimers()
{
    resumeMessageTimers();
}

void frmMain::pauseMessageTimers()
{
    Timer1.stop();
    Timer2.stop();
}

void frmMain::resumeMessageTimers()
{
    if (m_unloaded)
        return; // a window closed by the unload does not start the polls again
    const Settings& s = m_ctx.settings();
    if (s.intValue(37) > 0)
        Timer1.start();
    if (s.intValue(39) == 1)
        Timer2.start();
}

bool frmMain::endSetChecked() const
{
    return mnuEndSet->isChecked();
}

void frmMain::cboGroup_Click()
{
    m_view->switchGroup();
}

void frmMain::mnuHokaSet_Click()
{
    if (m_view->currentReadOnly() || !m_view->hasBoard())
        return;
    const BoardGrid::RightClick& click = DataGrid1->rightClick();
    frmIkisaki dialog(m_ctx, *this, m_view->selectedBoardIndex(), click.row, click.globalPos, click.name);
    runDialog(dialog);
}

void frmMain::absenceWatchChanged()
{
    m_ctx.settings().intValue(SettingNo::InactivityTime) > 0 ? Timer6.start() : Timer6.stop();
}

void frmMain::generalTimersChanged()
{
    const Settings& s = m_ctx.settings();
    s.intValue(41) > 0 ? Timer4.start() : Timer4.stop();
    s.intValue(SettingNo::FtpInterval) > 0 ? Timer5.start() : Timer5.stop();
}

bool frmMain::sharedWorkUnderWay() const
{
    return m_ctx.board().cyclesRunning > 0 || m_view->switching() || m_poll.showing();
}

void frmMain::mnuMassage_Click()
{
    if (!frmMailSend::mayOpen(m_ctx))
        return;
    // Stopped before the window loads: a box during its loading lets window
    // messages run, and a poll then would open message windows over it.
    pauseMessageTimers();
    frmMailSend dialog(m_ctx, this, {cboGroup->currentIndex(), DataGrid1->currentRow()});
    runDialog(dialog);
}

void frmMain::updateCaptionTime()
{
    setWindowTitle(captionBase() + QStringLiteral(" (ﾃﾞｰﾀ取得日時:") + SetTimeText(m_ctx.clock())
                   + QStringLiteral(")"));
}

void frmMain::cmdSettei_Click()
{
    const QString logLine = OwnWhereabouts::set(m_ctx, m_cbr2->destination(), m_cbr2->expectedReturn());
    cboGroup_Click();
    OwnWhereabouts::log(m_ctx, logLine);
    m_cbr2->afterSet(m_ctx.settings());
}

void frmMain::Timer1_Shori()
{
    m_poll.run();
}

QList<frmMessage*> frmMain::messageWindows() const
{
    return m_poll.windows();
}

void frmMain::Timer1_Timer()
{
    if (!sharedWorkUnderWay() && m_timer1Count.due(m_ctx.settings().intValue(37)))
        Timer1_Shori();
}

// --- Tray icon, hot key and mail mark -------------------------------------

frmIcon* frmMain::mailMark() const
{
    return m_attention.mark();
}

void frmMain::Timer2_Timer()
{
    m_attention.markTick(Timer2);
}

void frmMain::Timer3_Timer()
{
    m_attention.blinkTick(Timer3, windowTitle());
}

bool frmMain::canHideFromView() const
{
    // A hidden window comes back only through the tray icon or the hot key.
    // On a desktop without a notification area and no hot key held, hiding
    // would leave the program running out of reach (and a new start refused
    // as a second copy): the window stays minimized instead.
    return m_ctx.trayIcon().isShownInArea() || m_ctx.hotKey().registeredCode() != 0;
}

void frmMain::restoreMainWindow()
{
    if (m_unloaded)
        return;
    // 1 and 2: normal state, visible (hidden ones as well as minimized ones).
    // A window hidden while minimized may still carry the system's marks of
    // that state and would come back minimized (and be hidden again).
    if (isHidden())
        NativeWindow::clearMinimizedMarks(windowHandle());
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    show();
    // 3: in front of the other windows; raising does not take the focus.
    raise();
}

void frmMain::trayIcon_RightClick(const QPoint& globalPos)
{
    if (m_unloaded)
        return;
    m_popup1->popup(globalPos);
}

void frmMain::Timer4_Timer()
{
    // Board work still under way lets ticks run from its waits and its error
    // box: a refresh started from inside it would wait and box again, nested
    // deeper at every tick while the board stays unreadable.
    if (sharedWorkUnderWay())
        return;
    if (m_timer4Count.due(m_ctx.settings().intValue(41)))
        m_view->refresh();
    if (m_view->switching())
        return;
    // Stopped meanwhile, so that a run's error box does not let the next tick in.
    if (m_unloaded || !Timer4.isActive())
        return;
    // Its box comes after the tick is done and the timer runs again.
    const auto hold = m_ctx.reports().hold(QStringLiteral("scheduled dispatch"));
    Timer4.stop();
    TimerMail_Check(m_ctx, m_dispatchFailure);
    if (!m_unloaded)
        Timer4.start();
}

void frmMain::messageSettingsChanged()
{
    m_timer1Count.restart();
    // The dialog that saved them restarts Timer1 and Timer2 by their settings
    // when it closes.
    m_attention.settingsChanged(Timer3, windowTitle());
}

void frmMain::Timer5_Timer()
{
    if (!sharedWorkUnderWay() && m_timer5Count.due(m_ctx.settings().intValue(82)))
        FtpList_Sync();
}

void frmMain::FtpList_Sync()
{
    if (!m_ftpSync)
        m_ftpSync = std::make_unique<FtpSync>(m_ctx.ftpClient());
    m_ftpSync->FtpList_Sync(m_ctx.ftpList());
}

void frmMain::Timer6_Timer()
{
    if (sharedWorkUnderWay() || m_unloaded)
        return;
    if (m_absence.tick())
        cboGroup_Click();
}

void frmMain::mnuHCol_Click(int i)
{
    // The action toggled itself before this runs; its new state is the wish.
    DataGrid1->setColumnShown(i, mnuHCol[std::size_t(i)]->isChecked(), m_ctx.settings(), m_ctx.iniFile());
}

void frmMain::mnuMeadoCopy_Click()
{
    QClipboard* cb = QApplication::clipboard();
    cb->clear();
    const QString mail = DataGrid1->cellText(DataGrid1->currentRow(), 6);
    if (!mail.isEmpty())
        cb->setText(mail);
    redrawBoard();
}

void frmMain::mnuEndSet_Click(QAction* item)
{
    // The item toggled itself; its twin in the other menu follows.
    const bool checked = item->isChecked();
    mnuEndSet->setChecked(checked);
    mnuEndSet2->setChecked(checked);
}

void frmMain::mnuMLog_Click()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_ctx.settings().text(32)));
}

void frmMain::mnuMview_Click()
{
    frmMsgView* open = m_viewer;
    m_viewer = ViewerCommands::openViewer(m_ctx, *this, open);
    if (m_viewer && m_viewer != open)
        Q_EMIT viewerOpened(m_viewer);
}

frmMsgView* frmMain::viewer() const
{
    return m_viewer;
}

bool frmMain::handleKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        if (m_ctx.settings().intValue(52) == 1) {
            m_view->selectGroup(key - Qt::Key_F1);
        }
        return true;
    }
    if (key == Qt::Key_Escape && m_ctx.settings().intValue(76) == 1) {
        showMinimized();
        return true;
    }
    return false;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        QMainWindow::keyPressEvent(event);
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Settings& s = m_ctx.settings();
    if (windowState() & Qt::WindowMinimized) {
        m_wasMinimized = true;
        // Deferred out of the state change; a restore in between (tray
        // click, hot key) must not be undone by it.
        if (s.intValue(43) == 1)
            QTimer::singleShot(0, this, [this] {
                if (isMinimized() && canHideFromView())
                    hide();
            });
    } else if (!(windowState() & Qt::WindowMaximized)) {
        if (s.intValue(55) == 1 && m_wasMinimized) {
            m_poll.fetchOnly(); // shown at the next poll
            redrawBoard();
        }
        m_wasMinimized = false;
        layoutControls();
    }
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        layoutControls();
}

void frmMain::layoutControls()
{
    // The window keeps room for the tool bars and at least a few grid rows.
    const int minHeight = m_cbr2->sizeHint().height() + m_cbr1->sizeHint().height()
        + Twips::toPixels(kBottomMarginTwips);
    if (minimumHeight() != minHeight)
        setMinimumHeight(std::min(minHeight, 600));
    Q_UNUSED(kSideMarginTwips);
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Our own unload never closes the window, so a close event comes from the
    // window's close button (or the desktop's window list): with setting 42 it
    // only takes the window out of view. Shutdown and log-off unload directly.
    if (!m_unloaded && m_ctx.settings().intValue(42) == 1) {
        event->ignore();
        if (m_ctx.settings().intValue(43) == 1 && canHideFromView())
            hide();
        else
            showMinimized();
        return;
    }
    event->accept();
    unload();
}

void frmMain::endBySystem()
{
    m_ctx.deferMessageBoxes();
    if (!m_endWatch) {
        m_endWatch = true;
        // Every share wait is bounded, but several in a row may not be; a
        // board is replaced in one step, so ending in the middle loses nothing.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(kEndBySystemLimitSeconds));
            std::_Exit(0);
        }).detach();
    }
    unload();
}

void frmMain::unload()
{
    if (m_unloaded)
        return;
    // Asked for from inside a wait (the tray's end item, a terminate signal)
    // while a board is being changed or the window is loading: the logout would
    // find the board busy, or the load's login would undo it, and the load would
    // show the window again. The unload follows once they are done (an open
    // dialog's own change, such as the user dialog's login, included).
    if (m_loading || m_ctx.board().cyclesRunning > 0) {
        // A message box shown from inside them waits for a user who may never
        // come (the session is ending): it is closed, as the unload closes
        // every other window, so that they can end. One that cannot be closed
        // leaves the unload to go on at once rather than hang.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box)
            box->close();
        if (!box || !box->isVisible()) {
            if (!m_unloadPending) {
                m_unloadPending = true;
                QTimer::singleShot(50, this, [this] {
                    m_unloadPending = false;
                    unload();
                });
            }
            return;
        }
    }
    m_unloaded = true;
    for (QTimer* t : {&Timer1, &Timer2, &Timer3, &Timer4, &Timer5, &Timer6})
        t->stop();
    // The transfer under way gives up; a board half fetched is never applied.
    if (m_ftpSync)
        m_ftpSync->stop();
    // 1. every other window of the program; open messages stay in "TMP" and
    // are shown again at the next start.
    m_poll.unloadWindows();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && !qobject_cast<QMenu*>(w))
            w->close();
    // 2.
    Ikifile_Logout(m_ctx, endSetChecked());
    m_view->stop();
    // 3 to 6.
    saveLayout();
    // 7.
    m_ctx.trayIcon().remove();
    m_ctx.hotKey().unregisterHotKey();
    hide();
    Q_EMIT unloaded();
}

void frmMain::saveLayout()
{
    Settings& s = m_ctx.settings();
    IniFile& ini = m_ctx.iniFile();
    auto saveInt = [&](int number, int value) {
        s.setInt(number, value);
        ini.Inifile_Write(number, QString::number(value));
    };
    WindowPlace::save(*this, s, ini, kPlace);
    DataGrid1->saveColumnWidths(s, ini);
    WhereaboutsBar::saveBack(ini);
    saveInt(62, std::max(0, cboGroup->currentIndex()));
}
