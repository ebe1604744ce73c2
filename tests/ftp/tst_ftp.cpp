// FTP transfers against a real FTP server (pyftpdlib) on a loopback address of
// the test's own, port 21, and the synchronisation run over the FTP list.
#include "app/frmMain.h"
#include "board/BoardFile.h"
#include "ftp/FtpSync.h"
#include "platform/FileOps.h"
#include "platform/FtpClient.h"
#include "support/LoopbackFtp.h"
#include "support/TestContext.h"
#include "support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using LoopbackFtp::kPassword;
using LoopbackFtp::kUser;

// The loopback servers of the test support, on addresses of this checkout.
struct SilentServer : LoopbackFtp::SilentServer {
    SilentServer() : LoopbackFtp::SilentServer(QStringLiteral(PORLUNE_FTP_SERVER)) {}
};

struct FtpServer : LoopbackFtp::Server {
    explicit FtpServer(bool slow = false) : LoopbackFtp::Server(QStringLiteral(PORLUNE_FTP_SERVER), slow) {}
};

// Two bytes a second each way: never slow enough to look stalled.
struct DripServer : LoopbackFtp::Server {
    DripServer() : LoopbackFtp::Server(QStringLiteral(PORLUNE_FTP_SERVER), QStringLiteral("drip")) {}
};

#define START_SERVER(name, ...)                                                                    \
    FtpServer name {__VA_ARGS__};                                                                  \
    QVERIFY2(name.ready(), "the loopback FTP server (python3-pyftpdlib) does not start")

void writeFile(const QString& path, const QByteArray& bytes)
{
    Fs::setReadOnly(path, false);
    QCOMPARE(Fs::writeBytes(path, bytes), 0);
}

// A board of one row, as the board writer makes it: what a download must be
// to replace a board, and an upload to be sent.
QByteArray board(const char* name)
{
    return BoardFile::format({BoardRow {QString::fromUtf8(name), {}, QStringLiteral("1"), {}, {}, {}, {}}});
}

FtpListEntry entry(int upDown, const QString& server, const QString& remote, const QString& board,
                   const QString& password = kPassword)
{
    return {upDown, server, remote, kUser, password, board};
}

// Runs one synchronisation and waits for its end; the outcomes by entry.
QList<FtpSync::Outcome> runOnce(FtpSync& sync, const FtpListTable& table)
{
    QList<FtpSync::Outcome> outcomes;
    QObject::connect(&sync, &FtpSync::entryDone, &sync, [&](const FtpSync::Outcome& o) { outcomes.append(o); });
    QSignalSpy finished(&sync, &FtpSync::runFinished);
    if (!sync.FtpList_Sync(table))
        return {};
    finished.wait(120000);
    QObject::disconnect(&sync, &FtpSync::entryDone, &sync, nullptr);
    return outcomes;
}

// The real client, counting the transfers asked of it.
class CountingClient final : public IFtpClient
{
public:
    FtpResult get(const QString& hostSpec, const QString& user, const QString& password, const QString& remotePath,
                  const std::atomic_bool* abort) override
    {
        ++calls;
        return m_real.get(hostSpec, user, password, remotePath, abort);
    }
    FtpResult put(const QString& hostSpec, const QString& user, const QString& password, const QString& remotePath,
                  const QByteArray& bytes, const std::atomic_bool* abort) override
    {
        ++calls;
        return m_real.put(hostSpec, user, password, remotePath, bytes, abort);
    }
    std::atomic_int calls {0};

private:
    CurlFtpClient m_real {{}};
};

} // namespace

class TestFtpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostSpecAndPath_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("leading slash") << "/site/a.iki" << "site/a.iki";
        QTest::newRow("leading backslash") << "\\site\\a.iki" << "site/a.iki";
        QTest::newRow("no separator keeps its first letter") << "site/a.iki" << "site/a.iki";
    }
    void hostSpecAndPath()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(ftpRemotePath(typed), sent);
        const FtpHostSpec spec = FtpHostSpec::parse(ftpHostSpecFor(QStringLiteral("ftp.example")));
        QCOMPARE(spec.host, QStringLiteral("ftp.example"));
        QCOMPARE(spec.port, 21);
        QCOMPARE(spec.limitSeconds, 10);
    }

    // Put then get on the real server: binary bytes come back as they went,
    // the upload leaves no temporary name, the log and trace never show the password.
    void putAndGet()
    {
        START_SERVER(server);
        QTemporaryDir program;
        QList<QByteArray> traced;
        CurlFtpClient client({program.filePath(QStringLiteral("ftplog.txt")), 256 * 1024, 64 * 1024 * 1024,
                              [&](const QByteArray& line) { traced.append(line); }});
        QVERIFY(QDir().mkpath(server.file(QStringLiteral("site"))));
        const QByteArray bytes = QByteArray("\"1\",\"\x8e\x52\x93\x63\"\r\n\0\xff\r\n", 16);
        const QString host = ftpHostSpecFor(server.address());
        const FtpResult put = client.put(host, kUser, kPassword, QStringLiteral("site/a.iki"), bytes);
        QVERIFY2(put.ok, qPrintable(put.error));
        QCOMPARE(Fs::readBytes(server.file(QStringLiteral("site/a.iki"))), bytes);
        QCOMPARE(QDir(server.file(QStringLiteral("site"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList {QStringLiteral("a.iki")});
        // As the program asks: the path as typed, which comes back without its slash.
        QString remote = QStringLiteral("/site/a.iki");
        QByteArray got;
        QString error;
        QVERIFY2(FtpGet(client, server.address(), kUser, kPassword, remote, &got, &error), qPrintable(error));
        QCOMPARE(remote, QStringLiteral("site/a.iki"));
        QCOMPARE(got, bytes);

        const QByteArray log = Fs::readBytes(program.filePath(QStringLiteral("ftplog.txt")));
        QVERIFY(log.contains("PUT site/a.iki: OK"));
        QVERIFY(log.contains("GET site/a.iki: OK"));
        QVERIFY(!log.contains(kPassword.toUtf8()));
        QVERIFY(!traced.isEmpty());
        QVERIFY(traced.join().contains("PASS ****"));
        QVERIFY(!traced.join().contains(kPassword.toUtf8()));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<bool>("connected");
        QTest::newRow("wrong password") << "nope" << "a.iki" << true << false;
        QTest::newRow("missing file") << kPassword << "none.iki" << true << true;
        QTest::newRow("closed port") << kPassword << "a.iki" << false << false;
    }
    void failures()
    {
        QFETCH(QString, password);
        QFETCH(QString, remote);
        QFETCH(bool, serverUp);
        QFETCH(bool, connected);
        START_SERVER(server);
        writeFile(server.file(QStringLiteral("a.iki")), "x");
        if (!serverUp)
            server.stop();
        QTemporaryDir program;
        const QString logPath = program.filePath(QStringLiteral("ftplog.txt"));
        CurlFtpClient client({logPath});
        const FtpResult r = client.get(ftpHostSpecFor(server.address()), kUser, password, remote);
        QVERIFY(!r.ok);
        QCOMPARE(r.connected, connected);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(!Fs::readBytes(logPath).contains(kPassword.toUtf8()));
    }

    // The log keeps to its bound and goes on from whole lines.
    void logBounded()
    {
        QTemporaryDir program;
        FtpLog log(program.filePath(QStringLiteral("ftplog.txt")), 4096);
        for (int k = 0; k < 500; ++k)
            log.write(QStringLiteral("host"), QStringLiteral("GET f%1").arg(k), QStringLiteral("OK"));
        const QByteArray bytes = Fs::readBytes(log.path());
        QVERIFY(bytes.size() <= 4096);
        QVERIFY(bytes.contains("GET f499: OK\r\n"));
        QVERIFY(!bytes.contains("GET f0:"));
        QVERIFY(bytes.at(4) == '/'); // starts with a whole line's date
    }
};

class TestFtpSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Downloads through the list: entries up to the first empty server name;
    // a board is replaced only by a complete file and left read-only; the
    // next download replaces it; "<board>.tmp" of another copy is left alone
    // while its transfer may be under way, and removed once it stood a while.
    void downloads()
    {
        START_SERVER(server);
        QTemporaryDir local;
        QVERIFY(QDir().mkpath(server.file(QStringLiteral("site"))));
        writeFile(server.file(QStringLiteral("site/one.iki")), board("one v1"));
        writeFile(server.file(QStringLiteral("xsite.iki")), board("typed without slash"));
        const QString b1 = local.filePath(QStringLiteral("b1.iki")), b2 = local.filePath(QStringLiteral("b2.iki")),
                      b4 = local.filePath(QStringLiteral("b4.iki"));
        writeFile(b1, board("old"));
        writeFile(b1 + QStringLiteral(".tmp"), "someone's transfer");
        // Cut off ten minutes ago, made read-only as an older copy does just
        // before its rename.
        const QString stale = b2 + QStringLiteral(".tmp");
        writeFile(stale, "cut off");
        {
            QFile f(stale);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
        }
        QCOMPARE(Fs::setReadOnly(stale, true), 0);
        FtpListTable table {};
        table[0] = entry(1, server.address(), QStringLiteral("/site/one.iki"), b1);
        table[1] = entry(1, server.address(), QStringLiteral("xsite.iki"), b2);
        table[3] = entry(1, server.address(), QStringLiteral("/site/one.iki"), b4); // after the gap

        CurlFtpClient client({});
        FtpSync sync(client);
        QList<FtpSync::Outcome> out = runOnce(sync, table);
        QCOMPARE(out.size(), 2);
        QCOMPARE(Fs::readBytes(b1), board("one v1"));
        QVERIFY(Fs::isReadOnly(b1));
        QCOMPARE(Fs::readBytes(b2), board("typed without slash"));
        QVERIFY(!Fs::exists(b4));
        QCOMPARE(Fs::readBytes(b1 + QStringLiteral(".tmp")), QByteArray("someone's transfer"));
        QVERIFY(!Fs::exists(stale));
        QVERIFY(!Fs::exists(SharedClaim::lockPathFor(b2)));
        QVERIFY(!Fs::exists(SharedClaim::lockPathFor(b1)));

        writeFile(server.file(QStringLiteral("site/one.iki")), board("one v2"));
        out = runOnce(sync, table);
        QCOMPARE(out.size(), 2);
        QCOMPARE(Fs::readBytes(b1), board("one v2"));
        QVERIFY(Fs::isReadOnly(b1));
    }

    // A failed download never touches the board: no server, a wrong
    // password, a missing file, and a server stopped in the middle of the file.
    void failedDownloadLeavesBoard_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("closed port") << "closed";
        QTest::newRow("wrong password") << "password";
        QTest::newRow("missing file") << "missing";
        QTest::newRow("server stopped mid-file") << "cut";
    }
    void failedDownloadLeavesBoard()
    {
        QFETCH(QString, what);
        START_SERVER(server, what == QLatin1String("cut"));
        QTemporaryDir local;
        const QString board = local.filePath(QStringLiteral("b.iki"));
        writeFile(board, "old\r\n");
        QByteArray big(2 * 1024 * 1024, 'z');
        writeFile(server.file(QStringLiteral("b.iki")), big);
        if (what == QLatin1String("closed"))
            server.stop();
        FtpListTable table {};
        table[0] = entry(1, server.address(), what == QLatin1String("missing") ? QStringLiteral("/none.iki") : QStringLiteral("/b.iki"),
                         board, what == QLatin1String("password") ? QStringLiteral("bad") : kPassword);
        CurlFtpClient client({});
        FtpSync sync(client);
        // Bound to the sync object: a test that ends early leaves no stop behind.
        if (what == QLatin1String("cut"))
            QTimer::singleShot(1500, &sync, [&] { server.stop(); });
        const QList<FtpSync::Outcome> out = runOnce(sync, table);
        QCOMPARE(out.size(), 1);
        QVERIFY(!out[0].transferred);
        QCOMPARE(Fs::readBytes(board), QByteArray("old\r\n"));
        QVERIFY(!Fs::isReadOnly(board));
        QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList {QStringLiteral("b.iki")});
    }

    // 99 entries: every one is transferred (uploads of one board, each to a
    // name of its own); a hundredth is never looked at.
    void ninetyNineUploads()
    {
        START_SERVER(server);
        QTemporaryDir local;
        const QString board = local.filePath(QStringLiteral("up.iki"));
        writeFile(board, ::board("board"));
        FtpListTable table {};
        for (int k = 0; k < FtpListSize; ++k)
            table[std::size_t(k)] = entry(0, server.address(), QStringLiteral("/u%1.iki").arg(k), board);
        CurlFtpClient client({});
        FtpSync sync(client);
        const QList<FtpSync::Outcome> out = runOnce(sync, table);
        QCOMPARE(out.size(), 99);
        for (const FtpSync::Outcome& o : out)
            QVERIFY2(o.transferred, qPrintable(o.error));
        for (int k = 0; k < 99; ++k)
            QCOMPARE(Fs::readBytes(server.file(QStringLiteral("u%1.iki").arg(k))), ::board("board"));
        QVERIFY(!Fs::exists(server.file(QStringLiteral("u99.iki"))));
        QVERIFY(!Fs::exists(SharedClaim::lockPathFor(board)));
    }

    // Only a whole board replaces a board; the board it replaces is kept as
    // ".bak". Anything else on the server leaves the board as it was, writable.
    void downloadReplacesOnlyWithAWholeBoard_data()
    {
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<bool>("applied");
        QTest::newRow("a board") << board("新しい") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("garbage") << QByteArray("\x00\x01\xff binary\r\n", 13) << false;
        QTest::newRow("a web page") << QByteArray("<html><body>404</body></html>\r\n") << false;
        QTest::newRow("cut in a row") << board("新しい").left(9) << false;
        QTest::newRow("last line not ended") << board("新しい").chopped(2) << false;
    }
    void downloadReplacesOnlyWithAWholeBoard()
    {
        QFETCH(QByteArray, served);
        QFETCH(bool, applied);
        START_SERVER(server);
        QTemporaryDir local;
        const QString b = local.filePath(QStringLiteral("b.iki"));
        writeFile(b, board("いまの"));
        writeFile(server.file(QStringLiteral("b.iki")), served);
        FtpListTable table {};
        table[0] = entry(1, server.address(), QStringLiteral("/b.iki"), b);
        CurlFtpClient client({});
        FtpSync sync(client);
        const QList<FtpSync::Outcome> out = runOnce(sync, table);
        QCOMPARE(out.size(), 1);
        QVERIFY2(out[0].transferred, qPrintable(out[0].error));
        QCOMPARE(out[0].applyError, applied ? 0 : EBADMSG);
        QCOMPARE(Fs::readBytes(b), applied ? served : board("いまの"));
        QCOMPARE(Fs::isReadOnly(b), applied);
        QCOMPARE(Fs::readBytes(b + QStringLiteral(".bak")), applied ? board("いまの") : QByteArray());
    }

    // An older copy rewrites the board in place, line by line, without a
    // claim: an upload sends the board only as it stands whole and settled.
    void uploadSnapshotIsWholeAndSettled()
    {
        QTemporaryDir local;
        const QString b = local.filePath(QStringLiteral("b.iki"));
        QList<BoardRow> rows;
        for (int k = 0; k < 16; ++k)
            rows.append({QStringLiteral("人%1").arg(k), QStringLiteral("席"), QStringLiteral("1"), {}, {}, {}, {}});
        const QByteArray whole = BoardFile::format(rows);
        writeFile(b, whole);
        std::atomic_bool done {false};
        std::thread older([&] {
            while (!done) {
                QFile f(b);
                if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    for (const QByteArray& line : whole.split('\n')) {
                        if (line.isEmpty())
                            continue;
                        f.write(line + '\n');
                        f.flush();
                        QThread::msleep(20);
                    }
                }
                f.close();
                QThread::msleep(600);
            }
        });
        SharedClaim::Options waits;
        waits.pause = [](int ms) { QThread::msleep(ulong(ms)); };
        int cutNaive = 0, cut = 0;
        for (int k = 0; k < 12; ++k) {
            QThread::msleep(137); // across the writer's cycle, not in step with it
            if (Fs::readBytes(b) != whole)
                ++cutNaive;
            QByteArray snapshot;
            const int err = readBoardSnapshot(b, &snapshot, waits);
            if (err != 0 || snapshot != whole)
                ++cut;
        }
        done = true;
        older.join();
        qInfo("12 snapshots beside a line-by-line writer: %d cut (a plain read: %d cut)", cut, cutNaive);
        QCOMPARE(cut, 0);
    }

    // A server that keeps a transfer alive with a byte now and then: the
    // whole transfer is bounded, a download fails rather than running for
    // minutes, and an upload cut off leaves no temporary file on the server.
    void aDrippingServerIsCutOff()
    {
        DripServer server;
        QVERIFY2(server.ready(), "the loopback FTP server (python3-pyftpdlib) does not start");
        writeFile(server.file(QStringLiteral("b.iki")), QByteArray(400, 'b'));
        const QString spec = server.address() + QStringLiteral(":21:2");
        CurlFtpClient client({});
        QElapsedTimer clock;
        clock.start();
        const FtpResult got = client.get(spec, kUser, kPassword, QStringLiteral("b.iki"));
        qInfo("download from a dripping server given up after %lld ms", qint64(clock.elapsed()));
        QVERIFY(got.connected);
        QVERIFY(!got.ok);
        QVERIFY2(got.error.contains(QStringLiteral("timed out"), Qt::CaseInsensitive), qPrintable(got.error));

        clock.restart();
        const FtpResult put = client.put(spec, kUser, kPassword, QStringLiteral("up.iki"), QByteArray(200000, 'u'));
        qInfo("upload to a dripping server given up after %lld ms", qint64(clock.elapsed()));
        QVERIFY(put.connected);
        QVERIFY(!put.ok);
        const QDir root(QFileInfo(server.file(QStringLiteral("b.iki"))).absolutePath());
        const auto left = [&] {
            return root.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        QTRY_COMPARE_WITH_TIMEOUT(left(), QStringList {QStringLiteral("b.iki")}, 10000);
    }

    // A second run is refused while one is going.
    void noOverlappingRuns()
    {
        SilentServer silent;
        QVERIFY(silent.ok());
        QTemporaryDir local;
        FtpListTable table {};
        table[0] = entry(1, silent.address(), QStringLiteral("/b.iki"), local.filePath(QStringLiteral("b.iki")));
        CurlFtpClient client({});
        FtpSync sync(client);
        QVERIFY(sync.FtpList_Sync(table));
        QVERIFY(sync.isRunning());
        QVERIFY(!sync.FtpList_Sync(table));
        sync.stop();
        QVERIFY(!sync.isRunning());
    }

    // The window's thread during a run whose server accepts connections and
    // never answers: the longest pause between 10 ms ticks is printed, as is
    // how long the program's end waits for the run. Figures, not limits.
    void responsiveWhileServerSilent()
    {
        SilentServer silent;
        QVERIFY(silent.ok());
        QTemporaryDir local;
        const QString board = local.filePath(QStringLiteral("b.iki"));
        writeFile(board, "old\r\n");
        FtpListTable table {};
        table[0] = entry(1, silent.address(), QStringLiteral("/b.iki"), board);
        table[1] = entry(1, silent.address(), QStringLiteral("/b.iki"), board);
        CurlFtpClient client({});
        FtpSync sync(client);

        // Gaps between 10 ms ticks of a timer on the window's thread: the
        // longest is how long the window could not answer.
        QElapsedTimer sinceTick;
        QList<qint64> gaps;
        QTimer probe;
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (sinceTick.isValid())
                gaps.append(sinceTick.elapsed());
            sinceTick.restart();
        });
        auto figures = [&gaps] {
            std::sort(gaps.begin(), gaps.end());
            return QStringLiteral("%1 ticks, longest pause %2 ms, 99th percentile %3 ms")
                .arg(gaps.size())
                .arg(gaps.isEmpty() ? 0 : gaps.last())
                .arg(gaps.isEmpty() ? 0 : gaps[gaps.size() * 99 / 100]);
        };
        // The same machine without a run, for comparison.
        probe.start();
        QTest::qWait(3000);
        probe.stop();
        const QString idle = figures();
        gaps.clear();
        sinceTick.invalidate();

        QElapsedTimer run;
        run.start();
        probe.start();
        const QList<FtpSync::Outcome> out = runOnce(sync, table);
        probe.stop();
        QCOMPARE(out.size(), 2);
        QVERIFY(!out[0].transferred && !out[1].transferred);
        QCOMPARE(Fs::readBytes(board), QByteArray("old\r\n"));
        QVERIFY(!gaps.isEmpty());
        qInfo("silent server: run of 2 entries took %lld ms; during it %s; idle for 3 s: %s", run.elapsed(),
              qPrintable(figures()), qPrintable(idle));

        QVERIFY(sync.FtpList_Sync(table));
        QTest::qWait(1000);
        QElapsedTimer ending;
        ending.start();
        sync.stop();
        qInfo("silent server: the end of the program waited %lld ms for the run", ending.elapsed());
        QVERIFY(!sync.isRunning());
    }
};

