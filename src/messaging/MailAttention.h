#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class AppContext;
class QTimer;
class frmIcon;

// What draws the eye to a message left open: the mail mark beside the cursor
// (Timer2) and the blinking tray picture (Timer3). Each tick looks whether a
// received message is open and quickens its timer while one is.
class MailAttention
{
public:
    // messageOpen: whether a received message is open now.
    MailAttention(AppContext& ctx, std::function<bool()> messageOpen);
    ~MailAttention();
    MailAttention(const MailAttention&) = delete;
    MailAttention& operator=(const MailAttention&) = delete;

    // Timer2: the mark follows the cursor every 100 ms while a message is
    // open; gone, and the tick back to 10 s, when none is.
    void markTick(QTimer& timer);
    // Timer3: the tray picture alternates every 500 ms while a message is
    // open; the plain picture, and 10 s, when none is. caption: the tip.
    void blinkTick(QTimer& timer, const QString& caption);
    // The message settings changed: what they turn off goes now (the mark of
    // setting 39, the blink of setting 40), not at the next tick.
    void settingsChanged(QTimer& blinkTimer, const QString& caption);

    // The tray picture shown now (0 or 1); the start shows 0.
    int trayPicture() const { return m_trayPicture; }
    void resetTrayPicture() { m_trayPicture = 0; }
    // The mark while it is shown; null otherwise.
    frmIcon* mark() const;

private:
    void closeMark();
    void plainPicture(const QString& caption);

    AppContext& m_ctx;
    std::function<bool()> m_messageOpen;
    QPointer<frmIcon> m_mark;
    int m_trayPicture = 0;
};
