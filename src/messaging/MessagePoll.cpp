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

#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

MessagePoll::MessagePoll(AppContext& ctx, MainHost& host, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_host(host)
{
}

MessagePoll::~MessagePoll()
{
    if (!m_fetch)
        return;
    disconnect(m_fetch, nullptr, this, nullptr);
    if (!m_fetch->wait(5000)) {
        // A share that does not answer: the thread ends with the process.
        QObject::connect(m_fetch, &QThread::finished, m_fetch, &QObject::deleteLater);
        return;
    }
    delete m_fetch;
}

void MessagePoll::run()
{
    if (m_showing)
        return; // a poll waiting between two messages is still running
    m_showAfterFetch = true;
    startFetch();
}

void MessagePoll::fetchOnly()
{
    if (!m_showing)
        startFetch();
}

void MessagePoll::startFetch()
{
    if (m_fetch)
        return; // the one under way does it
    m_fetch = QThread::create([box = Mailbox(m_ctx)] { box.fetch(); });
    m_fetch->setObjectName(QStringLiteral("mail fetch"));
    connect(m_fetch, &QThread::finished, this, &MessagePoll::fetchDone);
    m_fetch->start();
}

void MessagePoll::fetchDone()
{
    m_fetch->wait(); // ending, after its last signal
    delete m_fetch;
    m_fetch = nullptr;
    if (std::exchange(m_showAfterFetch, false))
        showInbox();
}

void MessagePoll::showInbox()
{
    m_showing = true;
    const auto done = qScopeGuard([this] { m_showing = false; });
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
        // A moment between two windows in which the window's other work (its
        // timers, its painting) goes on; the user's input waits for it.
        SharedClaim::waitLettingEventsRun(0);
        QEventLoop moment;
        QTimer::singleShot(100, &moment, &QEventLoop::quit);
        moment.exec(QEventLoop::ExcludeUserInputEvents);
        if (m_unloaded)
            return; // the program is ending: no more windows
    }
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
    m_unloaded = true;
    for (frmMessage* w : windows())
        w->unloadQuietly();
}
