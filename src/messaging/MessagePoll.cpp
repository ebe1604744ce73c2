#include "messaging/MessagePoll.h"

#include "core/AppContext.h"
#include "core/MainHost.h"
#include "messaging/MailNames.h"
#include "messaging/Mailbox.h"
#include "messaging/MessageNotice.h"
#include "messaging/frmMessage.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/SharedClaim.h"
#include "platform/TrayIcon.h"

#include <algorithm>

MessagePoll::MessagePoll(AppContext& ctx, MainHost& host, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_host(host)
{
}

void MessagePoll::run()
{
    if (m_running)
        return; // a poll waiting between two messages is still running
    m_running = true;
    MailPlace_Fetch(m_ctx);
    const Mailbox box(m_ctx);
    const QString tmp = box.tmpFolderPath();
    for (const QString& name : box.inboxFiles()) {
        const QString inboxPath = m_ctx.programPath(name);
        // A file whose move to "TMP" failed stays in the inbox with its window
        // open; showing it again would answer its receipt twice.
        const QList<frmMessage*> open = windows();
        if (std::any_of(open.begin(), open.end(), [&](frmMessage* w) { return w->filePath() == inboxPath; }))
            continue;
        auto* w = new frmMessage(m_ctx, m_host, name);
        connect(w, &frmMessage::closed, this, [this](frmMessage* closed) { m_windows.removeAll(closed); });
        w->show();
        if (m_ctx.settings().intValue(SettingNo::Notify) == 1) {
            const MessageNotice notice = messageNotice(w->message());
            m_ctx.trayIcon().showMessage(notice.title, notice.text);
        }
        m_windows.append(w);
        if (Mailbox::moveNoReplace(inboxPath, Paths::join(tmp, QStringLiteral("TMP") + name)) != 0)
            w->setFilePath(inboxPath);
        SharedClaim::waitLettingEventsRun(100);
    }
    m_running = false;
}

QList<frmMessage*> MessagePoll::windows() const
{
    QList<frmMessage*> out;
    for (const QPointer<frmMessage>& w : m_windows)
        if (w)
            out.append(w);
    return out;
}

bool MessagePoll::messageOpen() const
{
    const QString name = m_ctx.settings().text(26);
    if (!MailNames::isUsableName(name))
        return false;
    return !Fs::list(m_ctx.programPath(MailNames::tmpFolder()), QStringLiteral("TMP") + name + QStringLiteral(".*"))
                .isEmpty();
}

void MessagePoll::unloadWindows()
{
    for (frmMessage* w : windows())
        w->unloadQuietly();
}
