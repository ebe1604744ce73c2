// Board faults met by a copy in a real window (under Xvfb with a window
// manager): a read-only board that stays untouched through every step that
// would write a logged-in board, and a failure box of timer-driven work that
// stands open while the other timers go on.
#include "PresenceOffice.h"
#include "board/BoardAccess.h"
#include "messaging/MessageFile.h"
#include "messaging/MessageSender.h"
#include "messaging/ScheduledMail.h"
#include "dialogs/frmKeijiban.h"
#include "platform/FileOps.h"
#include "platform/SharedClaim.h"
#include "platform/TextCodec.h"
#include "support/Controls.h"
#include "support/TestMain.h"
#include "support/XTool.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QElapsedTimer>

namespace {

QAction* menuAction(QWidget* w, const char* name)
{
    return w->findChild<QAction*>(QLatin1String(name));
}

void setReadOnly(const QString& path, bool readOnly)
{
    QFile::setPermissions(path, readOnly ? QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther
                                         : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                             | QFileDevice::ReadOther);
}

QStringList boardFileErrors(const RecordingMessageBox& box)
{
    QStringList found;
    for (const QString& t : box.texts())
        if (t.contains(QStringLiteral("(Ikifile_Write)")))
            found.append(t);
    return found;
}

// Login and logout set whereabouts; after 10 idle minutes the absence change
// takes the row that says "席にいます".
void storeAutoInput(TestUser& u)
{
    IniFile& ini = u.ctx().iniFile();
    ini.store(56, QStringLiteral("1"));
    ini.store(57, QStringLiteral("1"));
    ini.store(58, QStringLiteral("在席"));
    ini.store(59, QStringLiteral("帰宅"));
    ini.store(SettingNo::InactivityTime, QStringLiteral("10"));
    ini.store(105, QStringLiteral("不在"));
    ini.store(106, QStringLiteral("未定"));
    ini.store(107, QStringLiteral("席にいます"));
    ini.store(108, QString());
}

// The inactivity watch's ticks (every 10 s) until the absence change has run.
void idleUntilAbsence(TestUser& u, frmMain& w)
{
    const int ticks = u.ctx().settings().intValue(SettingNo::InactivityTime) / 10 + 1;
    for (int tick = 0; tick < ticks; ++tick)
        w.Timer6_Timer();
}

} // namespace

