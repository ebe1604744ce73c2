/*
 * Runs the mail driver as separate processes against one mail place and checks the result from
 * outside. run starts one fetching process for the recipient first, then four sender processes of
 * 100 messages each. Once all have finished, it does a last in-process fetch and reads every inbox
 * file to count lost, duplicated and damaged messages. The local and share tests differ only in
 * the parent folders they hand to run. lostAnswerIsNotAFailure runs a single sender under a
 * preloaded library and counts what that sender leaves in the mail place.
 */
#include "MailStressTest.h"
#include "support/SharedPlace.h"

#include "maildrv/StressMessage.h"
#include "messaging/Mailbox.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>
#include <vector>

namespace {

// Four senders with 100 messages each give 400: the fetcher is told to expect 400, and the final
// checks demand exactly 400 distinct, whole messages.
constexpr int kSenders = 4;
constexpr int kPerSender = 100;
const QString kRecipient = QStringLiteral("受取人");
// Bounds on waiting for the processes: a hang fails the test instead of stalling it.
constexpr int kProcessWaitMs = 540000;
constexpr int kFetchIdleSeconds = 90;

QString driver()
{
    // The driver executable's path is fixed at build time through a macro.
    return QStringLiteral(PORLUNE_MAILDRV);
}

QString output(QProcess& p)
{
    // Called only after waitForFinished, so it returns the whole standard output of the process
    // with the surrounding whitespace removed.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

void MailStressTest::lostAnswerIsNotAFailure_data()
{
    QTest::addColumn<QString>("via");
    QTest::newRow("rename, as on a share") << QStringLiteral("rename");
    QTest::newRow("link") << QStringLiteral("link");
}

void MailStressTest::lostAnswerIsNotAFailure()
{
    QFETCH(QString, via);
    QTemporaryDir root;
    const QString place = Paths::join(root.path(), QStringLiteral("mail"));
    QVERIFY(QDir().mkpath(place));
    QProcess sender;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The preloaded library and the two variables reach only this sender process. The name prefix
    // is the recipient plus a dot, the same prefix its drop files carry, as in name.001.
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PORLUNE_LOSTREPLY));
    env.insert(QStringLiteral("PORLUNE_LOST_REPLY_NAME"), kRecipient + u'.');
    env.insert(QStringLiteral("PORLUNE_LOST_REPLY_VIA"), via);
    sender.setProcessEnvironment(env);
    sender.start(driver(),
        { QStringLiteral("send"), QStringLiteral("--place"), place, QStringLiteral("--folder"),
            Paths::join(root.path(), QStringLiteral("sender")), QStringLiteral("--from"),
            QStringLiteral("送信者"), QStringLiteral("--to"), kRecipient, QStringLiteral("--count"),
            QStringLiteral("3") });
    QVERIFY(sender.waitForFinished(kProcessWaitMs));
    const QString out = output(sender);
    qInfo("lost answers: %s", qPrintable(out));
    // The summary must report all three messages as sent and none as failed, even though the
    // answer to each move is lost.
    QVERIFY2(out.contains(QStringLiteral("sent=3 failed=0")),
        qPrintable(out + QString::fromUtf8(sender.readAllStandardError())));
    // Exactly three drops carry the recipient's name, so no lost answer led to a second copy.
    QCOMPARE(Fs::list(place, kRecipient + QStringLiteral(".*")).size(), 3);
    // Nothing else is left: no temporary file under another name.
    QCOMPARE(QDir(place).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
}

void MailStressTest::run(const QString& parent, const QString& label, const QString& parent2)
{
    // A uniquely named folder under parent that is removed when place goes out of scope; for the
    // share tests it lives on the share.
    QTemporaryDir place(Paths::join(parent, QStringLiteral("mailstress-XXXXXX")));
    QVERIFY2(place.isValid(), qPrintable(parent));
    // Every second sender reaches the mail place through the second client.
    const QString place2 = parent2.isEmpty()
        ? place.path()
        : Paths::join(parent2, QFileInfo(place.path()).fileName());
    QElapsedTimer seen;
    seen.start();
    // A folder made through one mount can show up late on the other, so this polls every 50 ms for
    // up to 10 seconds before failing.
    while (!Fs::isDir(place2) && seen.elapsed() < 10000)
        QThread::msleep(50);
    QVERIFY2(Fs::isDir(place2), qPrintable(place2));
    QTemporaryDir local;
    const QString recipientFolder = Paths::join(local.path(), QStringLiteral("recipient"));

    QElapsedTimer wall;
    wall.start();
    QProcess fetcher;
    // The fetcher starts before any sender, so it fetches while drops are still being written and
    // claimed.
    fetcher.start(driver(),
        { QStringLiteral("fetch"), QStringLiteral("--place"), place.path(),
            QStringLiteral("--folder"), recipientFolder, QStringLiteral("--name"), kRecipient,
            QStringLiteral("--expect"), QString::number(kSenders * kPerSender),
            QStringLiteral("--idle"), QString::number(kFetchIdleSeconds) });
    QVERIFY(fetcher.waitForStarted());
    std::vector<std::unique_ptr<QProcess>> senders;
    QStringList names;
    for (int i = 1; i <= kSenders; ++i) {
        names.append(QStringLiteral("送信者%1").arg(i));
        auto p = std::make_unique<QProcess>();
        // Odd i (1 and 3) write through the first path and even i (2 and 4) through place2; with
        // no second mount both paths are the same folder.
        p->start(driver(),
            { QStringLiteral("send"), QStringLiteral("--place"), i % 2 ? place.path() : place2,
                QStringLiteral("--folder"), Paths::join(local.path(), names.last()),
                QStringLiteral("--from"), names.last(), QStringLiteral("--to"), kRecipient,
                QStringLiteral("--count"), QString::number(kPerSender) });
        QVERIFY(p->waitForStarted());
        senders.push_back(std::move(p));
    }
    for (auto& p : senders) {
        // A sender fails the test if it hangs, crashes or exits with a nonzero code; its stderr is
        // added to the failure text.
        QVERIFY2(p->waitForFinished(kProcessWaitMs), "a sender did not finish");
        const QString out = output(*p);
        qInfo("%s: %s", qPrintable(label), qPrintable(out));
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
            qPrintable(out + QString::fromUtf8(p->readAllStandardError())));
    }
    QVERIFY2(fetcher.waitForFinished(kProcessWaitMs), "the fetcher did not finish");
    // Covers the time from the fetcher's start to its end and is used only for the rate in the
    // log.
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const QString fetchOut = output(fetcher);
    qInfo("%s: %s", qPrintable(label), qPrintable(fetchOut));
    QCOMPARE(fetcher.exitCode(), 0);

