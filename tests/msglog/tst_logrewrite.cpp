/*
 * Tests the rewrite operations on a message log: moving records to the trash, restoring them,
 * purging trashed ones, and locking and unlocking the whole file with a password. Each test writes
 * a log, uses `load` to read its records and file stamp in one pass, and passes both to a
 * `LogRewrite` call along with 1-based record numbers. It then checks the `Outcome`, the changed
 * count, the rewritten lines (decoded first when locked) and the `.bak` copy of the old bytes. A
 * stamp taken before the file changes is refused.
 */
#include "common/TextScramble.h"
#include "msglog/LogRewrite.h"
#include "msglog/MessageLog.h"
#include "platform/FileOps.h"
#include "platform/TextCodec.h"
#include "support/SharedPlace.h"
#include "support/TestContext.h"
#include "support/TestMain.h"

#include <QTest>

using LogRewrite::Outcome;

namespace {

// A line of 35 hyphens ends a record; `kTrash` is the same separator with a `<d>` prefix, which
// marks the record before it as being in the trash.
const QString kSep = QString(35, u'-');
const QString kTrash = QStringLiteral("<d>") + kSep;

// Three records; record 2 already in the trash.
QStringList threeRecords()
{
    return {QStringLiteral("送信者：山田 20260101 090000"), QStringLiteral("一つ目"), kSep,
            QStringLiteral("送信者：佐藤 20260102 100000"), QStringLiteral("二つ目"), kTrash,
            QStringLiteral("宛先：鈴木,"), QStringLiteral("三つ目"), QStringLiteral("続き"), kSep};
}

// Encodes each line as Shift JIS and puts CRLF after every line, the last one included, so the
// result is a log that ends with a line break.
QByteArray crlf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += Sjis::encode(l) + "\r\n";
    return out;
}

// Reads a plain log back as lines; for example "a\r\nb\r\n" splits into "a", "b", "" and the empty
// tail is dropped.
QStringList plainLines(const QString& path)
{
    QString text = Sjis::decode(Fs::readBytes(path));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Only the empty piece left by the final CRLF is removed; empty lines inside the log stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Unscrambles each line of a locked log. A line that fails to decode becomes a placeholder, so the
// line count still matches the file.
QStringList decodedLines(const QString& path)
{
    QStringList out;
    for (const QString& l : plainLines(path))
        out << Scramble::decode(l).value_or(QStringLiteral("<undecodable>"));
    return out;
}

// Holds the parsed records together with the stamp of the very read they came from, so a rewrite
// can tell whether the file changed since.
struct Loaded {
    MessageLog::ParseResult parsed;
    Fs::FileStamp stamp;
};

Loaded load(const QString& path)
{
    Loaded l;
    int err = 0;
    // The error code is not checked here; the stamp is filled by this same read.
    const QByteArray bytes = Fs::readBytes(path, &err, &l.stamp);
    l.parsed = MessageLog::parse(bytes);
    return l;
}

} // namespace

