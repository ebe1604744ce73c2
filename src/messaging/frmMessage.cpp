/*
 * Shows one received message in a window that closes only through cmdClose_Click or unloadQuietly.
 * The constructor reads the inbox file and decides the shown lines: the whole text, a cut text
 * with a note naming where it is kept, or a single "cannot read" line. It also lays the seal
 * button over a sealed text and, for a receipt, removes the matching RCV file. Reply, print and
 * unseal open modal dialogs. cmdClose_Click sends a requested receipt once, appends the log record
 * and removes or keeps the file. It then sets m_mayClose, so closeEvent lets the close through and
 * emits closed.
 */
#include "messaging/frmMessage.h"

#include "core/MainHost.h"
#include "messaging/ComposeSend.h"
#include "messaging/MailNames.h"
#include "messaging/frmMailSend2.h"
#include "messaging/MessageSender.h"
#include "messaging/MessageWindowParts.h"
#include "messaging/frmPassIn.h"
#include "msglog/MessageLog.h"
#include "msglog/frmPrint.h"
#include "platform/MessageBox.h"
#include "platform/Clock.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/Twips.h"
#include "core/AppContext.h"
#include "core/SharedRoutines.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kOpen = QStringLiteral("\uFF62");  // ｢
const QString kClose = QStringLiteral("\uFF63"); // ｣
} // namespace

