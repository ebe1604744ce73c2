// The board refresh of one copy in an office of N copies on one board, against
// its floor, in one run (a folder on the SMB rig's share: $PORLUNE_SHARE_DIR,
// the others' copies on its second mount $PORLUNE_SHARE_DIR2 when set):
//
//   bench_refresh [N] [refreshes]
//   bench_refresh --peer <board> <name>      (one other copy, until killed)
//   bench_refresh --make-office <folder> <N> [boards] (the office alone; with
//       boards, that many boards of N rows in the board list)
//
// N-1 other copies (processes of this program) beat their heartbeats beside
// the board every 2 s; this copy refreshes the board as its timer does (the
// main window's board view, offscreen) every 500 ms. The floor is the work a
// refresh cannot do without: its own beat (one rename of its file), one read
// of the board and one listing of the heartbeat folder. Printed: the medians of
// both and their ratio; the longest pause of a 10 ms timer on the window's
// thread while refreshes ran; and the share calls of one refresh, counted by
// running the same refreshes under strace (calls naming a path or a handle in
// the office folder, between two marks; goal at N=32: at most 30).
#include "BenchSupport.h"
#include "ToolServices.h"
#include "board/BoardFile.h"
#include "board/BoardGrid.h"
#include "board/BoardView.h"
#include "board/Heartbeat.h"
#include "core/AppContext.h"
#include "core/IniFile.h"
#include "platform/Clock.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <cstdio>
#include <unistd.h>

