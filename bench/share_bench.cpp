// Shared-folder costs against their floors, measured in one run on one folder
// (a folder on the SMB rig's share: $PORLUNE_SHARE_DIR, or the folder given):
//
//   bench_share board [folder] [cycles]  the update cycle of one writer on a
//       16-row board, against reading the board and replacing it through a
//       temporary file and a rename in the same folder
//   bench_share poll [folder] [runs]     a message poll with 1,000 drop files
//       of other people in the mail place, against one listing of that folder
//   bench_share drop [folder] [runs] [others]  a message dropped for one
//       recipient into a mail place holding others (default 100,000) drop
//       files of other people: the drop's time, and the longest pause of a
//       10 ms timer on the calling thread with the drop made in place and
//       with it made on a work thread (as a send does)
//   bench_share send [folder] [runs] [recipients]  a message sent to each of
//       (default 50) recipients as a send makes its drops, against as many
//       minimal safe drops: a temporary file written and flushed, a look that
//       the name is free, a rename to it; and the longest pause of a 10 ms
//       timer on the calling thread while the send runs on a work thread
//
// Cycles and floors alternate, so the load of the machine weighs on both
// alike; the medians and their ratio are printed.
#include "BenchSupport.h"
#include "ToolServices.h"
#include "board/BoardAccess.h"
#include "board/BoardFile.h"
#include "messaging/MailDrop.h"
#include "messaging/Mailbox.h"
#include "platform/Clock.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/SharedClaim.h"
#include "platform/WorkThread.h"
#include "core/AppContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

double msOf(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// The floor of a board write: read it whole, write a temporary file beside it
// (flushed to the server, as the program's writes are), rename it over.
bool readAndReplace(const QString& path, int n)
{
    const QByteArray bytes = Fs::readBytes(path);
    const QByteArray tmp = QFile::encodeName(QFileInfo(path).dir().filePath(QStringLiteral("floor%1.tmp").arg(n)));
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    return ok && ::rename(tmp.constData(), QFile::encodeName(path).constData()) == 0;
}

int benchBoard(const QString& folder, int cycles)
{
    const QString board = Paths::join(folder, QStringLiteral("bench.iki"));
    const QString floorBoard = Paths::join(folder, QStringLiteral("floor.iki"));
    QList<BoardRow> rows;
    for (int i = 1; i <= 16; ++i)
        rows.append({QStringLiteral("社員%1").arg(i), QStringLiteral("会議室%1").arg(i), QStringLiteral("1"),
                     QStringLiteral("99:99 99/99"), QStringLiteral("15:00"), QStringLiteral("%1").arg(100 + i), {}});
    if (Fs::writeBytes(board, BoardFile::format(rows)) || Fs::writeBytes(floorBoard, BoardFile::format(rows))) {
        std::fprintf(stderr, "cannot write in %s\n", qPrintable(folder));
        return 1;
    }
    QTemporaryDir programFolder;
    CountingBox box;
    NoFileDialog dialogs;
    SystemClock clock;
    AppContext ctx(programFolder.path(), Services {box, dialogs, clock});
    QList<double> cycle, floor;
    for (int n = 0; n < cycles; ++n) {
        bool written = false;
        cycle << msOf([&] {
            written = runUpdateCycle(ctx, 0, board, [&](QList<BoardRow>& r) {
                          r[0].destination = QStringLiteral("外出%1").arg(n);
                      }) == CycleResult::Written;
        });
        bool replaced = false;
        floor << msOf([&] { replaced = readAndReplace(floorBoard, n); });
        if (!written || !replaced || !box.texts.isEmpty()) {
            std::fprintf(stderr, "cycle %d failed\n", n);
            return 1;
        }
    }
    const double c = median(cycle), f = median(floor);
    std::printf("board update cycle: folder=%s cycles=%d median_cycle_ms=%.2f median_floor_ms=%.2f ratio=%.2f (goal <= 2.5)\n",
                qPrintable(folder), cycles, c, f, c / f);
    return 0;
}

int benchPoll(const QString& folder, int runs)
{
    const QString place = Paths::join(folder, QStringLiteral("place"));
    QDir().mkpath(place);
    const QByteArray message = "dummy\r\n";
    for (int i = 0; i < 1000; ++i) {
        const QString name = QStringLiteral("Other%1.%2").arg(i / 10).arg(i % 10 + 1, 3, 10, QChar(u'0'));
        if (Fs::writeBytes(Paths::join(place, name), message)) {
            std::fprintf(stderr, "cannot write in %s\n", qPrintable(place));
            return 1;
        }
    }
    QTemporaryDir programFolder;
    const Mailbox box(place, programFolder.path(), QStringLiteral("Taro"));
    QList<double> poll, listing;
    qsizetype listed = 0;
    for (int n = 0; n < runs; ++n) {
        poll << msOf([&] {
            if (!box.fetch().moved.isEmpty())
                std::fprintf(stderr, "fetched another person's message\n");
        });
        listing << msOf([&] { listed = QDir(place).entryList(QDir::Files | QDir::Hidden | QDir::System).size(); });
    }
    const double p = median(poll), l = median(listing);
    std::printf("message poll: folder=%s files=%lld runs=%d median_poll_ms=%.2f median_listing_ms=%.2f ratio=%.2f (goal <= 2)\n",
                qPrintable(place), static_cast<long long>(listed), runs, p, l, p / l);
    return 0;
}

// The longest pause between two ticks of a 10 ms timer while f runs.
double longestPauseWhile(const std::function<void()>& f)
{
    QElapsedTimer since;
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, since.restart()); });
    tick.start(10);
    since.start();
    QCoreApplication::processEvents();
    f();
    longest = std::max(longest, since.elapsed());
    return double(longest);
}

