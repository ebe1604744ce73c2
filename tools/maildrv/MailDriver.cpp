// Command-line driver for the mail-place stress run: sender processes and a
// fetching recipient process working on one mail place at the same time, each
// with a program folder of its own, through the program's own messaging code.
//
//   porlune-maildrv send  --place DIR --folder DIR --from NAME --to NAME --count N
//   porlune-maildrv fetch --place DIR --folder DIR --name NAME --expect N [--idle S]
//   porlune-maildrv check --folder DIR --name NAME --count N --senders A,B,...
//   porlune-maildrv forge --place DIR --to NAME --kind K [--count N]
//       puts what a colleague could into the mail place, for measuring the
//       recipient: K is plain (one ordinary message of two lines), longline (one message with a line of 240,000
//       characters), hugeline (a line of a million), bigfile (a 4 MB message file), emptylines (250,000 empty
//       lines), or others (N drops for other people, "Other<i>.001")
//
// Each prints one line of figures ("key=value ..."); the exit code is 0 when the
// run did what it should.

#include "StressMessage.h"
#include "ToolServices.h"
#include "messaging/MailNames.h"
#include "messaging/Mailbox.h"
#include "messaging/MessageFile.h"
#include "messaging/MessageSender.h"
#include "platform/Clock.h"
#include "platform/FileDialog.h"
#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "core/AppContext.h"
#include "core/SharedRoutines.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QThread>
#include <cstdio>

