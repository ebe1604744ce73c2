/*
 * Carries out the viewer's commands on the log: moving records to the trash, restoring and purging
 * them, locking, unlocking, printing and changing the look. openViewer brings an already open
 * viewer to the front, or else builds a new one and attaches a ViewerCommands child that connects
 * the viewer's request signals to these slots. Each rewrite command returns early while the viewer
 * is busy. It then runs its LogRewrite call inside a BusyPass scope, so the viewer is disabled and
 * a progress bar shown only for the rewrite itself, and reports the outcome in boxes after that
 * scope has closed.
 */
#include "msglog/ViewerCommands.h"

#include "msglog/LogRewrite.h"
#include "msglog/frmBar.h"
#include "core/MainHost.h"
#include "msglog/frmMsgView.h"
#include "msglog/frmPass2.h"
#include "msglog/frmPrint.h"
#include "msglog/frmVHSettei.h"
#include "platform/MessageBox.h"
#include "core/AppContext.h"
#include "core/SharedRoutines.h"

namespace {

// Caption shared by the wrong-password box and the cannot-restore box in mnuUnlock_Click.
const QString kRestoreError = QStringLiteral("復元エラー");

// The viewer is disabled while a rewrite runs under its progress window.
class BusyPass
{
public:
    // The viewer is marked busy before the bar exists, so every busy() check in the commands
    // returns early for the whole pass.
    BusyPass(frmMsgView& viewer, const QString& caption) : m_viewer(viewer)
    {
        m_viewer.setBusy(true);
        m_bar = std::make_unique<frmBar>(&viewer, caption, 1);
    }
    ~BusyPass()
    {
        // The bar goes before the viewer is enabled again; since each BusyPass lives in an inner
        // block, both happen before any result box appears.
        m_bar.reset();
        m_viewer.setBusy(false);
    }
    // Steps the bar once, after the rewrite call has returned.
    void done() { m_bar->step(1); }

private:
    frmMsgView& m_viewer;
    std::unique_ptr<frmBar> m_bar;
};

} // namespace

frmMsgView* ViewerCommands::openViewer(AppContext& ctx, MainHost& host, frmMsgView* open)
{
    if (open) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }
    // A log path that canOpenLog refuses gets a box and no viewer; the message timers are paused
    // while the box waits and resumed once it closes.
    if (!frmMsgView::canOpenLog(ctx.settings().text(SettingNo::MessageLog))) {
        host.pauseMessageTimers();
        ctx.msgBox().show({QStringLiteral("メッセージログファイルが見つかりません\n"
                                          "正しい、メッセージログファイルの場所を指定して下さい"),
                           QStringLiteral("メッセージログ読み込みエラー"), MsgIcon::Stop, MsgButtons::Ok, 0, true});
        host.resumeMessageTimers();
        return nullptr;
    }
    // The viewer is made without a parent; its commands object is parented to it, so both go
    // together, and the signals are connected before Form_Load and show run.
    auto* viewer = new frmMsgView(ctx, host);
    new ViewerCommands(ctx, host, *viewer); // a child of the viewer
    viewer->Form_Load();
    viewer->show();
    return viewer;
}

ViewerCommands::ViewerCommands(AppContext& ctx, MainHost& host, frmMsgView& viewer)
    : QObject(&viewer), m_ctx(ctx), m_host(host), m_viewer(viewer)
{
    // The three trash signals all end in runTrash with a different TrashCommand; lock, unlock,
    // print and settings each have their own slot.
    connect(&viewer, &frmMsgView::moveToTrashRequested, this, &ViewerCommands::DG_Delete);
    connect(&viewer, &frmMsgView::restoreRequested, this, &ViewerCommands::DG_Return);
    connect(&viewer, &frmMsgView::purgeRequested, this, &ViewerCommands::DG_Delete2);
    connect(&viewer, &frmMsgView::lockRequested, this, &ViewerCommands::mnuLock_Click);
    connect(&viewer, &frmMsgView::unlockRequested, this, &ViewerCommands::mnuUnlock_Click);
    connect(&viewer, &frmMsgView::printRequested, this, &ViewerCommands::mnuPrint_Click);
    connect(&viewer, &frmMsgView::settingsRequested, this, &ViewerCommands::mnuSettei_Click);
}

void ViewerCommands::DG_Delete()
{
    runTrash(TrashCommand::Move);
}

void ViewerCommands::DG_Return()
{
    runTrash(TrashCommand::Restore);
}

void ViewerCommands::DG_Delete2()
{
    runTrash(TrashCommand::Purge);
}

