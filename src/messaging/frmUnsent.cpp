/*
 * Fills the list from PendingLists::unsent over the tim folder and fills it again whenever a
 * watcher reports that the folder changed. Deleting goes through the scheduled-mail store.
 * afterDelete then recomputes the earliest send time and, when told the message was gone, reports
 * that it was already sent.
 */
#include "messaging/frmUnsent.h"

#include "messaging/MailNames.h"
#include "messaging/ScheduledMail.h"
#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "core/AppContext.h"

#include <QFileSystemWatcher>

frmUnsent::frmUnsent(AppContext& ctx, MainHost& main)
    : PendingListWindow(ctx, main, QStringLiteral("frmUnsent"), QStringLiteral("未送信メッセージ一覧"),
                        QStringLiteral("    送信予定日時   |　送信先"), 23)
{
    fill();
    // A dispatch run, or one that failed, changes the folder under the list.
    auto* watch = new QFileSystemWatcher(this);
    // Watched only when the folder exists at construction; otherwise the list is filled once and
    // not refreshed.
    if (Fs::isDir(folder()))
        watch->addPath(folder());
    connect(watch, &QFileSystemWatcher::directoryChanged, this, [this] { fill(); });
}

int frmUnsent::removeEntry(const PendingLists::Entry& e)
{
    return scheduledMailOf(m_ctx).remove(e.message);
}

QList<PendingLists::Entry> frmUnsent::entries() const
{
    return PendingLists::unsent(folder());
}

QString frmUnsent::folder() const
{
    return m_ctx.programPath(MailNames::timFolder());
}

QString frmUnsent::lookCaption(const PendingLists::Entry& e) const
{
    return PendingLists::unsentCaption(e);
}

void frmUnsent::afterDelete(bool gone)
{
    m_ctx.earliestSendTime() = TimerMail_Next(m_ctx);
    if (gone)
        m_ctx.msgBox().show({QStringLiteral("このメッセージはすでに送信されたため、削除できませんでした"),
                             QStringLiteral("未送信メッセージ一覧"), MsgIcon::Information, MsgButtons::Ok});
}