int benchDrop(const QString& folder, int runs, int others)
{
    const QString place = Paths::join(folder, QStringLiteral("place"));
    QDir().mkpath(place);
    const QByteArray message = "dummy\r\n";
    for (int i = 0; i < others; ++i) {
        const QString name = QStringLiteral("Other%1.%2").arg(i / 999).arg(i % 999 + 1, 3, 10, QChar(u'0'));
        if (Fs::writeBytes(Paths::join(place, name), message)) {
            std::fprintf(stderr, "cannot write in %s\n", qPrintable(place));
            return 1;
        }
    }
    QList<double> inPlace, gapInPlace, threaded, gapThreaded;
    int failed = 0;
    for (int n = 0; n < runs; ++n) {
        for (const bool onThread : {false, true}) {
            MailDrop::Result r;
            double took = 0;
            const double gap = longestPauseWhile([&] {
                took = msOf([&] {
                    r = onThread ? WorkThread::runWaitingFor([&] { return MailDrop::drop(place, QStringLiteral("Taro"), message); })
                                 : MailDrop::drop(place, QStringLiteral("Taro"), message);
                });
            });
            failed += r.ok() ? 0 : 1;
            Fs::remove(r.path);
            (onThread ? threaded : inPlace) << took;
            (onThread ? gapThreaded : gapInPlace) << gap;
        }
    }
    std::printf("message drop: folder=%s others=%d runs=%d failed=%d median_drop_ms=%.2f (on a work thread %.2f) "
                "longest_pause_ms in place=%.0f on a work thread=%.0f\n",
                qPrintable(place), others, runs, failed, median(inPlace), median(threaded),
                *std::max_element(gapInPlace.cbegin(), gapInPlace.cend()),
                *std::max_element(gapThreaded.cbegin(), gapThreaded.cend()));
    return failed ? 1 : 0;
}

// The floor of one drop: what any safe drop into a folder shared with other
// writers must do at least.
int minimalDrop(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QByteArray tmp = QFile::encodeName(Paths::join(folder, QStringLiteral("~floor.tmp")));
    const QByteArray target = QFile::encodeName(Paths::join(folder, name));
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    struct stat st;
    if (!written || ::stat(target.constData(), &st) == 0 || ::rename(tmp.constData(), target.constData()) != 0) {
        ::unlink(tmp.constData());
        return EIO;
    }
    return 0;
}

int benchSend(const QString& folder, int runs, int recipientCount)
{
    const QString place = Paths::join(folder, QStringLiteral("place"));
    const QString floorPlace = Paths::join(folder, QStringLiteral("floor"));
    QDir().mkpath(place);
    QDir().mkpath(floorPlace);
    // A message as a send writes it: a few hundred bytes of header and text.
    const QByteArray message = QByteArray("Porlune message\r\n").repeated(20);
    QStringList recipients;
    for (int i = 0; i < recipientCount; ++i)
        recipients << QStringLiteral("User%1").arg(i, 3, 10, QChar(u'0'));
    QList<double> send, floor;
    double pause = 0;
    int failed = 0;
    for (int n = 0; n < runs; ++n) {
        QList<MailDrop::Result> made;
        // On a work thread as a send makes them, a 10 ms timer ticking here.
        pause = std::max(pause, longestPauseWhile([&] {
            send << msOf([&] { made = WorkThread::runWaitingFor([&] { return MailDrop::dropEach(place, recipients, message); }); });
        }));
        for (const MailDrop::Result& r : made) {
            failed += r.ok() ? 0 : 1;
            ::unlink(QFile::encodeName(r.path).constData());
        }
        floor << msOf([&] {
            for (const QString& r : recipients)
                failed += minimalDrop(floorPlace, r + QStringLiteral(".001"), message) ? 1 : 0;
        });
        for (const QString& r : recipients)
            ::unlink(QFile::encodeName(Paths::join(floorPlace, r + QStringLiteral(".001"))).constData());
    }
    const double s = median(send), f = median(floor);
    std::printf("send: folder=%s recipients=%d runs=%d failed=%d median_send_ms=%.1f median_floor_ms=%.1f ratio=%.2f (goal <= 2) "
                "longest_pause_ms=%.0f\n",
                qPrintable(place), recipientCount, runs, failed, s, f, s / f, pause);
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString what = a.value(1);
    QString base = a.value(2, qEnvironmentVariable("PORLUNE_SHARE_DIR"));
    QTemporaryDir local;
    if (base.isEmpty())
        base = local.path();
    const QString folder = Paths::join(base, QStringLiteral("bench-") + QUuid::createUuid().toString(QUuid::Id128).left(8));
    if (Fs::makeDir(folder)) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    int rc = 2;
    if (what == QLatin1String("board"))
        rc = benchBoard(folder, a.value(3, QStringLiteral("60")).toInt());
    else if (what == QLatin1String("poll"))
        rc = benchPoll(folder, a.value(3, QStringLiteral("30")).toInt());
    else if (what == QLatin1String("drop"))
        rc = benchDrop(folder, a.value(3, QStringLiteral("10")).toInt(), a.value(4, QStringLiteral("100000")).toInt());
    else if (what == QLatin1String("send"))
        rc = benchSend(folder, a.value(3, QStringLiteral("20")).toInt(), a.value(4, QStringLiteral("50")).toInt());
    else
        std::fprintf(stderr, "usage: bench_share board|poll|drop|send [folder] [cycles|runs] [others|recipients]\n");
    QDir(folder).removeRecursively();
    return rc;
}