namespace {

QString personName(int i)
{
    return QStringLiteral("社員%1").arg(i, 2, 10, QChar(u'0'));
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// One other copy: beats every interval until killed.
int runPeer(const QString& board, const QString& name)
{
    HeartbeatWriter writer;
    while (true) {
        writer.beat(name, {board}, 2);
        QThread::msleep(2000);
    }
}

struct Office {
    QString folder, board, banList, mail;
};

Office makeOffice(const QString& base, int n, int boards = 1)
{
    Office o;
    o.folder = base;
    o.board = Paths::join(base, QStringLiteral("soumu.iki"));
    o.banList = Paths::join(base, QStringLiteral("ban.txt"));
    o.mail = Paths::join(base, QStringLiteral("mail"));
    QList<BoardRow> rows;
    for (int i = 1; i <= std::max(n, 1); ++i)
        rows.append({personName(i), QStringLiteral("会議室"), QStringLiteral("1"), QStringLiteral("12/13 9:00"),
                     QStringLiteral("15:00"), QString::number(100 + i), {}});
    Fs::writeBytes(o.board, BoardFile::format(rows));
    QStringList list {QStringLiteral("1,\"総務部\",\"%1\"").arg(o.board)};
    for (int b = 2; b <= boards; ++b) {
        const QString board = Paths::join(base, QStringLiteral("ka%1.iki").arg(b, 2, 10, QChar(u'0')));
        Fs::writeBytes(board, BoardFile::format(rows));
        list << QStringLiteral("%1,\"第%1課\",\"%2\"").arg(b).arg(board);
    }
    TextFile::writeLines(o.banList, list);
    QDir().mkpath(o.mail);
    return o;
}

// This copy: the board view of the main window over the office, as copy 1.
struct Copy {
    explicit Copy(const Office& o)
        : ctx(programFolder.path(), Services {box, dialogs, clock})
    {
        IniFile& ini = ctx.iniFile();
        ini.Inifile_Read();
        ini.store(19, o.banList);
        ini.store(23, QStringLiteral("21111111111111111111"));
        ini.store(24, QStringLiteral("21111111111111111111"));
        ini.store(26, personName(1));
        ini.store(29, o.mail);
        ini.store(41, QStringLiteral("1"));
        view = std::make_unique<BoardView>(ctx, groups, grid, status);
        view->loadGroups();
        view->switchGroup();
    }
    QTemporaryDir programFolder;
    CountingBox box;
    NoFileDialog dialogs;
    SystemClock clock;
    AppContext ctx;
    QComboBox groups;
    BoardGrid grid;
    QLabel status;
    std::unique_ptr<BoardView> view;
};

// The least a refresh must do: its own beat (one rename of a file of its
// own), one read of the board, one listing of the heartbeats.
void floorRefresh(const Office& o, int n)
{
    const QString alive = Heartbeat::folderFor(o.board);
    const auto beat = [&](int k) { return Paths::join(alive, QStringLiteral("floor.%1").arg(k)); };
    if (n == 0)
        Fs::writeBytes(beat(0), "floor\r\n");
    Fs::renameOwn(beat(n), beat(n + 1));
    (void)Fs::readBytes(o.board);
    (void)QDir(alive).entryList(QDir::Files);
}

// Marks in the strace log: a look-up of a name that is never there.
void mark(const char* what)
{
    ::access(what, F_OK);
}

int countCalls(const QString& self, const QString& base, int refreshes)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("strace.log"));
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-qq"), QStringLiteral("-o"), log,
                                        self, QStringLiteral("--counted"), base, QString::number(refreshes)});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "strace run failed (is strace installed?)\n");
        return -1;
    }
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray needle = QFile::encodeName(base);
    bool counting = false;
    int calls = 0;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        if (line.contains("/porlune-refresh-mark-begin"))
            counting = true;
        else if (line.contains("/porlune-refresh-mark-end"))
            counting = false;
        else if (counting && line.contains(needle) && !line.contains("resumed>"))
            ++calls;
    }
    return calls;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.value(1) == QLatin1String("--peer"))
        return runPeer(a.value(2), a.value(3));
    if (a.value(1) == QLatin1String("--make-office")) {
        // For tools/office-gap.sh: the same office, for the real program.
        const Office o = makeOffice(a.value(2), std::max(1, a.value(3).toInt()), std::clamp(a.value(4).toInt(), 1, 20));
        std::printf("%s\n", qPrintable(o.banList));
        return Fs::isFile(o.board) ? 0 : 1;
    }
    if (a.value(1) == QLatin1String("--counted")) {
        // Under strace: refreshes of an office already made, between marks.
        const QString base = a.value(2);
        Copy copy(Office {base, Paths::join(base, QStringLiteral("soumu.iki")), Paths::join(base, QStringLiteral("ban.txt")),
                          Paths::join(base, QStringLiteral("mail"))});
        copy.view->refresh();
        mark("/porlune-refresh-mark-begin");
        for (int k = 0; k < a.value(3).toInt(); ++k)
            copy.view->refresh();
        mark("/porlune-refresh-mark-end");
        return 0;
    }
    const int n = std::max(1, a.value(1, QStringLiteral("16")).toInt());
    const int refreshes = std::max(1, a.value(2, QStringLiteral("20")).toInt());
    QString base = qEnvironmentVariable("PORLUNE_SHARE_DIR");
    QString base2 = qEnvironmentVariable("PORLUNE_SHARE_DIR2");
    QTemporaryDir local;
    if (base.isEmpty()) {
        base = local.path();
        base2.clear();
    }
    const QString sub = QStringLiteral("refresh-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString folder = Paths::join(base, sub);
    const QString folder2 = base2.isEmpty() ? folder : Paths::join(base2, sub);
    if (Fs::makeDir(folder)) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    const Office office = makeOffice(folder, n);
    const QString board2 = Paths::join(folder2, QStringLiteral("soumu.iki"));
    QList<QProcess*> peers;
    for (int i = 2; i <= n; ++i) {
        auto* p = new QProcess;
        p->start(app.applicationFilePath(), {QStringLiteral("--peer"), board2, personName(i)});
        peers.append(p);
    }
    // Every other copy has beaten at least once.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 60000) {
        const int beating = int(Fs::list(Heartbeat::folderFor(office.board), QStringLiteral("*.hb")).size());
        if (beating >= n - 1)
            break;
        QThread::msleep(200);
    }

    int rc = 0;
    {
        Copy copy(office);
        QElapsedTimer since;
        qint64 longest = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, since.restart()); });
        QList<double> refresh, floor;
        for (int k = 0; k < refreshes; ++k) {
            QElapsedTimer t;
            tick.start(10);
            since.start();
            t.start();
            copy.view->refresh();
            refresh << t.nsecsElapsed() / 1e6;
            longest = std::max(longest, since.elapsed());
            tick.stop();
            t.restart();
            floorRefresh(office, k);
            floor << t.nsecsElapsed() / 1e6;
            // The others' beats go on meanwhile.
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 500)
                app.processEvents(QEventLoop::AllEvents, 50);
        }
        if (!copy.box.texts.isEmpty()) {
            std::fprintf(stderr, "a box was shown: %s\n", qPrintable(copy.box.texts.first()));
            rc = 1;
        }
        const int calls = countCalls(app.applicationFilePath(), folder, 10);
        const double r = median(refresh), f = median(floor);
        std::printf("board refresh: copies=%d refreshes=%d median_refresh_ms=%.2f median_floor_ms=%.2f ratio=%.2f "
                    "longest_window_pause_ms=%lld share_calls_per_refresh=%.1f (goal <= 30 at 32 copies)\n",
                    n, refreshes, r, f, r / f, static_cast<long long>(longest), calls < 0 ? -1.0 : calls / 10.0);
        if (calls < 0)
            rc = 1;
    }
    for (QProcess* p : peers) {
        p->kill();
        p->waitForFinished(5000);
        delete p;
    }
    QDir(folder).removeRecursively();
    return rc;
}
