// The mail mark and the tray blink alone, over a switch that says whether a
// received message is open; and what the poll calls an open message.
#include "messaging/MailAttention.h"
#include "messaging/MailNames.h"
#include "messaging/MessagePoll.h"
#include "messaging/frmIcon.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "support/FakeMainHost.h"
#include "support/TestContext.h"
#include "support/TestMain.h"

#include <QDir>
#include <QTimer>

class TestMailAttention : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void markFollowsAnOpenMessage()
    {
        TestUser u;
        bool open = false;
        MailAttention attention(u.ctx(), [&] { return open; });
        QTimer timer;
        timer.setInterval(10000);
        attention.markTick(timer);
        QVERIFY(!attention.mark());
        open = true;
        attention.markTick(timer);
        QVERIFY(attention.mark());
        QVERIFY(attention.mark()->isVisible());
        QCOMPARE(timer.interval(), 100);
        open = false;
        attention.markTick(timer);
        QTRY_VERIFY(!attention.mark());
        QCOMPARE(timer.interval(), 10000);
    }

    void trayBlinksWhileAMessageIsOpenAndStopsPlain()
    {
        TestUser u;
        u.loadSettings();
        bool open = true;
        MailAttention attention(u.ctx(), [&] { return open; });
        QTimer timer;
        attention.blinkTick(timer, QStringLiteral("Porlune"));
        QCOMPARE(attention.trayPicture(), 1);
        QCOMPARE(timer.interval(), 500);
        attention.blinkTick(timer, QStringLiteral("Porlune"));
        QCOMPARE(attention.trayPicture(), 0);
        attention.blinkTick(timer, QStringLiteral("Porlune"));
        QCOMPARE(attention.trayPicture(), 1);

        // The blink turned off in the settings: plain at once, timer stopped.
        timer.start();
        u.ctx().iniFile().store(40, QStringLiteral("0"));
        attention.settingsChanged(timer, QStringLiteral("Porlune"));
        QVERIFY(!timer.isActive());
        QCOMPARE(attention.trayPicture(), 0);
        QVERIFY(!u.tray().calls().isEmpty());

        open = false;
        attention.blinkTick(timer, QStringLiteral("Porlune"));
        QCOMPARE(attention.trayPicture(), 0);
        QCOMPARE(timer.interval(), 10000);
    }

    // Open means a file of the user's own in "TMP"; a name that cannot be a
    // file name has none (an empty one would match everybody's).
    void anOpenMessageIsTheUsersOwnFileInTmp_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("open");
        QTest::newRow("own") << QStringLiteral("山田") << QStringLiteral("TMP山田.3") << true;
        QTest::newRow("someone else's") << QStringLiteral("山田") << QStringLiteral("TMP佐藤.3") << false;
        QTest::newRow("no file") << QStringLiteral("山田") << QString() << false;
        QTest::newRow("empty name") << QString() << QStringLiteral("TMP山田.3") << false;
    }

    void anOpenMessageIsTheUsersOwnFileInTmp()
    {
        QFETCH(QString, user);
        QFETCH(QString, file);
        QFETCH(bool, open);
        TestUser u;
        u.loadSettings();
        u.ctx().iniFile().store(26, user);
        const QString tmp = u.ctx().programPath(MailNames::tmpFolder());
        QDir().mkpath(tmp);
        if (!file.isEmpty())
            QCOMPARE(Fs::writeBytes(Paths::join(tmp, file), "x"), 0);
        FakeMainHost host;
        MessagePoll poll(u.ctx(), host);
        QCOMPARE(poll.messageOpen(), open);
    }
};

PORLUNE_TEST_MAIN(TestMailAttention)
#include "tst_attention.moc"
