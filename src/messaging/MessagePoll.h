#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class AppContext;
class MainHost;
class frmMessage;
class QThread;

// The message poll: what the mail place holds for this user is fetched into
// the inbox, and each inbox file not shown yet opens a message window (with
// a desktop notice when setting 51 asks for one), its file moved to "TMP"
// while the window is open.
//
// The fetch works on the mail place, a folder of the share that anybody can
// fill (a hundred thousand files make one listing take seconds, and a share
// that stalls stalls every call): it runs on a thread of its own, and the
// windows open on the window's thread once it is done.
class MessagePoll : public QObject
{
    Q_OBJECT

public:
    MessagePoll(AppContext& ctx, MainHost& host, QObject* parent = nullptr);
    // Waits a moment for a fetch under way (its drops are claimed already; a
    // fetch cut short is finished by the next start).
    ~MessagePoll() override;

    // One poll: starts the fetch; the windows open when it ends. Nothing when
    // a poll is under way (one fetching only goes on to show).
    void run();
    // The fetch alone: the files wait in the inbox for the next poll.
    void fetchOnly();
    // A poll is under way: fetching, or opening windows.
    bool running() const { return m_fetch != nullptr || m_showing; }
    // Opening windows: it waits between two messages, letting events run.
    bool showing() const { return m_showing; }

    // The message windows open now.
    QList<frmMessage*> windows() const;
    // A received message is open: its file is in "TMP" under "TMP" + own
    // name + "." + number. A name that cannot be a file name has none.
    bool messageOpen() const;
    // At exit: every message window closes, its file left in "TMP" to be
    // shown again at the next start.
    void unloadWindows();

private:
    void startFetch();
    void fetchDone();
    void showInbox();

    AppContext& m_ctx;
    MainHost& m_host;
    QList<QPointer<frmMessage>> m_windows;
    QThread* m_fetch = nullptr;
    bool m_showAfterFetch = false;
    bool m_showing = false;
    bool m_unloaded = false; // the program is ending
};
