/*
 * Tests for the receiving side: a sender Person writes a message into a shared mail place, the
 * receiver's main window polls, takes the file out of the mail place, keeps it as a numbered TMP
 * file in its own folder and opens a frmMessage window for it. Closing a window logs the message
 * to the file named by settings text 32, deletes the TMP copy and, when the sender asked for one,
 * puts a receipt back in the mail place. The sender keeps an RCV file per message, which goes away
 * when that receipt is polled. Each test checks one path: seals and passwords, stray files,
 * restarts, a failing log, a missing TMP folder, oversized files and a receipt whose sender names
 * a path.
 */
#include "app/frmMain.h"
#include "messaging/MessageFile.h"
#include "messaging/MessageSender.h"
#include "messaging/MessageWindowParts.h"
#include "messaging/frmMessage.h"
#include "messaging/frmPassIn.h"
#include "msglog/MessageLog.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "core/SharedRoutines.h"
#include "app/StartupSequence.h"
#include "support/MessagePolls.h"
#include "support/FileSizeCap.h"
#include "MessagingPerson.h"
#include "support/SharedPlace.h"
#include "support/TestContext.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>


class TestReceiving : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each data row is one kind of shared place, so the whole round trip runs once for every kind
    // that SHARED_PLACES_DATA lists.
    void sealedMessageWithReceiptEndToEnd_data() { SHARED_PLACES_DATA(); }
    void sealedMessageWithReceiptEndToEnd()
    {
        QFETCH(SharedPlace::Kind, place);
        SHARED_PLACE(mail, place);
        Person a(QStringLiteral("Taro"), mail.path());
        // Only B has a password of its own, so the seal below is opened with "himitsu".
        Person b(QStringLiteral("花子"), mail.path(), QStringLiteral("himitsu"));
        // The two flags ask for a seal and a receipt; the text is two lines joined by CRLF.
        a.send(QStringLiteral("花子"), QStringLiteral("明日の会議は\r\n10時からです"), true, true);
        // The sender keeps a file named after the addressee and the mail id, 7, until the receipt
        // comes back; the receipt below carries the same id.
        QVERIFY(Fs::isFile(a.path(QStringLiteral("RCV/RCV花子.7"))));

        QVERIFY(pollMessages(*b.main));
        QCOMPARE(b.main->messageWindows().size(), 1);
        frmMessage* w = b.main->messageWindows().first();
        QCOMPARE(w->windowTitle(), QStringLiteral("｢Taro｣からのメッセージ(2006/06/14 09:05:07)"));
        QVERIFY(Fs::isFile(b.path(QStringLiteral("TMP/TMP花子.1"))));
        // The poll empties the mail place: the message now lives only in B's TMP folder.
        QCOMPARE(Fs::list(mail.path(), QStringLiteral("*")), QStringList());

        // The seal opens only with B's password.
        QVERIFY(w->sealedNow());
        // A wrong answer keeps the seal and turns the button's caption into the error text checked
        // next.
        answerPassword(QStringLiteral("wrong"));
        w->cmdHide_Click();
        QVERIFY(w->sealedNow());
        QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("cmdHide"))->text(), QStringLiteral("パスワードが違います"));
        // The spaces around the password are accepted, so the comparison ignores them.
        answerPassword(QStringLiteral(" himitsu "));
        w->cmdHide_Click();
        QVERIFY(!w->sealedNow());
        // The window adds one CRLF after the last line.
        QCOMPARE(w->shownText(), QStringLiteral("明日の会議は\r\n10時からです\r\n"));

        // Sixty seconds on the test clock make the receipt's time 09:06:07, one minute after the
        // message's, as A's window title shows.
        b.user.clock().advance(60);
        QVERIFY(w->cmdClose_Click());
        QTRY_COMPARE(b.main->messageWindows().size(), 0);
        QVERIFY(!Fs::exists(b.path(QStringLiteral("TMP/TMP花子.1"))));
        // The log path is settings text 32; the parsed log must hold this one record only.
        const MessageLog::ParseResult log = MessageLog::parse(Fs::readBytes(b.user.ctx().settings().text(32)));
        QCOMPARE(log.records.size(), 1);
        QCOMPARE(log.records.sender(0), QStringLiteral("Taro"));
        // The log stores the text between a leading and a trailing empty line.
        QCOMPARE(log.records.text(0), QStringLiteral("\r\n明日の会議は\r\n10時からです\r\n\r\n"));
        // Exactly one receipt waits for Taro.
        QCOMPARE(Fs::list(mail.path(), QStringLiteral("Taro.*")), QStringList {QStringLiteral("Taro.001")});
        // The receipt's mail id pairs it with the sender's RCV file ending in ".7".
        const MessageFile receipt = MessageFormat::read(mail.file(QStringLiteral("Taro.001"))).message;
        QCOMPARE(receipt.receiptKind(), MessageFile::Receipt::IsReceipt);
        QCOMPARE(receipt.mailId, QStringLiteral("7"));
        // The shown text split at its line breaks: the break after the last
        // line leaves one bare ">" at the end.
        QCOMPARE(receipt.textLines,
                 QStringList({QStringLiteral("<<これは受信確認のメッセージです>>"), QString(),
                              QStringLiteral(">明日の会議は"), QStringLiteral(">10時からです"), QStringLiteral(">")}));

        // A's own poll picks up the receipt and opens it as a window of its own.
        QVERIFY(pollMessages(*a.main));
        QCOMPARE(a.main->messageWindows().size(), 1);
        frmMessage* r = a.main->messageWindows().first();
        QCOMPARE(r->windowTitle(), QStringLiteral("｢花子｣がメッセージを受信しました(2006/06/14 09:06:07)"));
        // A receipt window hides the reply button.
        QVERIFY(r->findChild<QPushButton*>(QStringLiteral("cmdHenshin"))->isHidden());
        // Reading the receipt removes the RCV file that waited for it.
        QVERIFY(!Fs::exists(a.path(QStringLiteral("RCV/RCV花子.7"))));
        QVERIFY(r->cmdClose_Click());
        // Closing a receipt window sends nothing back and, as the next line shows, logs nothing.
        QCOMPARE(Fs::list(mail.path(), QStringLiteral("*")), QStringList()); // a receipt is not answered
        QCOMPARE(MessageLog::parse(Fs::readBytes(a.user.ctx().settings().text(32))).records.size(), 0);
        QVERIFY(a.user.box().shown().isEmpty());
        QVERIFY(b.user.box().shown().isEmpty());
    }

    // Two files for B in one poll: one sent normally and one whose addressee line names someone
    // else.
    void twoWaitingMessagesAndOneNotForMe()
    {
        QTemporaryDir mail;
        Person a(QStringLiteral("Taro"), mail.path());
        Person b(QStringLiteral("Hanako"), mail.path());
        a.send(QStringLiteral("Hanako"), QStringLiteral("一通目"), false, false);
        // A file dropped under B's name but addressed to somebody else.
        MessageFile stray;
        stray.addressees = MessageFile::addresseeLine({QStringLiteral("Jiro")});
        stray.sender = QStringLiteral("Taro");
        stray.sentAt = QStringLiteral("2006/06/14 09:10:00");
        stray.setText(QStringLiteral("ジロー宛"));
        // Receipt "1" asks for a receipt, so closing this window sends one to Taro.
        stray.receipt = QStringLiteral("1");
        // Fs::writeBytes returns 0 when the write succeeds.
        QCOMPARE(Fs::writeBytes(QDir(mail.path()).filePath(QStringLiteral("Hanako.002")), MessageFormat::encode(stray)), 0);

        QVERIFY(pollMessages(*b.main));
        const QList<frmMessage*> windows = b.main->messageWindows();
        QCOMPARE(windows.size(), 2);
        // Both files get TMP numbers in the order they are taken, 1 then 2.
        QCOMPARE(Fs::list(b.path(QStringLiteral("TMP")), QStringLiteral("*")),
                 QStringList({QStringLiteral("TMPHanako.1"), QStringLiteral("TMPHanako.2")}));
        QCOMPARE(windows[0]->shownText(), QStringLiteral("一通目\r\n"));
        // The text of a message addressed to someone else is replaced by a fixed notice, and no
        // seal is kept.
        QCOMPARE(windows[1]->shownText(), QStringLiteral("このメッセージは読めません\r\n"));
        QVERIFY(!windows[1]->sealedNow());

        // Logged as received all the same.
        QVERIFY(windows[1]->cmdClose_Click());
        const MessageLog::ParseResult log = MessageLog::parse(Fs::readBytes(b.user.ctx().settings().text(32)));
        QCOMPARE(log.records.size(), 1);
        QCOMPARE(log.records.text(0), QStringLiteral("\r\nこのメッセージは読めません\r\n\r\n"));
        // Its receipt quotes that one line: the text has no line break after it.
        const QStringList receipts = Fs::list(mail.path(), QStringLiteral("Taro.*"));
        QCOMPARE(receipts.size(), 1);
        // The quoted notice is the last line, so no bare ">" follows it.
        QCOMPARE(MessageFormat::read(QDir(mail.path()).filePath(receipts[0])).message.textLines,
                 QStringList({QStringLiteral("<<これは受信確認のメッセージです>>"), QString(),
                              QStringLiteral(">このメッセージは読めません")}));
    }

    // Two messages arrive in one poll; a 5 ms timer counts the ticks that fire while just the
    // first window is open.
    void theWindowsTimersRunBetweenTwoMessageWindows()
    {
        // The moment between two message windows lets the window's timers
        // run (the user's input waits); it is not a sleep of the window's thread.
        QTemporaryDir mail;
        Person a(QStringLiteral("Taro"), mail.path());
        Person b(QStringLiteral("Hanako"), mail.path());
        a.send(QStringLiteral("Hanako"), QStringLiteral("一通目"), false, false);
        a.send(QStringLiteral("Hanako"), QStringLiteral("二通目"), false, false);
        QVERIFY(waitForMessagePoll(*b.main));
        int ticksBetween = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // Only ticks with exactly one window open count, so they fall between the opening of
            // the two windows.
            if (b.main->messageWindows().size() == 1)
                ++ticksBetween;
        });
        tick.start(5);
        QVERIFY(pollMessages(*b.main));
        tick.stop();
        QCOMPARE(b.main->messageWindows().size(), 2);
        // Three or more ticks show the event loop served timers in that gap; a blocking sleep
        // would let none through.
        QVERIFY2(ticksBetween >= 3, qPrintable(QString::number(ticksBetween)));
    }

    void messagesOpenAtExitComeBackAtTheNextStart()
    {
        QTemporaryDir mail;
        Person a(QStringLiteral("Taro"), mail.path());
        // The message asks for a receipt, so closing would send one; unloading below must not.
        auto b = std::make_unique<Person>(QStringLiteral("Hanako"), mail.path());
        a.send(QStringLiteral("Hanako"), QStringLiteral("まだ読んでいない"), false, true);
        QVERIFY(pollMessages(*b->main));
        QCOMPARE(b->main->messageWindows().size(), 1);
        // Unloading the main window closes the message window without logging it or sending the
        // receipt, and leaves the TMP file.
        b->main->unload();
        QCOMPARE(b->main->messageWindows().size(), 0);
        const QString folder = b->user.folder();
        QVERIFY(Fs::isFile(QDir(folder).filePath(QStringLiteral("TMP/TMPHanako.1"))));
        QCOMPARE(Fs::list(mail.path(), QStringLiteral("Taro.*")), QStringList()); // no receipt sent

        // The same program folder started again.
        TestUser again(folder);
        again.loadSettings();
        frmMain main(again.ctx());
        // Form_Load on the same folder finds the kept TMP file, and after the poll its message is
        // shown again.
        main.Form_Load();
        QVERIFY(waitForMessagePoll(main));
        QCOMPARE(main.messageWindows().size(), 1);
        QCOMPARE(main.messageWindows().first()->shownText(), QStringLiteral("まだ読んでいない\r\n"));
        main.messageWindows().first()->unloadQuietly();
    }

    // The first close fails on the log write while the receipt already left; the second close must
    // not send it a second time.
    void receiptGoesOutOnceWhenTheLogFailsAtFirst()
    {
        QTemporaryDir mail;
        Person a(QStringLiteral("Taro"), mail.path());
        Person b(QStringLiteral("Hanako"), mail.path());
        a.send(QStringLiteral("Hanako"), QStringLiteral("確認をお願いします"), false, true);
        QVERIFY(pollMessages(*b.main));
        frmMessage* w = b.main->messageWindows().value(0);
        QVERIFY(w);

        // The log has room for what it holds and not one byte more.
        const QString log = b.user.ctx().settings().text(32);
        // 16384 copies of three bytes make a 49152-byte log.
        const QByteArray held = QByteArray("x\r\n").repeated(16 * 1024);
        QCOMPARE(Fs::writeBytes(log, held), 0);
        bool closedFirst = true;
        {
            // The file size cap is set to the log's size, so any append fails; it ends with this
            // block.
            FileSizeCap cap(rlim_t(held.size()));
            QVERIFY(cap.active());
            closedFirst = w->cmdClose_Click();
        }

        QVERIFY(!closedFirst);
        QCOMPARE(b.user.box().shown().size(), 1);
        // The error box names the failing procedure and the log path, then the write error.
        QVERIFY(b.user.box().shown()[0].text.startsWith(QStringLiteral("(frmMessage_cmdClose_Click") + log));
        QVERIFY(b.user.box().shown()[0].text.contains(QStringLiteral(" write error! err code = ")));
        // The TMP copy stays after the failure, so closing again can retry.
        QVERIFY(Fs::isFile(b.path(QStringLiteral("TMP/TMPHanako.1"))));
        // The receipt goes out before the log is written.
        QCOMPARE(Fs::list(mail.path(), QStringLiteral("Taro.*")), QStringList {QStringLiteral("Taro.001")});

        // Closing again logs the message; the receipt already went out.
        QVERIFY(w->cmdClose_Click());
        QCOMPARE(Fs::list(mail.path(), QStringLiteral("Taro.*")), QStringList {QStringLiteral("Taro.001")});
        QVERIFY(!Fs::exists(b.path(QStringLiteral("TMP/TMPHanako.1"))));
        const QByteArray bytes = Fs::readBytes(log);
        // The retry appends after the 49152 held bytes, whose record is parsed on its own below.
        QVERIFY(bytes.startsWith(held));
        const MessageLog::ParseResult parsed = MessageLog::parse(bytes.mid(held.size()));
        QCOMPARE(parsed.records.size(), 1);
        QCOMPARE(parsed.records.sender(0), QStringLiteral("Taro"));
    }

    // Without a TMP folder the message stays where the poll put it, and a second poll must not
    // open a second window for it.
    void messageThatCannotMoveToTmpIsShownOnce()
    {
        QTemporaryDir mail;
        Person a(QStringLiteral("Taro"), mail.path());
        Person b(QStringLiteral("Hanako"), mail.path());
        a.send(QStringLiteral("Hanako"), QStringLiteral("受領確認つき"), false, true);
        // No "TMP" folder: the move out of the inbox fails.
        QVERIFY(QDir(b.path(QStringLiteral("TMP"))).removeRecursively());

        QVERIFY(pollMessages(*b.main));
        QVERIFY(pollMessages(*b.main));
        QCOMPARE(b.main->messageWindows().size(), 1);
        frmMessage* w = b.main->messageWindows().first();
        // The window shows the file under its own name in B's folder instead of a TMP name.
        QCOMPARE(w->filePath(), b.path(QStringLiteral("Hanako.1")));
        QVERIFY(Fs::isFile(w->filePath()));

        QVERIFY(w->cmdClose_Click());
        // Closing deletes that file, so the next poll finds nothing and the receipt is sent once.
        QVERIFY(!Fs::exists(b.path(QStringLiteral("Hanako.1"))));
        QVERIFY(pollMessages(*b.main));
        QCOMPARE(b.main->messageWindows().size(), 0);
        QCOMPARE(Fs::list(mail.path(), QStringLiteral("Taro.*")), QStringList {QStringLiteral("Taro.001")});
    }

    void longMessageIsShownCutAndKeptWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fileOverLimit");
        // One line of a megabyte; many short lines beyond the read limit;
        // a flood of empty lines.
        QTest::newRow("one long line") << QString(240000, u'あ') + QStringLiteral("\r\n終わり") << false;
        // A million characters with no line break make one encoded file past MaxReadBytes.
        QTest::newRow("a line past the limit") << QString(1000000, u'a') << true;
        // Each line is 95 characters with its CRLF, repeated 20000 times, which is past the read
        // limit.
        QTest::newRow("file over the limit") << QString(QStringLiteral("長い行") + QString(90, u'x') + QStringLiteral("\r\n")).repeated(20000)
                                             << true;
        // 250000 CRLF pairs: only empty lines, under the limit.
        QTest::newRow("empty lines") << QStringLiteral("\r\n").repeated(250000) << false;
    }
    // A colleague can put any file into the mail place: the window shows a
    // bounded part with a note, the receipt and the log take that part, and
    // the whole file stays in the program folder.
    void longMessageIsShownCutAndKeptWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, fileOverLimit);
        QTemporaryDir mail;
        Person a(QStringLiteral("Taro"), mail.path());
        Person b(QStringLiteral("Hanako"), mail.path());
        MessageFile m;
        m.addressees = MessageFile::addresseeLine({QStringLiteral("Hanako")});
        m.sender = QStringLiteral("Taro");
        m.sentAt = QStringLiteral("2006/06/14 09:10:00");
        m.receipt = QStringLiteral("1");
        m.mailId = QStringLiteral("3");
        m.setText(text);
        const QByteArray bytes = MessageFormat::encode(m);
        // Checks that each row's flag agrees with the encoded size.
        QCOMPARE(bytes.size() > MessageFormat::MaxReadBytes, fileOverLimit);
        QCOMPARE(Fs::writeBytes(QDir(mail.path()).filePath(QStringLiteral("Hanako.001")), bytes), 0);

        QVERIFY(pollMessages(*b.main));
        QCOMPARE(b.main->messageWindows().size(), 1);
        frmMessage* w = b.main->messageWindows().first();
        const QStringList shown = w->shownText().split(QStringLiteral("\r\n"));
        QVERIFY2(shown.first().startsWith(QStringLiteral("（このメッセージは長すぎるため、初めの部分だけを表示しています。")),
                 qPrintable(shown.first().left(80)));
        // The kept file's path stands between the corner brackets in the note line.
        const QString kept = shown.first().section(u'「', 1).section(u'」', 0, 0);
        QVERIFY(kept.startsWith(b.path(QStringLiteral("TMP/KEPT"))));
        qsizetype total = 0, longest = 0;
        for (const QString& line : shown.mid(1)) {
            total += line.size();
            longest = std::max(longest, line.size());
        }
        QVERIFY(total <= MessageWindowParts::MaxShownChars);
        QVERIFY(longest <= MessageWindowParts::MaxShownLineChars);
        // Two pieces more than MaxShownLines allow for the note line and one further piece of the
        // split.
        QVERIFY(shown.size() <= MessageWindowParts::MaxShownLines + 2);
        // What is shown is the message's beginning, broken but not changed.
        const QString shownText = shown.mid(1).join(QString());
        // A row of empty lines may show almost nothing; every other row must show more than 1000
        // characters.
        QVERIFY(shownText.size() > 1000 || text.trimmed().isEmpty());
        // Joined without breaks, the shown lines must be a prefix of the text without CRLFs: the
        // cut only breaks lines and drops the tail.
        QVERIFY(QString(text).remove(QStringLiteral("\r\n")).startsWith(shownText));

        QVERIFY(w->cmdClose_Click());
        // The kept file is byte for byte the file taken from the mail place.
        QCOMPARE(Fs::readBytes(kept), bytes);
        QVERIFY(!Fs::exists(b.path(QStringLiteral("TMP/TMPHanako.1"))));
        const QStringList receipts = Fs::list(mail.path(), QStringLiteral("Taro.*"));
        QCOMPARE(receipts.size(), 1);
        // The receipt quotes only the shown part, so it stays under the read limit.
        QVERIFY(QFileInfo(QDir(mail.path()).filePath(receipts[0])).size() < MessageFormat::MaxReadBytes);
        // The next poll shows nothing again.
        QVERIFY(pollMessages(*b.main));
        QCOMPARE(b.main->messageWindows().size(), 0);
    }

    void receiptFromANameWithAPathRemovesNothingOutsideRcv()
    {
        QTemporaryDir mail;
        Person a(QStringLiteral("Taro"), mail.path());
        // A receipt whose sender field walks out of "RCV".
        MessageFile forged;
        forged.addressees = MessageFile::addresseeLine({QStringLiteral("Taro")});
        forged.sender = QStringLiteral("x/../../victim");
        forged.sentAt = QStringLiteral("2006/06/14 09:10:00");
        forged.receipt = QStringLiteral("2");
        forged.mailId = QStringLiteral("7");
        QCOMPARE(Fs::writeBytes(QDir(mail.path()).filePath(QStringLiteral("Taro.001")), MessageFormat::encode(forged)), 0);
        // With RCVx present, "RCV" + "RCV" + sender + ".7" gives RCV/RCVx/../../victim.7, which
        // resolves to victim.7 in A's folder.
        QVERIFY(QDir(a.path(QStringLiteral("RCV"))).mkdir(QStringLiteral("RCVx")));
        QCOMPARE(Fs::writeBytes(a.path(QStringLiteral("victim.7")), "keep"), 0);

        QVERIFY(pollMessages(*a.main));
        QCOMPARE(a.main->messageWindows().size(), 1);
        // The forged receipt still opens a window, but victim.7 keeps its bytes.
        QCOMPARE(Fs::readBytes(a.path(QStringLiteral("victim.7"))), QByteArray("keep"));
    }

    // B has no password of its own, so the seal opens with one click and no password is asked.
    void sealWithoutOwnPasswordOpensAtOnce()
    {
        QTemporaryDir mail;
        Person a(QStringLiteral("Taro"), mail.path());
        Person b(QStringLiteral("Hanako"), mail.path());
        a.send(QStringLiteral("Hanako"), QStringLiteral("封をした"), true, false);
        QVERIFY(pollMessages(*b.main));
        frmMessage* w = b.main->messageWindows().value(0);
        QVERIFY(w && w->sealedNow());
        w->cmdHide_Click();
        QVERIFY(!w->sealedNow());
    }
};

PORLUNE_TEST_MAIN(TestReceiving)

#include "tst_receiving.moc"
