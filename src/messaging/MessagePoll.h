#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class AppContext;
class MainHost;
class frmMessage;

// The message poll: what the mail place holds for this user is fetched into
// the inbox, and each inbox file not shown yet opens a message window (with
// a desktop notice when setting 51 asks for one), its file moved to "TMP"
// while the window is open.
class MessagePoll : public QObject
{
    Q_OBJECT

public:
    MessagePoll(AppContext& ctx, MainHost& host, QObject* parent = nullptr);

    // One poll; nothing when one is still running (it waits between two
    // messages, letting events run).
    void run();
    bool running() const { return m_running; }

    // The message windows open now.
    QList<frmMessage*> windows() const;
    // A received message is open: its file is in "TMP" under "TMP" + own
    // name + "." + number. A name that cannot be a file name has none.
    bool messageOpen() const;
    // At exit: every message window closes, its file left in "TMP" to be
    // shown again at the next start.
    void unloadWindows();

private:
    AppContext& m_ctx;
    MainHost& m_host;
    QList<QPointer<frmMessage>> m_windows;
    bool m_running = false;
};