// Timer5 of the loaded main window, ticked by hand, against the real server.
class TestFtpTimer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Setting 82 at 0: the timer stays off and nothing connects. At 1 minute:
    // the first run comes with the first tick after load, the next 61 ticks
    // later; each run uploads the board.
    void runsByTheTick_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QList<int>>("runTicks");
        QTest::newRow("off") << 0 << QList<int> {};
        QTest::newRow("one minute") << 1 << QList<int> {1, 62};
    }
    void runsByTheTick()
    {
        QFETCH(int, minutes);
        QFETCH(QList<int>, runTicks);
        START_SERVER(server);
        TestUser u;
        CountingClient client;
        u.ctx().setFtpClient(&client);
        u.loadSettings();
        u.ctx().iniFile().store(SettingNo::FtpInterval, QString::number(minutes));
        const QString board = QDir(u.folder()).filePath(QStringLiteral("up.iki"));
        writeFile(board, ::board("tick"));
        u.ctx().ftpList()[0] = entry(0, server.address(), QStringLiteral("/up.iki"), board);

        frmMain w(u.ctx());
        w.Form_Load();
        QCOMPARE(w.Timer5.isActive(), minutes > 0);
        QList<int> ran;
        if (w.Timer5.isActive()) {
            w.Timer5.stop(); // ticked by hand from here
            for (int tick = 1; tick <= 62; ++tick) {
                w.Timer5_Timer();
                if (w.ftpSync() && w.ftpSync()->isRunning()) {
                    ran.append(tick);
                    QSignalSpy finished(w.ftpSync(), &FtpSync::runFinished);
                    QVERIFY(finished.wait(30000));
                }
            }
        } else {
            QTest::qWait(1500); // a second's tick would have come
        }
        QCOMPARE(ran, runTicks);
        QCOMPARE(client.calls.load(), int(runTicks.size()));
        QCOMPARE(Fs::exists(server.file(QStringLiteral("up.iki"))), !runTicks.isEmpty());
        w.unload();
    }
};

PORLUNE_TEST_MAIN(TestFtpClient, TestFtpSync, TestFtpTimer)

#include "tst_ftp.moc"