void ViewerCommands::runTrash(TrashCommand command)
{
    // A request arriving while a BusyPass is active is ignored.
    if (m_viewer.busy())
        return;
    const QList<qint64> numbers = m_viewer.selectedRecords();
    // Nothing selected changes nothing: no rewrite, and the last ".bak" stays.
    if (numbers.isEmpty())
        return;
    IMessageBox& box = m_ctx.msgBox();
    // Only a purge asks first; any answer but Yes cancels before anything is rewritten.
    if (command == TrashCommand::Purge
        && box.show({QStringLiteral("ゴミ箱から削除すると、元に戻せません\n削除しますか？"), QStringLiteral("削除の確認"),
                     MsgIcon::Exclamation, MsgButtons::YesNo, 1, true})
               != MsgResult::Yes)
        return;

    const QString path = m_viewer.logPath();
    LogRewrite::Result r;
    {
        const QString caption = command == TrashCommand::Move ? QStringLiteral("ゴミ箱に移動しています．．．")
            : command == TrashCommand::Restore ? QStringLiteral("ゴミ箱から元に戻す処理を行っています．．．")
                                               : QStringLiteral("削除処理を行っています．．．");
        BusyPass pass(m_viewer, caption);
        const auto& table = m_viewer.log().table();
        // Each call gets the path, the viewer's load stamp, its record table and the selected
        // numbers; the Changed outcome below is reported as the log having changed since loading.
        r = command == TrashCommand::Move ? LogRewrite::moveToTrash(path, m_viewer.loadStamp(), table, numbers)
            : command == TrashCommand::Restore ? LogRewrite::restore(path, m_viewer.loadStamp(), table, numbers)
                                               : LogRewrite::purge(path, m_viewer.loadStamp(), table, numbers);
        pass.done();
    }
    switch (r.outcome) {
    case LogRewrite::Outcome::Done:
        // Done with no changed records leaves the view untouched.
        if (r.changedRecords > 0)
            m_viewer.rebuild();
        return;
    case LogRewrite::Outcome::Changed:
    // Changed and Damaged give the same box; the viewer rebuilds only on Yes and otherwise keeps
    // what it shows.
    case LogRewrite::Outcome::Damaged: {
        const QString what = command == TrashCommand::Restore ? QStringLiteral("元に戻す処理が出来ません。")
                                                              : QStringLiteral("削除処理出来ません。");
        if (box.show({QStringLiteral("メッセージログの内容が変更されたので") + what
                          + QStringLiteral("\nメッセージログを再読込しますか？"),
                      QStringLiteral("ファイル日付エラー"), MsgIcon::Stop, MsgButtons::YesNo, 0, true})
            == MsgResult::Yes)
            m_viewer.rebuild();
        return;
    }
    // Any other outcome is reported as a write error; the procedure text names the command, for
    // example "(DG_Delete" for a move.
    default:
        reportFileError(box, command == TrashCommand::Move ? QStringLiteral("(DG_Delete")
                                 : command == TrashCommand::Restore ? QStringLiteral("(DG_Return")
                                                                    : QStringLiteral("(DG_Delete2"),
                        path, FileErrorKind::Write, r.error);
        return;
    }
}

void ViewerCommands::mnuLock_Click()
{
    if (m_viewer.busy())
        return;
    // A cancelled password window yields no value, and then nothing is rewritten.
    const std::optional<QString> password = frmPass2::ask(&m_viewer, m_ctx.msgBox(), frmPass2::SetPassword);
    if (!password)
        return;
    LogRewrite::Result r;
    {
        BusyPass pass(m_viewer, QStringLiteral("暗号化しています．．．"));
        r = LogRewrite::lock(m_viewer.logPath(), *password);
        pass.done();
    }
    // A file error reports and stops with no reload; any other outcome reloads the date tree, but
    // only Done stores the new password in the viewer.
    if (r.outcome == LogRewrite::Outcome::FileError) {
        reportFileError(m_ctx.msgBox(), QStringLiteral("(mnuLock_Click"), m_viewer.logPath(), FileErrorKind::Write,
                        r.error);
        return;
    }
    // Another copy may have locked it meanwhile: the reload shows it as it is.
    if (r.outcome == LogRewrite::Outcome::Done)
        m_viewer.setPassword(*password);
    m_viewer.reloadDateTree();
}

void ViewerCommands::mnuUnlock_Click()
{
    if (m_viewer.busy())
        return;
    const std::optional<QString> password = frmPass2::ask(&m_viewer, m_ctx.msgBox(), frmPass2::EnterPassword);
    if (!password)
        return;
    LogRewrite::Result r;
    {
        BusyPass pass(m_viewer, QStringLiteral("暗号化を解除しています．．．"));
        r = LogRewrite::unlock(m_viewer.logPath(), *password);
        pass.done();
    }
    switch (r.outcome) {
    // Only Done reloads; WrongPassword and FileError get their own boxes, and every other outcome
    // falls to the not-locked-or-damaged box.
    case LogRewrite::Outcome::Done:
        m_viewer.reloadDateTree();
        return;
    case LogRewrite::Outcome::WrongPassword:
        m_ctx.msgBox().show({QStringLiteral("パスワードが暗号化された時のものと違います\n正しいパスワードを入力してください"),
                             kRestoreError, MsgIcon::Stop, MsgButtons::Ok, 0, true});
        return;
    case LogRewrite::Outcome::FileError:
        reportFileError(m_ctx.msgBox(), QStringLiteral("(mnuUnlock_Click"), m_viewer.logPath(), FileErrorKind::Write,
                        r.error);
        return;
    default:
        m_ctx.msgBox().show({QStringLiteral("このファイルは、暗号化されていないか、\n暗号化情報が正しくないため、復元出来ません"),
                             kRestoreError, MsgIcon::Stop, MsgButtons::Ok, 0, true});
        return;
    }
}

void ViewerCommands::mnuPrint_Click()
{
    // Printing needs shown message text; with none, an error box appears instead of the print
    // window.
    const QString text = m_viewer.messagePaneText();
    if (text.isEmpty()) {
        m_ctx.msgBox().show({QStringLiteral("メッセージが選択されていません"), QStringLiteral("印刷エラー"), MsgIcon::Stop,
                             MsgButtons::Ok, 0, true});
        return;
    }
    // A modal window on the stack: exec returns when it closes, and the window is destroyed at the
    // end of the method.
    frmPrint window(m_ctx, m_host, text, &m_viewer);
    window.exec();
}

void ViewerCommands::mnuSettei_Click()
{
    // The callback lets the settings window apply the new look to this viewer.
    frmVHSettei window(m_ctx, m_host, [this] { m_viewer.applyLook(); }, &m_viewer);
    window.exec();
}