class TestLogRewrite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row runs the trash and restore cycle on a plain local log, a locked local log and a
    // plain log on a share.
    void trashAndRestore_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("onShare");
        QTest::newRow("plain, local") << false << false;
        QTest::newRow("locked, local") << true << false;
        QTest::newRow("plain, share") << false << true;
    }
    // Trash flips exactly the live separators of the selection (a trashed
    // record in it stays), keeps the line count and leaves the old log as .bak;
    // restore of the same records gives the file back.
    void trashAndRestore()
    {
        QFETCH(bool, locked);
        QFETCH(bool, onShare);
        SHARED_PLACE(place, onShare ? SharedPlace::Share : SharedPlace::Local);
        const QString path = place.path() + QStringLiteral("/msglog.txt");
        QCOMPARE(Fs::writeBytes(path, crlf(threeRecords())), 0);
        // The lock comes before `before` is taken, so the `.bak` comparison below includes the
        // lock header.
        if (locked)
            QCOMPARE(LogRewrite::lock(path, QStringLiteral("pw")).outcome, Outcome::Done);
        const QByteArray before = Fs::readBytes(path);

        Loaded l = load(path);
        QCOMPARE(l.parsed.records.size(), 3);
        // The numbers are out of order on purpose. Record 2 is already trashed, so only records 1
        // and 3 change, giving the count of 2.
        const auto trashed = LogRewrite::moveToTrash(path, l.stamp, l.parsed.records, {3, 2, 1});
        QCOMPARE(trashed.outcome, Outcome::Done);
        QCOMPARE(trashed.changedRecords, 2);
        QCOMPARE(Fs::readBytes(path + QStringLiteral(".bak")), before);
        // The backup is a file of its own: what is appended to the log later
        // does not reach it.
        const QByteArray rewritten = Fs::readBytes(path);
        // Appends to the log and then writes the rewritten bytes back, so the line checks below
        // see the log as the trash call left it.
        QCOMPARE(Fs::appendBytes(path, "x\r\n"), 0);
        QCOMPARE(Fs::readBytes(path + QStringLiteral(".bak")), before);
        QCOMPARE(Fs::writeBytes(path, rewritten), 0);
        QStringList expected = threeRecords();
        expected[2] = kTrash;
        expected[9] = kTrash;
        if (locked)
            expected = QStringList {MessageLog::lockMarker(), QStringLiteral("pw")} + expected;
        QCOMPARE(locked ? decodedLines(path) : plainLines(path), expected);

        // The rewrite replaced the file, so a fresh stamp and record table are read; the older
        // stamp would no longer match.
        l = load(path);
        for (qsizetype k = 0; k < 3; ++k)
            QVERIFY(l.parsed.records.inTrash(k));
        // Restoring 1 and 3 while leaving record 2 trashed gives back exactly the starting state
        // of `threeRecords`.
        QCOMPARE(LogRewrite::restore(path, l.stamp, l.parsed.records, {1, 3}).changedRecords, 2);
        if (locked)
            QCOMPARE(decodedLines(path), decodedLines(path + QStringLiteral(".bak")).mid(0, 2)
                                             + threeRecords());
        else
            QCOMPARE(Fs::readBytes(path), before);
    }

    void nothingToDoWritesNothing_data()
    {
        // The operation is chosen by an int: 0 trash, 1 restore, 2 purge.
        QTest::addColumn<int>("op"); // 0 trash, 1 restore, 2 purge
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::newRow("trash, nothing selected") << 0 << QList<qint64> {};
        // Record numbers start at 1 and there are three records, so 0, 4 and -1 match none of
        // them.
        QTest::newRow("trash, numbers not in table") << 0 << QList<qint64> {0, 4, -1};
        QTest::newRow("trash, already in trash") << 0 << QList<qint64> {2};
        // Restore only acts on trashed records, and purge only removes trashed ones, so live
        // records leave these calls with nothing to do.
        QTest::newRow("restore, live record") << 1 << QList<qint64> {1, 3};
        QTest::newRow("purge, live record") << 2 << QList<qint64> {1};
        QTest::newRow("purge, nothing selected") << 2 << QList<qint64> {};
    }
    void nothingToDoWritesNothing()
    {
        QFETCH(int, op);
        QFETCH(QList<qint64>, numbers);
        SharedPlace place(SharedPlace::Local);
        const QString path = place.path() + QStringLiteral("/msglog.txt");
        QCOMPARE(Fs::writeBytes(path, crlf(threeRecords())), 0);
        const Loaded l = load(path);
        const auto r = op == 0   ? LogRewrite::moveToTrash(path, l.stamp, l.parsed.records, numbers)
                       : op == 1 ? LogRewrite::restore(path, l.stamp, l.parsed.records, numbers)
                                 : LogRewrite::purge(path, l.stamp, l.parsed.records, numbers);
        // Having nothing to do is reported as `Done` with zero counts, not as an error.
        QCOMPARE(r, (LogRewrite::Result {Outcome::Done, 0, 0}));
        // An unchanged stamp and no `.bak` show that nothing was written at all.
        QCOMPARE(Fs::stamp(path), l.stamp);
        QVERIFY(!Fs::exists(path + QStringLiteral(".bak")));
    }

    // A log appended to after loading is refused by all three, untouched.
    void changedLogRefused()
    {
        SharedPlace place(SharedPlace::Local);
        const QString path = place.path() + QStringLiteral("/msglog.txt");
        QCOMPARE(Fs::writeBytes(path, crlf(threeRecords())), 0);
        const Loaded l = load(path);
        // The append after `load` changes the file, so the stamp held in `l` is now stale.
        QCOMPARE(Fs::appendBytes(path, crlf({QStringLiteral("追記"), kSep})), 0);
        const Fs::FileStamp after = Fs::stamp(path);
        QCOMPARE(LogRewrite::moveToTrash(path, l.stamp, l.parsed.records, {1}).outcome, Outcome::Changed);
        QCOMPARE(LogRewrite::restore(path, l.stamp, l.parsed.records, {2}).outcome, Outcome::Changed);
        QCOMPARE(LogRewrite::purge(path, l.stamp, l.parsed.records, {2}).outcome, Outcome::Changed);
        // The stamp still equals the one taken after the append, so none of the three refused
        // calls touched the file.
        QCOMPARE(Fs::stamp(path), after);
    }

    void purge_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("plain") << false;
        QTest::newRow("locked") << true;
    }
    // Purging removes exactly the trashed records' lines; the lock header stays.
    void purge()
    {
        QFETCH(bool, locked);
        SharedPlace place(SharedPlace::Local);
        const QString path = place.path() + QStringLiteral("/msglog.txt");
        QCOMPARE(Fs::writeBytes(path, crlf(threeRecords())), 0);
        // Locks with an empty password; the header then holds an empty password line.
        if (locked)
            QCOMPARE(LogRewrite::lock(path, QString()).outcome, Outcome::Done);
        Loaded l = load(path);
        // Record 2 was trashed already; after this call, records 1 and 2 are in the trash and
        // record 3 is live.
        QCOMPARE(LogRewrite::moveToTrash(path, l.stamp, l.parsed.records, {1}).changedRecords, 1);
        const QByteArray before = Fs::readBytes(path);
        // Reloaded because the trash call rewrote the file; purging with the old stamp would be
        // refused.
        l = load(path);
        // Record 3 is live: only 1 and 2 go.
        const auto r = LogRewrite::purge(path, l.stamp, l.parsed.records, {3, 1, 2});
        QCOMPARE(r.changedRecords, 2);
        QCOMPARE(Fs::readBytes(path + QStringLiteral(".bak")), before);
        QStringList expected = threeRecords().mid(6);
        if (locked)
            expected = QStringList {MessageLog::lockMarker(), QString()} + expected;
        QCOMPARE(locked ? decodedLines(path) : plainLines(path), expected);
    }

    // Lock then unlock gives back the bytes; a plain .bak is scrambled too.
    void lockUnlockRoundTrip()
    {
        SharedPlace place(SharedPlace::Local);
        const QString path = place.path() + QStringLiteral("/msglog.txt");
        const QString bak = path + QStringLiteral(".bak");
        const QByteArray plain = crlf(threeRecords());
        QCOMPARE(Fs::writeBytes(path, plain), 0);
        // A plain `.bak` already exists before locking, to check that locking scrambles it as
        // well.
        QCOMPARE(Fs::writeBytes(bak, plain), 0);
        QCOMPARE(LogRewrite::lock(path, QStringLiteral("abc")).outcome, Outcome::Done);
        QVERIFY(MessageLog::isLocked(path));
        QVERIFY(MessageLog::isLocked(bak));
        // The Shift JIS bytes of a text line no longer appear in the file once it is locked.
        QVERIFY(!Fs::readBytes(path).contains(Sjis::encode(QStringLiteral("一つ目"))));
        // Locking an already locked log is refused with its own outcome.
        QCOMPARE(LogRewrite::lock(path, QStringLiteral("abc")).outcome, Outcome::AlreadyLocked);
        // Skipping the marker and password lines leaves the original records, unchanged, under the
        // scrambling.
        QCOMPARE(decodedLines(path).mid(2), threeRecords());
        QCOMPARE(LogRewrite::unlock(path, QStringLiteral("abc")).outcome, Outcome::Done);
        // Unlocking gives back the exact original bytes, line ends included.
        QCOMPARE(Fs::readBytes(path), plain);
    }

    void unlockRefused_data()
    {
        QTest::addColumn<bool>("lockFirst");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("outcome");
        // The outcome is kept as an int in the data column and compared as an int.
        QTest::newRow("wrong password") << true << QStringLiteral("xyz") << int(Outcome::WrongPassword);
        QTest::newRow("empty for a set one") << true << QString() << int(Outcome::WrongPassword);
        QTest::newRow("plain log") << false << QStringLiteral("abc") << int(Outcome::NotLocked);
    }
    // A refused unlock leaves bytes and stamp as they were, and no file beside.
    void unlockRefused()
    {
        QFETCH(bool, lockFirst);
        QFETCH(QString, password);
        QFETCH(int, outcome);
        SharedPlace place(SharedPlace::Local);
        const QString path = place.path() + QStringLiteral("/msglog.txt");
        QCOMPARE(Fs::writeBytes(path, crlf(threeRecords())), 0);
        if (lockFirst)
            QCOMPARE(LogRewrite::lock(path, QStringLiteral("abc")).outcome, Outcome::Done);
        const QByteArray before = Fs::readBytes(path);
        const Fs::FileStamp stamp = Fs::stamp(path);
        QCOMPARE(int(LogRewrite::unlock(path, password).outcome), outcome);
        QCOMPARE(Fs::readBytes(path), before);
        QCOMPARE(Fs::stamp(path), stamp);
        // The folder still holds only the log: neither the refused unlock nor the lock before it
        // left a backup or any other file.
        QCOMPARE(QDir(place.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList {QStringLiteral("msglog.txt")});
    }
    // Records appended around a lock land plain before it and scrambled after
    // it; unlocking shows both, in order.
    void appendsAroundLock()
    {
        TestUser u;
        u.loadSettings();
        const QString path = u.ctx().settings().text(32);
        // The log must exist before appending; an empty file is enough.
        QCOMPARE(Fs::writeBytes(path, QByteArray()), 0);
        const auto record = [](const QString& text) {
            return MessageLog::receivedRecord(QStringLiteral("花子"), QStringLiteral("2026/01/02 03:04:05"), text,
                                              QStringLiteral("山田"));
        };
        QVERIFY(MessageLog::appendRecord(u.ctx(), record(QStringLiteral("前")), QStringLiteral("t")));
        QCOMPARE(LogRewrite::lock(path, QStringLiteral("pw")).outcome, Outcome::Done);
        QVERIFY(MessageLog::appendRecord(u.ctx(), record(QStringLiteral("後")), QStringLiteral("t")));
        // The record appended after the lock went in scrambled, because its plain Shift JIS bytes
        // are absent.
        QVERIFY(!Fs::readBytes(path).contains(Sjis::encode(QStringLiteral("後"))));
        QCOMPARE(LogRewrite::unlock(path, QStringLiteral("pw")).outcome, Outcome::Done);
        const auto parsed = MessageLog::parse(Fs::readBytes(path));
        // After unlocking, the plain record and the scrambled one read back as two records in
        // append order.
        QCOMPARE(parsed.records.size(), 2);
        QVERIFY(parsed.records.text(0).contains(QStringLiteral("前")));
        QVERIFY(parsed.records.text(1).contains(QStringLiteral("後")));
        // None of these appends showed a message box.
        QVERIFY(u.box().shown().isEmpty());
    }
};

PORLUNE_TEST_MAIN(TestLogRewrite)

#include "tst_logrewrite.moc"