frmMessage::frmMessage(AppContext& ctx, MainHost& main, const QString& fileName)
    : QMainWindow(nullptr), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("frmMessage"));
    // Once closeEvent accepts, Qt deletes the window; closed is emitted just before, while the
    // pointer is still valid.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    const Settings& s = ctx.settings();

    // Only "閉じる" closes the window: no close button in its frame.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowMinimizeButtonHint;
    // Setting 38 equal to 1 keeps the window above others; the same value skips the one-off raise
    // at the end of the constructor.
    if (s.intValue(38) == 1)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);

    auto* central = new QWidget(this);
    auto* area = new QGridLayout;
    txtMemo = new QPlainTextEdit(central);
    txtMemo->setObjectName(QStringLiteral("txtMemo"));
    txtMemo->setReadOnly(true);
    txtMemo->setFont(Twips::fontOf(s.text(73), s.realValue(74)));
    // Shown again only after the seal button's visibility has been set and it has been raised,
    // further down.
    txtMemo->hide();
    cmdHide = new QPushButton(QStringLiteral("封書"), central);
    cmdHide->setObjectName(QStringLiteral("cmdHide"));
    cmdHide->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    area->addWidget(txtMemo, 0, 0);
    // Same cell: while the expanding seal button is visible it covers the whole text area, and
    // hiding it uncovers the text.
    area->addWidget(cmdHide, 0, 0); // over the text
    cmdClose = new QPushButton(QStringLiteral("閉じる"), central);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdHenshin = new QPushButton(QStringLiteral("返信"), central);
    cmdHenshin->setObjectName(QStringLiteral("cmdHenshin"));
    chkLog = new QCheckBox(QStringLiteral("ﾛｸﾞ保存"), central);
    chkLog->setObjectName(QStringLiteral("chkLog"));
    // These hidden labels serve as storage: the mail id label feeds the receipt and the RCV name,
    // and the file name label is the path that closing removes.
    auto hidden = [central](const char* name) {
        auto* l = new QLabel(central);
        l->setObjectName(QString::fromLatin1(name));
        l->hide();
        return l;
    };
    lblMotoName = hidden("lblMotoName");
    lblDateTime = hidden("lblDateTime");
    lblReceive = hidden("lblReceive");
    lblMailID = hidden("lblMailID");
    lblFileName = hidden("lblFileName");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkLog);
    buttons->addStretch(1);
    buttons->addWidget(cmdHenshin);
    buttons->addWidget(cmdClose);
    auto* v = new QVBoxLayout(central);
    v->addLayout(area, 1);
    v->addLayout(buttons);
    setCentralWidget(central);
    setMinimumHeight(Twips::toPixels(1345));
    resize(420, 300);

    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction* print = file->addAction(QStringLiteral("印刷"));
    print->setObjectName(QStringLiteral("mnuPrint"));
    connect(print, &QAction::triggered, this, &frmMessage::mnuPrint_Click);
    QAction* help = menuBar()->addAction(QStringLiteral("ヘルプ"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(help, &QAction::triggered, this, [this] { m_main.showHelp(55); });

    // The message, read while it is still in the inbox.
    const MessageReadResult read = MessageFormat::read(ctx.programPath(fileName));
    m_message = read.message;
    lblMotoName->setText(m_message.sender);
    lblDateTime->setText(m_message.sentAt);
    lblReceive->setText(m_message.receipt);
    lblMailID->setText(QString::number(m_message.mailIdNumber()));
    lblFileName->setText(Paths::join(Paths::join(ctx.programFolder(), QStringLiteral("TMP")),
                                     QStringLiteral("TMP") + fileName));

    const QString own = s.text(26);
    // The text is shown only when the file opened and the own name from setting 26 is among the
    // addressees; anything else shows one refusal line.
    if (read.opened() && m_message.addresseeNames().contains(own)) {
        m_shownLines = m_message.textLines;
        // cutForWindow is evaluated first, so it runs even when read.cut is already true.
        m_cut = MessageWindowParts::cutForWindow(m_shownLines) || read.cut;
        if (m_cut) {
            // Named by when it came: inbox numbers are used again.
            m_keptPath = Paths::join(Paths::join(ctx.programFolder(), MailNames::tmpFolder()),
                                     QStringLiteral("KEPT") + ctx.clock().now().toString(QStringLiteral("yyyyMMddHHmmsszzz_"))
                                         + fileName);
            m_shownLines.prepend(QStringLiteral("（このメッセージは長すぎるため、初めの部分だけを表示しています。"
                                                "閉じた後も、全体はファイル「%1」に残します）")
                                     .arg(m_keptPath));
            // A cut text ends mid-line, so neither the quotation nor the receipt adds a closing
            // break.
            m_shownEndsWithBreak = false;
        }
        if (!read.intact())
            m_shownLines.prepend(QStringLiteral("（このメッセージには読み取れない部分があります）"));
    } else {
        m_shownLines = {QStringLiteral("このメッセージは読めません")};
        m_shownEndsWithBreak = false;
    }
    // Shown with "\n"; shownText, the log record and the printout use "\r\n".
    txtMemo->setPlainText(m_shownLines.join(u'\n'));

    cmdHide->setVisible(m_message.isSealed());
    if (cmdHide->isVisible())
        cmdHide->raise();
    txtMemo->show();

    // A receipt gets neither reply nor log: both controls are hidden here, and cmdClose_Click
    // skips the log for this kind.
    if (m_message.receiptKind() == MessageFile::Receipt::IsReceipt) {
        cmdHenshin->hide();
        chkLog->hide();
        setWindowTitle(kOpen + m_message.sender + kClose + QStringLiteral("がメッセージを受信しました(")
                       + m_message.sentAt + u')');
        // The confirmed message leaves the list of messages not yet read. The
        // sender's name comes from the file: one that cannot be a file name
        // (a path) never names an "RCV" file.
        const QString rcv = Paths::join(Paths::join(ctx.programFolder(), QStringLiteral("RCV")),
                                        QStringLiteral("RCV") + m_message.sender + u'.' + lblMailID->text());
        if (MailNames::isUsableName(m_message.sender) && Fs::isFile(rcv))
            Fs::remove(rcv);
    } else {
        setWindowTitle(kOpen + m_message.sender + kClose + QStringLiteral("からのメッセージ(") + m_message.sentAt
                       + u')');
    }
    // Setting 36 is also the starting value in frmMailSend2, and cmdClose_Click writes this box
    // back to it.
    chkLog->setChecked(s.intValue(36) == 1);

    connect(cmdHide, &QPushButton::clicked, this, &frmMessage::cmdHide_Click);
    // The lambda drops the bool: a refused close simply leaves the window open.
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    connect(cmdHenshin, &QPushButton::clicked, this, &frmMessage::cmdHenshin_Click);
    if (s.intValue(38) != 1 && s.intValue(51) == 1)
        raise(); // to the front once, without taking the focus
}

// Every line, including the last, gets "\r\n" whatever m_shownEndsWithBreak says: {"a","b"} gives
// "a\r\nb\r\n", and an empty list gives an empty string.
QString frmMessage::shownText() const
{
    QString t;
    for (const QString& line : m_shownLines)
        t += line + QStringLiteral("\r\n");
    return t;
}

QString frmMessage::replyQuotation() const
{
    // Text still under its seal is not handed on in a quotation.
    if (sealedNow())
        return {};
    // For {"a","b"} this gives "a\r\nb", plus "\r\n" only when the text ended with a break, before
    // ComposeSend quotes it.
    QString shown = m_shownLines.join(QStringLiteral("\r\n"));
    if (m_shownEndsWithBreak)
        shown += QStringLiteral("\r\n");
    return ComposeSend::quoteForReply(shown);
}

void frmMessage::cmdHenshin_Click()
{
    // Modal; frmMailSend2 pauses the message timers itself and resumes them when it ends.
    frmMailSend2 reply(m_ctx, m_main, this, m_message.sender, replyQuotation());
    reply.exec();
    // The reply has gone out; the received message closes as "閉じる" closes it.
    if (reply.closeAfterReply())
        cmdClose_Click();
}

// The seal counts as closed while its button is visible; the shown code sets it in the constructor
// and otherwise only hides it.
bool frmMessage::sealedNow() const
{
    return cmdHide->isVisible();
}

void frmMessage::mnuPrint_Click()
{
    // A closed seal keeps the text from anybody at this desk, the printer too.
    if (sealedNow()) {
        m_ctx.msgBox().show({QStringLiteral("封書のメッセージは開封してから印刷してください"), QStringLiteral("印刷エラー"),
                             MsgIcon::Stop, MsgButtons::Ok, 0, true});
        return;
    }
    // The lines the log keeps for this message, without the separator.
    QStringList lines = MessageLog::receivedRecord(m_message.sender, m_message.sentAt,
                                                   m_shownLines.join(QStringLiteral("\r\n")), m_ctx.settings().text(26));
    lines.removeLast();
    // The timers are paused only for the print dialog and resumed after exec returns.
    m_main.pauseMessageTimers();
    frmPrint window(m_ctx, m_main, lines.join(QStringLiteral("\r\n")), this);
    window.exec();
    m_main.resumeMessageTimers();
}

void frmMessage::cmdHide_Click()
{
    // frmPassIn compares the entry with the text of setting 25; when that text is empty, the seal
    // opens with no prompt.
    const QString password = m_ctx.settings().text(25);
    if (password.isEmpty()) {
        cmdHide->hide();
        return;
    }
    m_main.pauseMessageTimers();
    frmPassIn prompt(password, this);
    prompt.exec();
    if (prompt.passwordRight())
        cmdHide->hide();
    else
        cmdHide->setText(QStringLiteral("パスワードが違います"));
    m_main.resumeMessageTimers();
}

bool frmMessage::cmdClose_Click()
{
    const QString procedure = QStringLiteral("(frmMessage_cmdClose_Click");
    const Settings& s = m_ctx.settings();
    const MessageFile::Receipt kind = m_message.receiptKind();

    // Steps run in the order receipt, log, file, and each failure returns before the file is
    // touched, so a retry finds everything in place.
    if (kind == MessageFile::Receipt::Requested && !m_receiptSent) {
        MessageFile receipt;
        receipt.addressees = MessageFile::addresseeLine({m_message.sender});
        receipt.sender = s.text(26);
        receipt.sentAt = DateTimeText(m_ctx.clock(), 1);
        receipt.sealed = QStringLiteral("0");
        receipt.receipt = QStringLiteral("2");
        receipt.mailId = lblMailID->text();
        receipt.textLines = {QStringLiteral("<<これは受信確認のメッセージです>>"), QString()};
        // The shown text split at its line breaks: each line, then the empty
        // piece after the last break (the refusal text ends without one).
        for (const QString& line : m_shownLines)
            receipt.textLines.append(u'>' + line);
        // Example: {"a","b"} with a final break adds ">a", ">b" and then this lone ">"; a cut or
        // refused text stops at its last quoted line.
        if (!m_shownLines.isEmpty() && m_shownEndsWithBreak)
            receipt.textLines.append(QStringLiteral(">"));
        MessageSender sender(m_ctx);
        MessageSender::Options options;
        options.procedure = procedure;
        const MessageSender::Result r = sender.send(receipt, {m_message.sender}, options);
        // A receipt that could not be put into the mail place keeps the window
        // open, so closing again tries again; a sender name that can never be
        // used as a file name does not.
        if (!r.refused && !r.allDelivered())
            return false;
        // Set only after a delivered or refused send, so a later close does not send again.
        m_receiptSent = true;
    }

    if (kind != MessageFile::Receipt::IsReceipt && chkLog->isChecked()) {
        // Checked before appending: when the file named by setting 32 did not exist beforehand, a
        // failed append does not keep the window open.
        const bool logMissing = FileExists(s.text(32)) == 0;
        const QStringList record = MessageLog::receivedRecord(m_message.sender, m_message.sentAt,
                                                              m_shownLines.join(QStringLiteral("\r\n")), s.text(26));
        if (!MessageLog::appendRecord(m_ctx, record, procedure) && !logMissing)
            return false;
    }

    // A message shown cut stays whole in the program folder, under a name no
    // poll or start looks at.
    if (Fs::isFile(lblFileName->text()) && (!m_cut || Fs::rename(lblFileName->text(), m_keptPath) != 0))
        Fs::remove(lblFileName->text());
    m_ctx.iniFile().store(36, chkLog->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // Set only once every step above has gone through; closeEvent refuses any close without it.
    m_mayClose = true;
    close();
    return true;
}

QString frmMessage::filePath() const
{
    return lblFileName->text();
}

// The label doubles as the path store, so this changes the file that cmdClose_Click removes.
void frmMessage::setFilePath(const QString& path)
{
    lblFileName->setText(path);
}

void frmMessage::unloadQuietly()
{
    // Skips the receipt, the log, the file handling and the log setting, and only lets closeEvent
    // through.
    m_mayClose = true;
    close();
}

void frmMessage::closeEvent(QCloseEvent* event)
{
    // Keyboard and system closes arrive here without m_mayClose and are ignored.
    if (!m_mayClose) {
        event->ignore();
        return;
    }
    Q_EMIT closed(this);
    event->accept();
}