namespace {

// One program copy of its own. The message box, dialogs and clock are declared before ctx, so they
// are constructed before ctx is given them. The constructor then creates the folder and its three
// mail subfolders, and sets the mail place and the user name in settings.
struct Copy
{
    ConsoleMessageBox box;
    NoFileDialog dialogs;
    SystemClock clock;
    AppContext ctx;
    Copy(const QString& folder, const QString& place, const QString& name)
        : ctx(folder, Services { box, dialogs, clock })
    {
        // The folders are created in the constructor body, after ctx has already been built on the
        // folder path.
        QDir().mkpath(folder);
        for (const QString& sub :
            { MailNames::tmpFolder(), MailNames::timFolder(), MailNames::rcvFolder() })
            Fs::makeDir(ctx.programPath(sub));
        ctx.settings().setText(SettingNo::MailPlace, place);
        ctx.settings().setText(SettingNo::UserName, name);
    }
};

// Sends count messages from one sender to one recipient, numbered from 1, each built by
// StressMessage::make with the current time. The slowest single send is kept, and a message not
// delivered to all its addressees counts as failed; the exit code is 0 only when none failed.
// per_second divides count, failures included, by the seconds of the whole run.
int runSend(
    const QString& place, const QString& folder, const QString& from, const QString& to, int count)
{
    Copy copy(folder, place, from);
    MessageSender sender(copy.ctx);
    QElapsedTimer timer;
    timer.start();
    qint64 slowestNs = 0;
    int failed = 0;
    for (int seq = 1; seq <= count; ++seq) {
        QElapsedTimer one;
        one.start();
        const MessageFile m = StressMessage::make(from, to, seq, DateTimeText(copy.clock, 1));
        const MessageSender::Result r
            = sender.send(m, { to }, { QStringLiteral("(maildrv send)") });
        slowestNs = std::max(slowestNs, one.nsecsElapsed());
        if (!r.allDelivered())
            ++failed;
    }
    const double secs = double(timer.nsecsElapsed()) / 1e9;
    std::printf("sender=%s sent=%d failed=%d seconds=%.3f per_second=%.1f slowest_ms=%.1f\n",
        qPrintable(from), count - failed, failed, secs, count / secs, double(slowestNs) / 1e6);
    return failed == 0 ? 0 : 1;
}

// Polls the mailbox until expect messages have moved, or until no message has moved for idleSecs.
// The idle timer restarts after each poll that moves something, and an empty poll sleeps 2 ms.
// With the default idle of 60, the run gives up a minute after the last message moved; an idle of
// 0 means no poll at all.
int runFetch(
    const QString& place, const QString& folder, const QString& name, int expect, int idleSecs)
{
    Copy copy(folder, place, name);
    const Mailbox box(copy.ctx);
    QElapsedTimer total, idle;
    total.start();
    idle.start();
    int fetched = 0, polls = 0, leftOver = 0;
    qint64 slowestNs = 0;
    while (fetched < expect && idle.elapsed() < idleSecs * 1000LL) {
        QElapsedTimer one;
        one.start();
        const Mailbox::FetchResult r = box.fetch();
        slowestNs = std::max(slowestNs, one.nsecsElapsed());
        ++polls;
        fetched += int(r.moved.size());
        // A file left by one poll is counted again by every later poll that also leaves it, so
        // this figure is a sum over polls, not a count of distinct files.
        leftOver += int(r.left.size());
        if (!r.moved.isEmpty())
            idle.restart();
        else
            QThread::msleep(2);
    }
    const double secs = double(total.nsecsElapsed()) / 1e9;
    std::printf(
        "fetched=%d expected=%d polls=%d left_for_next_poll=%d seconds=%.3f per_second=%.1f "
        "slowest_poll_ms=%.1f\n",
        fetched, expect, polls, leftOver, secs, fetched / secs, double(slowestNs) / 1e6);
    // Success needs exactly expect messages, so a last poll that moves more than needed also
    // fails.
    return fetched == expect ? 0 : 1;
}

// Reads every file in the recipient's inbox and sorts each one into damaged, foreign or counted by
// sender and sequence number. A message is foreign when its sender is not listed or its number is
// outside 1 to count. The key sender#seq counts duplicates from the second arrival on. With count
// 100 and senders A and B, 200 keys are expected, and 198 distinct keys give lost 2. The exit code
// is 0 only when all four figures are zero.
int runCheck(const QString& folder, const QString& name, int count, const QStringList& senders)
{
    // Built from the folder and the name alone, with an empty first argument, unlike the Copy that
    // send and fetch use.
    const Mailbox box(QString(), folder, name);
    QHash<QString, int> seen;
    int damaged = 0, duplicates = 0, foreign = 0;
    const QStringList files = box.inboxFiles();
    for (const QString& file : files) {
        // Each inbox file name is joined to the program folder before the file is read.
        const StressMessage::Checked c
            = StressMessage::check(MessageFormat::read(Paths::join(folder, file)), name);
        if (!c.whole) {
            ++damaged;
            std::fprintf(stderr, "damaged: %s\n", qPrintable(file));
            continue;
        }
        if (!senders.contains(c.sender) || c.seq < 1 || c.seq > count) {
            ++foreign;
            continue;
        }
        const QString key = c.sender + u'#' + QString::number(c.seq);
        if (seen.contains(key))
            ++duplicates;
        seen[key]++;
    }
    const int expected = count * int(senders.size());
    const int lost = expected - int(seen.size());
    std::printf(
        "files=%lld expected=%d arrived_once=%lld lost=%d duplicates=%d damaged=%d foreign=%d\n",
        qlonglong(files.size()), expected, qlonglong(seen.size()), lost, duplicates, damaged,
        foreign);
    return lost == 0 && duplicates == 0 && damaged == 0 && foreign == 0 ? 0 : 1;
}

} // namespace