class TestBoardFaultsX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs under tools/xvfb-run-test.sh");
    }

    // A board with the read-only attribute (as an FTP download leaves the
    // other site's board) is ticked for login. Start, the own set, the
    // absence change, unticking it in the board choice and the exit write
    // nothing there and box nothing; one that turns read-only while the copy
    // runs is left alone from then on.
    void readOnlyBoardIsNeverWritten()
    {
        for (const bool fromStart : {true, false}) {
            TestUser u;
            QTemporaryDir dir;
            PresenceOffice office(u, dir.path());
            storeAutoInput(u);
            if (fromStart)
                setReadOnly(office.board, true);
            auto w = office.open();
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            if (!fromStart) {
                QVERIFY(Fs::readBytes(office.board).contains(Sjis::encode(QStringLiteral("在席")))); // logged in
                setReadOnly(office.board, true);
            }
            const QByteArray before = Fs::readBytes(office.board);

            // The own set, by a click on 設定.
            control<QComboBox>(w.get(), "cboIkisaki")->setEditText(QStringLiteral("本社会議室"));
            auto* set = control<QPushButton>(w.get(), "cmdSettei");
            QTest::mouseClick(set, Qt::LeftButton);
            // Nobody at the desk: the inactivity watch's ticks.
            idleUntilAbsence(u, *w);
            office.refresh(*w);
            auto* groups = control<QComboBox>(w.get(), "cboGroup");
            QVERIFY2(groups->currentText().endsWith(QStringLiteral("(読み取り専用)")), qPrintable(groups->currentText()));

            // The board choice shows it read-only and not logged in on;
            // unticking its read box logs out of it (nothing to write).
            bool seen = false;
            const auto choice = whenModal<frmKeijiban>([&](frmKeijiban* d) {
                auto* login = control<QCheckBox>(d, "chkLogin1");
                QVERIFY(login->text().endsWith(QStringLiteral("(読み取り専用)")));
                QVERIFY(!login->isChecked());
                control<QCheckBox>(d, "chkRead1")->click();
                control<QPushButton>(d, "cmdOK")->click();
                seen = true;
            });
            menuAction(w.get(), "mnuBanSel")->trigger();
            QVERIFY(seen);
            u.ctx().iniFile().store(23, QStringLiteral("21111111111111111111")); // shown again for the exit
            w->reloadBoards();
            w->unload();

            QCOMPARE(Fs::readBytes(office.board), before);
            QVERIFY2(boardFileErrors(u.box()).isEmpty(), qPrintable(boardFileErrors(u.box()).join(u'\n')));
            QVERIFY(!Fs::exists(office.board + QStringLiteral(".bak")) || !fromStart);
            QVERIFY(!Fs::exists(SharedClaim::lockPathFor(office.board)));
            setReadOnly(office.board, false);
        }
    }

    // The absence change meets a board another copy keeps claimed: its box
    // stands open (a real one, closed by a key press through the X server)
    // while the board refresh shows another copy's change and the due check
    // sends a scheduled message. Then the same failure at the next absence
    // tick is not boxed again.
    void timerWorkBoxLetsTheOtherTimersRun()
    {
        TestUser u;
        QTemporaryDir dir;
        PresenceOffice office(u, dir.path());
        storeAutoInput(u);
        u.ctx().iniFile().store(56, QStringLiteral("0"));
        u.clock().set(QDateTime(QDate(2006, 6, 14), QTime(9, 0)));
        // A message to 佐藤花子, due at 09:30.
        const QString due = QStringLiteral("20060614093000");
        MessageFile m;
        m.addressees = kSato;
        m.sender = kMe;
        m.sentAt = QStringLiteral("2006/06/14 09:00:00");
        m.receipt = QStringLiteral("0");
        m.mailId = QStringLiteral("0");
        m.setText(QStringLiteral("会議は10時からです"));
        QVERIFY(MessageSender(u.ctx())
                    .send(m, {kSato}, {QStringLiteral("(test)"), MessageSender::Mode::Scheduled, due, false})
                    .allDelivered());

        auto w = office.open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* grid = control<QTableWidget>(w.get(), "DataGrid1");
        const auto dropSent = [&] { return QDir(office.mail).entryList(QDir::Files).contains(kSato + QStringLiteral(".001")); };
        QVERIFY(!dropSent());

        // Another copy holds the board's claim, kept alive.
        SharedClaim other(SharedClaim::lockPathFor(office.board));
        QCOMPARE(other.acquire(), 0);
        QTimer keepAlive;
        QObject::connect(&keepAlive, &QTimer::timeout, [&] { other.refresh(); });
        keepAlive.start(200);
        u.ctx().board().waits.maxWaitMs = 1500;

        bool boxWasOpen = false;
        bool refreshedMeanwhile = false;
        bool sentMeanwhile = false;
        u.box().onShow = [&](const MsgBoxRequest& r) {
            if (boxWasOpen)
                return;
            boxWasOpen = true;
            // Another copy changes a row, and the message comes due.
            keepAlive.stop();
            other.release();
            TextFile::writeLines(office.board,
                                 {rowLine(kMe, QStringLiteral("1"), QStringLiteral("06/14 08:00"), QString()),
                                  QuotedCsv::formatTextLine({kSato, QStringLiteral("外出（本社）"), QStringLiteral("1"),
                                                             QStringLiteral("06/14 09:01"), QStringLiteral("12:00"), QString(), QString()}),
                                  rowLine(kOld, QStringLiteral("1"), QStringLiteral("06/14 08:40"), QStringLiteral("未定"))});
            u.clock().set(QDateTime(QDate(2006, 6, 14), QTime(9, 30)));
            // The real box; its own event loop runs the window's timers. It is
            // closed by the Return key once both were seen, or after 30 s.
            QElapsedTimer open;
            open.start();
            bool closing = false;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                refreshedMeanwhile = refreshedMeanwhile || grid->item(1, 2)->text() == QStringLiteral("外出（本社）");
                sentMeanwhile = sentMeanwhile || dropSent();
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (closing || !box || !box->isActiveWindow())
                    return;
                if ((refreshedMeanwhile && sentMeanwhile) || open.elapsed() > 30000) {
                    closing = true;
                    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
                }
            });
            watch.start(100);
            QtMessageBox().show(r);
            watch.stop();
        };

        // Nobody at the desk: the absence change waits for the claim, gives up
        // and reports it.
        idleUntilAbsence(u, *w);
        QVERIFY(boxWasOpen);
        QVERIFY2(refreshedMeanwhile, "the board refresh stood still while the box was open");
        QVERIFY2(sentMeanwhile, "the due check stood still while the box was open");
        QCOMPARE(u.box().shown().size(), 1);
        QVERIFY2(u.box().texts().constFirst().contains(QStringLiteral("使用中")), qPrintable(u.box().texts().constFirst()));

        // The claim is kept again; somebody comes back and leaves, and the
        // next absence change meets the same failure: no second box.
        QCOMPARE(other.acquire(), 0);
        keepAlive.start(200);
        u.activity().press();
        w->Timer6_Timer();
        idleUntilAbsence(u, *w);
        keepAlive.stop();
        other.release();
        QCOMPARE(u.box().shown().size(), 1);
        w->unload();
    }
};

PORLUNE_TEST_MAIN(TestBoardFaultsX11)

#include "tst_boardfaults_x11.moc"