    // A last fetch after every sender has finished: nothing may be left over or
    // come a second time.
    const Mailbox box(place.path(), recipientFolder, kRecipient);
    QCOMPARE(box.fetch().moved, QStringList());
    // No drop file, claim or temporary file is left in the mail place.
    QCOMPARE(QDir(place.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());

    QSet<QString> arrived;
    int damaged = 0, duplicates = 0;
    const QStringList inbox = box.inboxFiles();
    for (const QString& file : inbox) {
        const StressMessage::Checked c = StressMessage::check(
            MessageFormat::read(Paths::join(recipientFolder, file)), kRecipient);
        // A file counts as damaged if the check finds it not whole, its sender is not one of the
        // four names, or its sequence number lies outside 1 to 100. Damaged files are never
        // counted as arrived.
        if (!c.whole || !names.contains(c.sender) || c.seq < 1 || c.seq > kPerSender) {
            ++damaged;
            continue;
        }
        // The key is the sender and sequence number joined by #; a second file with the same key
        // counts as a duplicate.
        const QString key = c.sender + u'#' + QString::number(c.seq);
        duplicates += arrived.contains(key) ? 1 : 0;
        arrived.insert(key);
    }
    // lost is 400 minus the number of distinct keys: 398 distinct keys give lost 2, even when the
    // inbox holds 400 files of which 2 are duplicates.
    const int lost = kSenders * kPerSender - int(arrived.size());
    qInfo("%s: %d messages from %d senders, %.2f s, %.1f messages/s, lost %d, duplicates %d, "
          "damaged %d",
        qPrintable(label), int(inbox.size()), kSenders, seconds, double(inbox.size()) / seconds,
        lost, duplicates, damaged);
    QCOMPARE(damaged, 0);
    QCOMPARE(duplicates, 0);
    QCOMPARE(lost, 0);
    QCOMPARE(int(inbox.size()), kSenders * kPerSender);
}

void MailStressTest::localFolder()
{
    QTemporaryDir parent;
    run(parent.path(), QStringLiteral("local"));
}

void MailStressTest::smbShare()
{
    const QString share = qEnvironmentVariable("PORLUNE_SHARE_DIR");
    if (share.isEmpty() || !Fs::isDir(share))
        SHARE_MISSING("PORLUNE_SHARE_DIR names no SMB share folder");
    run(share, QStringLiteral("smb"));
}

void MailStressTest::smbShareTwoMounts()
{
    const QString share = qEnvironmentVariable("PORLUNE_SHARE_DIR");
    const QString share2 = qEnvironmentVariable("PORLUNE_SHARE_DIR2");
    if (share.isEmpty() || !Fs::isDir(share) || share2.isEmpty() || !Fs::isDir(share2))
        SHARE_MISSING("PORLUNE_SHARE_DIR and PORLUNE_SHARE_DIR2 name no two mounts of one SMB share");
    // The second folder goes to run as parent2, so the even-numbered senders write through the
    // second mount.
    run(share, QStringLiteral("smb, two mounts"), share2);
}
