/*
 * Drives the mail mark beside the cursor and the blinking tray picture through timers that the
 * caller owns. Each tick asks m_messageOpen whether a message is open, then either updates the
 * display or restores it. m_trayPicture is shared between blinking and settingsChanged.
 */
#include "messaging/MailAttention.h"

#include "core/AppContext.h"
#include "messaging/frmIcon.h"
#include "platform/TrayIcon.h"

#include <QCursor>
#include <QTimer>

MailAttention::MailAttention(AppContext& ctx, std::function<bool()> messageOpen)
    : m_ctx(ctx), m_messageOpen(std::move(messageOpen))
{
}

MailAttention::~MailAttention()
{
    // The QPointer holds null once the mark has closed itself, so the delete then does nothing.
    delete m_mark.data();
}

frmIcon* MailAttention::mark() const
{
    return m_mark.data();
}

void MailAttention::closeMark()
{
    if (m_mark) {
        m_mark->close(); // deletes itself
        // Clearing the pointer makes the next open-message tick create a new mark.
        m_mark = nullptr;
    }
}

void MailAttention::plainPicture(const QString& caption)
{
    // The tray is rewritten only when the blinking picture is shown, which avoids needless
    // updates.
    if (m_trayPicture == 1) {
        m_trayPicture = 0;
        m_ctx.trayIcon().modify(m_trayPicture, caption);
    }
}

void MailAttention::markTick(QTimer& timer)
{
    if (m_messageOpen()) {
        if (timer.interval() != 100)
            timer.setInterval(100);
        if (!m_mark)
            m_mark = new frmIcon;
        m_mark->moveBesideCursor(QCursor::pos());
        if (!m_mark->isVisible())
            m_mark->show();
    } else {
        closeMark();
        if (timer.interval() != 10000)
            timer.setInterval(10000);
    }
}

void MailAttention::blinkTick(QTimer& timer, const QString& caption)
{
    if (m_messageOpen()) {
        if (timer.interval() != 500)
            timer.setInterval(500);
        m_trayPicture = m_trayPicture == 0 ? 1 : 0;
        m_ctx.trayIcon().modify(m_trayPicture, caption);
    } else {
        plainPicture(caption);
        if (timer.interval() != 10000)
            timer.setInterval(10000);
    }
}

void MailAttention::settingsChanged(QTimer& blinkTimer, const QString& caption)
{
    const Settings& s = m_ctx.settings();
    // The mark is closed only here; markTick itself does not read setting 39.
    if (s.intValue(39) != 1)
        closeMark();
    if (s.intValue(40) == 1) {
        blinkTimer.start();
    } else {
        blinkTimer.stop();
        plainPicture(caption);
    }
}
