#pragma once

#include "app/frmMain.h"

#include <QTest>

// The message poll fetches on a thread of its own: a test polls and waits for
// the poll to end, as a user waits for the window. False when it did not end.
inline bool waitForMessagePoll(const frmMain& w, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return !w.messagePollRunning(); }, timeoutMs);
}

inline bool pollMessages(frmMain& w, int timeoutMs = 20000)
{
    // A poll still under way (the one at start) may have listed the mail
    // place before the test put its files there.
    if (!waitForMessagePoll(w, timeoutMs))
        return false;
    w.Timer1_Shori();
    return waitForMessagePoll(w, timeoutMs);
}