// Writes messages from the sender "forger" straight into the mail place, without MessageSender.
// For the kind others, one encoded message is written count times as Other0.001, Other1.001 and so
// on, and the first failed write returns 1. Every other kind writes one file named after the
// recipient plus .001, and an unknown kind returns 2.
int runForge(const QString& place, const QString& to, const QString& kind, int count)
{
    MessageFile m;
    m.addressees = MessageFile::addresseeLine({to});
    m.sender = QStringLiteral("forger");
    m.sentAt = QStringLiteral("2026/12/11 09:00:00");
    if (kind == u"others") {
        m.setText(QStringLiteral("not for you"));
        const QByteArray bytes = MessageFormat::encode(m);
        for (int i = 0; i < count; ++i)
            if (Fs::writeBytes(Paths::join(place, QStringLiteral("Other%1.001").arg(i)), bytes) != 0)
                return 1;
        std::printf("forged=%d\n", count);
        return 0;
    }
    // The bigfile text is 10,000 lines of 98 'x' characters plus CRLF, 1,000,000 characters in
    // all. The emptylines text is 250,000 CRLF pairs.
    if (kind == u"plain")
        m.setText(QStringLiteral("15時からの会議は第2会議室に変わりました。\r\n資料は共有フォルダにあります。"));
    else if (kind == u"longline")
        m.setText(QString(240000, u'あ'));
    else if (kind == u"hugeline")
        m.setText(QString(1000000, u'a'));
    else if (kind == u"bigfile")
        m.setText(QString(QString(98, u'x') + QStringLiteral("\r\n")).repeated(10000));
    else if (kind == u"emptylines")
        m.setText(QStringLiteral("\r\n").repeated(250000));
    else
        return 2;
    const QByteArray bytes = MessageFormat::encode(m);
    if (Fs::writeBytes(Paths::join(place, to + QStringLiteral(".001")), bytes) != 0)
        return 1;
    std::printf("forged_bytes=%lld\n", qlonglong(bytes.size()));
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("send, fetch or check"));
    const QCommandLineOption place(
        QStringLiteral("place"), QStringLiteral("mail place folder"), QStringLiteral("dir"));
    const QCommandLineOption folder(
        QStringLiteral("folder"), QStringLiteral("program folder"), QStringLiteral("dir"));
    const QCommandLineOption from(
        QStringLiteral("from"), QStringLiteral("sender name"), QStringLiteral("name"));
    const QCommandLineOption to(
        QStringLiteral("to"), QStringLiteral("recipient name"), QStringLiteral("name"));
    const QCommandLineOption name(
        QStringLiteral("name"), QStringLiteral("own name"), QStringLiteral("name"));
    const QCommandLineOption count(
        QStringLiteral("count"), QStringLiteral("messages per sender"), QStringLiteral("n"));
    const QCommandLineOption expect(
        QStringLiteral("expect"), QStringLiteral("messages to fetch"), QStringLiteral("n"));
    const QCommandLineOption idle(QStringLiteral("idle"),
        QStringLiteral("seconds without a message before giving up"), QStringLiteral("s"),
        QStringLiteral("60"));
    const QCommandLineOption senders(QStringLiteral("senders"),
        QStringLiteral("comma-separated sender names"), QStringLiteral("names"));
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("what forge puts"), QStringLiteral("k"));
    p.addOptions({ place, folder, from, to, name, count, expect, idle, senders, kind });
    p.addHelpOption();
    // process handles --help and stops on unknown options before any command runs.
    p.process(app);

    const QStringList args = p.positionalArguments();
    // count has no default, so when it is absent the value is empty and toInt gives 0. send then
    // sends nothing, check treats every message as foreign, and forge others writes nothing.
    const QString command = args.value(0);
    if (command == u"send" && p.isSet(place) && p.isSet(folder) && p.isSet(from) && p.isSet(to))
        return runSend(
            p.value(place), p.value(folder), p.value(from), p.value(to), p.value(count).toInt());
    if (command == u"fetch" && p.isSet(place) && p.isSet(folder) && p.isSet(name)
        && p.isSet(expect))
        return runFetch(p.value(place), p.value(folder), p.value(name), p.value(expect).toInt(),
            p.value(idle).toInt());
    if (command == u"check" && p.isSet(folder) && p.isSet(name) && p.isSet(senders))
        return runCheck(p.value(folder), p.value(name), p.value(count).toInt(),
            p.value(senders).split(u',', Qt::SkipEmptyParts));
    if (command == u"forge" && p.isSet(place) && p.isSet(to) && p.isSet(kind))
        return runForge(p.value(place), p.value(to), p.value(kind), p.value(count).toInt());
    // An unknown command or a missing required option prints the help text and exits with 2.
    std::fprintf(stderr, "%s\n", qPrintable(p.helpText()));
    return 2;
}
