/*
 * Checks how the board file is read, changed in claimed update cycles, logged in to and out of,
 * written whole, and listed from the board list. Each test builds its files in a temporary folder
 * with the fixture's writeRows or writeRaw and makes a test user with quickUser. It then drives
 * Ikifile_Read, runUpdateCycle, Ikifile_Login, Ikifile_Logout, Ikifile_Write or Banfile_Read on
 * that user's context. Results are checked on the file bytes, the board state and the recording
 * message box. A test can replace board().waits.pause with a hook that counts waits and, at a
 * chosen count, finishes a write or releases a SharedClaim. A SharedClaim the test holds plays the
 * part of another copy.
 */
#include "tst_BoardAccess.h"

#include "BoardFixture.h"
#include "board/BoardAccess.h"
#include "board/BoardFile.h"
#include "platform/FileOps.h"
#include "platform/QuotedCsv.h"
#include "platform/SharedClaim.h"
#include "platform/SharedFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

using namespace BoardFixture;

namespace {

// The text and title expected whenever a board is judged damaged; they are matched exactly.
const QString kDamagedText = QStringLiteral("共有掲示板ファイルに異常があります");
const QString kDamagedTitle = QStringLiteral("掲示板アクセスエラー");

// Passes only if exactly one box was shown and it is the damaged-board message with the Stop icon
// and an OK button alone, so a second message in the same call fails the size check.
void verifyDamagedShownOnce(const RecordingMessageBox& box)
{
    QCOMPARE(box.shown().size(), 1);
    QCOMPARE(box.shown()[0].text, kDamagedText);
    QCOMPARE(box.shown()[0].title, kDamagedTitle);
    QCOMPARE(box.shown()[0].icon, MsgIcon::Stop);
    QCOMPARE(box.shown()[0].buttons, MsgButtons::Ok);
}

// Tests index into these rows: index 0 is 田中 with 会議, index 1 a separator, index 2 佐藤 with 外出;
// nestedCycleOnSameBoardRefused, for one, expects row 0 still to read 会議.
QList<BoardRow> threePeople()
{
    return {person(QStringLiteral("田中"), QStringLiteral("会議")), separator(),
            person(QStringLiteral("佐藤"), QStringLiteral("外出"))};
}

// The user of a test, logged in to board 1 at path.
void useBoard(TestUser& u, const QString& path, const QString& name)
{
    // These are the name, extension and mail that login and logout write into the user's rows;
    // loginAndLogout and personInTwoRows expect the extension 555.
    Settings& s = u.ctx().settings();
    s.setText(SettingNo::UserName, name);
    s.setText(SettingNo::Extension, QStringLiteral("555"));
    s.setText(SettingNo::MailAddress, QStringLiteral("me@example.jp"));
    // Replaces entry 0 whole with board number 1, shown and logged in, at path, so the entry keeps
    // nothing from an earlier test step.
    BoardEntry& e = u.ctx().board().entries[0];
    e = BoardEntry {1, QStringLiteral("総務部"), path, true, true, 0, false};
}

} // namespace

void TestBoardAccess::missingBoard()
{
    // Rows are filled in first so the zero count below shows that the read cleared them, not that
    // they were empty already.
    auto u = quickUser();
    QTemporaryDir dir;
    u->ctx().board().rows = threePeople();
    QCOMPARE(Ikifile_Read(u->ctx(), dir.filePath(QStringLiteral("none.iki"))), 0);
    // A missing folder counts the same as a missing file: 0 rows and no message.
    QCOMPARE(Ikifile_Read(u->ctx(), dir.filePath(QStringLiteral("no/folder.iki"))), 0);
    QCOMPARE(u->ctx().board().rowCount(), 0);
    QVERIFY(u->box().shown().isEmpty());
    // A cycle on it is skipped silently and creates nothing.
    QCOMPARE(runUpdateCycle(u->ctx(), 0, dir.filePath(QStringLiteral("none.iki")), [](QList<BoardRow>&) {}),
             CycleResult::Missing);
    QVERIFY(u->box().shown().isEmpty());
    // Not even an empty board or a backup is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void TestBoardAccess::fiftyRowsReadAndWrittenWhole_data()
{
    // One data row for each SharedPlace kind, so the test runs once per place.
    SHARED_PLACES_DATA();
}

void TestBoardAccess::fiftyRowsReadAndWrittenWhole()
{
    QFETCH(SharedPlace::Kind, place);
    // Creates dir in the place that the data row names.
    SHARED_PLACE(dir, place);
    const QString path = dir.file(QStringLiteral("fifty.iki"));
    QList<BoardRow> rows;
    // Every tenth row (k = 10, 20, 30, 40, 50) is a separator. Row index 48 is therefore the
    // person 社員49, and index 49 is the final separator.
    for (int k = 1; k <= 50; ++k)
        rows.append(k % 10 == 0 ? separator() : person(QStringLiteral("社員%1").arg(k), QString::number(k)));
    writeRows(path, rows);
    // These are the bytes from before the cycle; the backup must equal them afterwards.
    const QByteArray before = Fs::readBytes(path);

    auto u = quickUser();
    QCOMPARE(Ikifile_Read(u->ctx(), path), 50);
    QCOMPARE(u->ctx().board().rows, rows);

    // The cycle runs for board-table entry 3 and changes the next-to-last row. On success it
    // stores the row count of 50 in that entry, which is checked below.
    QCOMPARE(runUpdateCycle(u->ctx(), 3, path, [](QList<BoardRow>& r) { r[48].destination = QStringLiteral("最終行"); }),
             CycleResult::Written);
    QList<BoardRow> expected = rows;
    expected[48].destination = QStringLiteral("最終行");
    QCOMPARE(rowsOf(path), expected);
    // The backup holds exactly the old board bytes, not a newly formatted copy of them.
    QCOMPARE(Fs::readBytes(path + QStringLiteral(".bak")), before);
    // The backup is the old board itself, by name: nothing else is left beside them.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QFileInfo(path).fileName(), QFileInfo(path).fileName() + QStringLiteral(".bak")}));
    QCOMPARE(u->ctx().board().entries[3].rowCount, 50);
    QVERIFY(u->box().shown().isEmpty());
    // The claim is gone once the cycle returns.
    QVERIFY(!Fs::exists(SharedClaim::lockPathFor(path)));
}

void TestBoardAccess::waitRestoreOrDamaged_data()
{
    // Each row gives the raw bytes of the board and of its backup, the row count the read must
    // return, and the board bytes expected afterwards.
    QTest::addColumn<QByteArray>("board");
    QTest::addColumn<QByteArray>("backup"); // null: no backup file
    QTest::addColumn<int>("rows");
    QTest::addColumn<QByteArray>("boardAfter");

    const QByteArray good = BoardFile::format(threePeople());
    // A good board followed by an unclosed quoted field, so its last line never ends and cannot
    // parse.
    const QByteArray torn = good + "\"途中\",\"";
    // Only an empty board is replaced from its backup, and only when the backup parses. Every row
    // with an expected count of 0 must show the damaged message once.
    QTest::newRow("empty, usable backup: restored on the 50th attempt") << QByteArray("") << good << 3 << good;
    QTest::newRow("empty, no backup") << QByteArray("") << QByteArray() << 0 << QByteArray("");
    QTest::newRow("empty, empty backup") << QByteArray("") << QByteArray("") << 0 << QByteArray("");
    QTest::newRow("cut short for good, usable backup: not empty, so no restore") << torn << good << 0 << torn;
    // The restored copy is no better: further attempts are bounded and end
    // with the message.
    QTest::newRow("empty, backup itself cut short") << QByteArray("") << torn << 0 << torn;
}

void TestBoardAccess::waitRestoreOrDamaged()
{
    QFETCH(QByteArray, board);
    QFETCH(QByteArray, backup);
    QFETCH(int, rows);
    QFETCH(QByteArray, boardAfter);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("g.iki"));
    // writeRaw puts the bytes down exactly as given, without formatting them as rows.
    writeRaw(path, board);
    if (!backup.isNull())
        writeRaw(path + QStringLiteral(".bak"), backup);

    auto u = quickUser();
    QCOMPARE(Ikifile_Read(u->ctx(), path), rows);
    QCOMPARE(Fs::readBytes(path), boardAfter);
    // In every row the backup file keeps its bytes; restoring copies from it and never writes to
    // it.
    if (!backup.isNull())
        QCOMPARE(Fs::readBytes(path + QStringLiteral(".bak")), backup);
    // A count of 0 marks exactly the rows that end in the damaged message; otherwise no box may
    // appear.
    if (rows == 0)
        verifyDamagedShownOnce(u->box());
    else
        QVERIFY(u->box().shown().isEmpty());
}

void TestBoardAccess::lineCutShortIsReadAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.iki"));
    const QByteArray good = BoardFile::format(threePeople());
    // The last line is missing its final 9 bytes, so it is cut short.
    writeRaw(path, good.left(good.size() - 9)); // an older copy is halfway through writing it
    auto u = quickUser();
    int waits = 0;
    // Each wait calls this hook instead of pausing. On the third wait the full board appears, so
    // the read has to retry at least three times before it gets 3 rows.
    u->ctx().board().waits.pause = [&](int) {
        if (++waits == 3)
            writeRaw(path, good); // ... and finishes
    };
    QCOMPARE(Ikifile_Read(u->ctx(), path), 3);
    QCOMPARE(u->ctx().board().rows, threePeople());
    QVERIFY(u->box().shown().isEmpty());
}

void TestBoardAccess::halfWrittenBoardWaitedFor_data()
{
    QTest::addColumn<int>("firstRows");   // rows on the board at first, read settled
    QTest::addColumn<int>("cutRows");     // whole lines present when read again
    QTest::addColumn<bool>("lineEnd");    // the cut content ends with its line end
    QTest::addColumn<int>("finishAfter"); // waits before the writer finishes; 0 never
    QTest::addColumn<int>("expected");
    // An older copy rewrites the board line by line: a cut at a line boundary
    // parses as a sound, shorter board.
    QTest::newRow("fewer rows, then finished") << 3 << 1 << true << 2 << 3;
    QTest::newRow("last line without line end, then finished") << 3 << 3 << false << 2 << 3;
    // finishAfter 0 never equals ++waits, which starts at 1, so the board stays at 1 row. The
    // reader stops waiting and accepts the removal.
    QTest::newRow("fewer rows for good: a real removal") << 3 << 1 << true << 0 << 1;
    QTest::newRow("no line end for good: written by hand") << 3 << 3 << false << 0 << 3;
    // A board that grew and ends its last line is taken at once.
    QTest::newRow("more rows: no wait") << 1 << 3 << true << 0 << 3;
}

void TestBoardAccess::halfWrittenBoardWaitedFor()
{
    QFETCH(int, firstRows);
    QFETCH(int, cutRows);
    QFETCH(bool, lineEnd);
    QFETCH(int, finishAfter);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.iki"));
    const QList<BoardRow> all = threePeople();
    // The first read sets the row count that the second read compares against.
    writeRaw(path, BoardFile::format(all.mid(0, firstRows)));
    auto u = quickUser();
    QCOMPARE(Ikifile_Read(u->ctx(), path), firstRows);

    QByteArray cut = BoardFile::format(all.mid(0, cutRows));
    // Drops the final two bytes, the CR LF that ends each formatted line, so the last line has no
    // line end.
    if (!lineEnd)
        cut.chop(2);
    writeRaw(path, cut);
    int waits = 0;
    u->ctx().board().waits.pause = [&](int) {
        if (++waits == finishAfter)
            writeRaw(path, BoardFile::format(all));
    };
    QCOMPARE(Ikifile_Read(u->ctx(), path), expected);
    // The rows kept are the first expected rows of the full list, in order.
    QCOMPARE(u->ctx().board().rows, all.mid(0, expected));
    // The reader waits exactly when the row count fell or the last line lacks its end.
    QCOMPARE(waits > 0, firstRows > cutRows || !lineEnd);
    QVERIFY(u->box().shown().isEmpty());
}

// A copy killed while it had the board aside for its replace left it under a
// private name; the next cycle puts it back and carries on, and a copy that
// only reads the board puts it back as well.
void TestBoardAccess::boardLeftAsideIsPutBack_data()
{
    // The same leftovers are checked once through an update cycle and once through a plain read.
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("update cycle") << false;
    QTest::newRow("read") << true;
}

void TestBoardAccess::boardLeftAsideIsPutBack()
{
    QFETCH(bool, readOnly);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.iki"));
    // Two boards set aside under private names, with no board at path itself; only the newer one
    // holds the expected content.
    writeRows(dir.filePath(QStringLiteral("a.iki.~plh4242_older")), {person(QStringLiteral("古い"))});
    writeRows(dir.filePath(QStringLiteral("a.iki.~plh4243_newer")), threePeople());
    // Sets both times of the older leftover far in the past, so its stamp is surely older than
    // that of the one just written.
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(QStringLiteral("a.iki.~plh4242_older"))).constData(),
                        std::array<timespec, 2> {{{1000000000, 0}, {1000000000, 0}}}.data(), 0) == 0);
    auto u = quickUser();
    QList<BoardRow> expected = threePeople();
    if (readOnly) {
        // A plain read finds the newer leftover and counts its 3 rows.
        QCOMPARE(Ikifile_Read(u->ctx(), path), 3);
        QCOMPARE(u->ctx().board().rows, expected);
    } else {
        const CycleResult r = runUpdateCycle(u->ctx(), 0, path, [](QList<BoardRow>& rows) {
            rows[1].destination = QStringLiteral("会議");
        });
        QCOMPARE(r, CycleResult::Written);
        expected[1].destination = QStringLiteral("会議");
    }
    // In both modes the board holds the newer leftover's rows, plus the cycle's change when a
    // cycle ran.
    QCOMPARE(rowsOf(path), expected);
    QVERIFY(!Fs::exists(dir.filePath(QStringLiteral("a.iki.~plh4243_newer"))));
    // The older leftover is removed as well, not put back.
    QVERIFY(!Fs::exists(dir.filePath(QStringLiteral("a.iki.~plh4242_older"))));
    QVERIFY(u->box().shown().isEmpty());
}

// Bytes that do not survive decoding stay as they were in rows nobody changed.
void TestBoardAccess::unchangedRowsKeepTheirBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.iki"));
    // Two raw lines written around the user's own row; the test requires their bytes to come back
    // unchanged.
    const QByteArray lone = "\"\x8e\x52\x93\x63\",\"A\x81 B\",\"0\",\"\",\"\",\"\",\"\"\r\n";
    const QByteArray unassigned = "\"\x8d\xb2\x93\xa1\",\"\x85\x40\",\"1\",\"\",\"\",\"\",\"\"\r\n";
    const QByteArray own = BoardFile::format({person(QStringLiteral("山田太郎"))});
    writeRaw(path, lone + own + unassigned);
    auto u = quickUser();
    // Only rows named 山田太郎 are changed, so only that row needs formatting again.
    const CycleResult r = runUpdateCycle(u->ctx(), 0, path, [](QList<BoardRow>& rows) {
        forEachOwnRow(rows, QStringLiteral("山田太郎"), [](BoardRow& row) { row.login = QStringLiteral("1"); });
    });
    QCOMPARE(r, CycleResult::Written);
    BoardRow mine = person(QStringLiteral("山田太郎"));
    mine.login = QStringLiteral("1");
    // The file is the two raw lines in their places with the re-formatted own row between them, in
    // the original order.
    QCOMPARE(Fs::readBytes(path), lone + BoardFile::format({mine}) + unassigned);
}

// Temporary files of copies killed while writing go once they are old by the
// share's clock (the stamp of the board just written), whatever the local one says.
void TestBoardAccess::leftTemporariesAreSweptByTheSharesClock()
{
    // Sets both the access time and the modification time of f to when, in whole seconds.
    const auto age = [](const QString& f, time_t when) {
        const struct timespec ts[2] = {{when, 0}, {when, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(f).constData(), ts, 0), 0);
    };
    const time_t now = ::time(nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.iki"));
    writeRows(path, threePeople());
    // Only names with the ~plw prefix count as temporaries; old.tmp has no prefix, so it is kept
    // even at an hour old.
    const QString old = dir.filePath(QStringLiteral("~plw999_0_old.tmp"));
    const QString recent = dir.filePath(QStringLiteral("~plw999_1_recent.tmp"));
    const QString notOurs = dir.filePath(QStringLiteral("old.tmp"));
    for (const QString& f : {old, recent, notOurs})
        writeRaw(f, "x");
    // The first two files are one hour and one minute old; the sweep must fall between them.
    age(old, now - 3600);
    age(recent, now - 60);
    age(notOurs, now - 3600);
    auto u = quickUser();
    const CycleResult r = runUpdateCycle(u->ctx(), 0, path, [&](QList<BoardRow>& rows) {
        rows[0].destination = QStringLiteral("会議");
    });
    QCOMPARE(r, CycleResult::Written);
    QVERIFY(!Fs::exists(old));
    // A temporary only a minute old may still be in use by a copy that is writing, so it stays.
    QVERIFY(Fs::exists(recent));
    QVERIFY(Fs::exists(notOurs));

    // A share whose clock runs two hours ahead of this machine's: what is an
    // hour old by its clock goes, though it lies in this machine's future.
    QTemporaryDir ahead;
    const QString early = ahead.filePath(QStringLiteral("~plw999_2_early.tmp"));
    const QString fresh = ahead.filePath(QStringLiteral("~plw999_3_fresh.tmp"));
    writeRaw(early, "x");
    writeRaw(fresh, "x");
    // Measured from the share's now (now + 7200), early is 3600 seconds old and fresh only 60
    // seconds old.
    age(early, now + 3600);
    age(fresh, now + 7140);
    // The share's present time in nanoseconds: (now + 7200) seconds × 1 000 000 000.
    const qint64 shareNowNs = qint64(now + 7200) * 1000000000;
    // Returns the number of files removed; only early goes.
    QCOMPARE(SharedFile::sweepTemporaries(ahead.path(), shareNowNs), 1);
    QVERIFY(!Fs::exists(early));
    QVERIFY(Fs::exists(fresh));
    // Once per folder and process: the next look comes ten minutes later.
    age(fresh, now);
    // fresh is now two hours old by the share's clock, yet nothing is removed, because this folder
    // was swept a moment ago in the same process.
    QCOMPARE(SharedFile::sweepTemporaries(ahead.path(), shareNowNs), 0);
}

void TestBoardAccess::missingForAMomentWhileClaimed_data()
{
    SHARED_PLACES_DATA();
}

void TestBoardAccess::missingForAMomentWhileClaimed()
{
    // A rename over the board on an SMB mount deletes it first: a reader that
    // finds it missing while a writer holds the claim reads again.
    QFETCH(SharedPlace::Kind, place);
    SHARED_PLACE(dir, place);
    const QString path = dir.file(QStringLiteral("i.iki"));
    // Takes the claim before the board exists; acquire returns 0 on success.
    auto writer = std::make_unique<SharedClaim>(SharedClaim::lockPathFor(path));
    QCOMPARE(writer->acquire(), 0);
    auto u = quickUser();
    int waits = 0;
    // On the sixth wait the board appears and the claim is released. The reader therefore kept
    // retrying a missing board while the claim was held, instead of returning 0 as in
    // missingBoard.
    u->ctx().board().waits.pause = [&](int) {
        if (++waits == 6) {
            writeRows(path, threePeople());
            writer.reset(); // releases
        }
    };
    QCOMPARE(Ikifile_Read(u->ctx(), path), 3);
    QVERIFY(u->box().shown().isEmpty());
}

void TestBoardAccess::rewrittenBetweenReadAndWrite_data()
{
    // Whether the foreign write keeps the board's size and time stamp unchanged.
    QTest::addColumn<bool>("sameStamp");
    QTest::newRow("other content, other size") << false;
    // Same size, same second: a time stamp alone would not tell.
    QTest::newRow("same size and time stamp") << true;
}

void TestBoardAccess::rewrittenBetweenReadAndWrite()
{
    QFETCH(bool, sameStamp);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j.iki"));
    writeRows(path, threePeople());
    auto u = quickUser();
    int calls = 0;
    // The cycle calls this change once per read. On the first call, a foreign write lands between
    // the cycle's read and its write.
    const CycleResult r = runUpdateCycle(u->ctx(), 0, path, [&](QList<BoardRow>& rows) {
        if (++calls == 1) {
            // Another copy (an older one that takes no claim) writes the board now.
            struct stat st;
            // Records size and times from before the foreign write, so they can be put back
            // afterwards.
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
            QList<BoardRow> theirs = threePeople();
            // Same byte length as 外出 when the stamp is kept, longer otherwise.
            theirs[2].destination = sameStamp ? QStringLiteral("帰宅") : QStringLiteral("帰宅しました");
            writeRows(path, theirs);
            if (sameStamp) {
                // Puts back both times with nanoseconds. Together with the size check below, only
                // the content now tells the boards apart.
                const struct timespec ts[2] = {st.st_atim, st.st_mtim};
                QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), ts, 0), 0);
                QCOMPARE(Fs::length(path), qint64(st.st_size));
            }
        }
        // Applied on every call, so the second read receives the same change as the first.
        rows[0].destination = QStringLiteral("出張");
    });
    QCOMPARE(r, CycleResult::Written);
    QCOMPARE(calls, 2); // read again, change applied again to the fresh content
    QList<BoardRow> expected = threePeople();
    expected[0].destination = QStringLiteral("出張");
    expected[2].destination = sameStamp ? QStringLiteral("帰宅") : QStringLiteral("帰宅しました");
    // Both the foreign change and this cycle's own change are on the board; neither is lost.
    QCOMPARE(rowsOf(path), expected);
    QVERIFY(u->box().shown().isEmpty());
}

void TestBoardAccess::damagedBoardNeverWrittenBack_data()
{
    QTest::addColumn<QByteArray>("board");
    QTest::addColumn<QByteArray>("backup");
    const QByteArray good = BoardFile::format(threePeople());
    // Board bytes and backup bytes; a null backup means that no backup file exists.
    QTest::newRow("empty, no backup") << QByteArray("") << QByteArray();
    QTest::newRow("cut short, with backup") << good + "\"x\",\"" << good;
    QTest::newRow("empty, backup cut short") << QByteArray("") << good + "\"x\",\"";
}

void TestBoardAccess::damagedBoardNeverWrittenBack()
{
    QFETCH(QByteArray, board);
    QFETCH(QByteArray, backup);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("k.iki"));
    writeRaw(path, board);
    if (!backup.isNull())
        writeRaw(path + QStringLiteral(".bak"), backup);
    auto u = quickUser();
    // Entry 0 points at the board, so its row count can be checked after the cycle fails.
    useBoard(*u, path, QStringLiteral("田中"));
    bool changed = false;
    // The change is never called on a damaged board, and the cycle reports Damaged.
    QCOMPARE(runUpdateCycle(u->ctx(), 0, path, [&](QList<BoardRow>&) { changed = true; }), CycleResult::Damaged);
    QVERIFY(!changed);
    verifyDamagedShownOnce(u->box());
    // The board keeps what it had (or what the restore put there); the backup is
    // not overwritten with an empty board.
    const QByteArray after = Fs::readBytes(path);
    QVERIFY(after == board || after == backup);
    // An empty board afterwards is allowed only when no backup existed.
    QVERIFY(!after.isEmpty() || backup.isNull());
    if (!backup.isNull())
        QCOMPARE(Fs::readBytes(path + QStringLiteral(".bak")), backup);
    else
        QVERIFY(!Fs::exists(path + QStringLiteral(".bak")));
    // A failed cycle leaves the entry's row count at 0.
    QCOMPARE(u->ctx().board().entries[0].rowCount, 0);
    // The claim is released even when the cycle fails.
    QVERIFY(!Fs::exists(SharedClaim::lockPathFor(path)));
}

void TestBoardAccess::separatorRowsUntouched_data()
{
    QTest::addColumn<BoardRow>("sep");
    // Separators with assorted login values; the last one even carries the user's name.
    QTest::newRow("login 9") << separator(QStringLiteral("9"));
    QTest::newRow("login empty") << separator(QString());
    QTest::newRow("login other text") << separator(QStringLiteral("x"));
    QTest::newRow("named like the user") << separator(QStringLiteral("9"), QStringLiteral("田中"));
}

void TestBoardAccess::separatorRowsUntouched()
{
    QFETCH(BoardRow, sep);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("l.iki"));
    // The same separator sits on both sides of the user's row, so both must be left alone.
    writeRows(path, {sep, person(QStringLiteral("田中")), sep});
    auto u = quickUser();
    useBoard(*u, path, QStringLiteral("田中"));
    // Both automatic changes are on, so login and logout also rewrite the matching rows' other
    // fields; the separators must still stay as they were.
    u->ctx().settings().setInt(56, 1);
    u->ctx().settings().setInt(57, 1);

    // 1 means the user's name was found on a board.
    QCOMPARE(Ikifile_Login(u->ctx()), 1);
    runUpdateCycle(u->ctx(), 0, path, [](QList<BoardRow>& rows) {
        forEachOwnRow(rows, QStringLiteral("田中"), [](BoardRow& r) { r.destination = QStringLiteral("会議"); });
    });
    Ikifile_Logout(u->ctx(), false);

    const QList<BoardRow> after = rowsOf(path);
    QCOMPARE(after.size(), 3);
    QCOMPARE(after[0], sep);
    QCOMPARE(after[2], sep);
    // Logout leaves the user's own row logged out.
    QCOMPARE(after[1].login, QStringLiteral("0"));
}

void TestBoardAccess::personInTwoRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.iki"));
    // The user 田中 appears twice, at indexes 0 and 3, with another person and a separator between
    // the two rows.
    const QList<BoardRow> before = {person(QStringLiteral("田中"), QStringLiteral("a")), person(QStringLiteral("佐藤")),
                                    separator(), person(QStringLiteral("田中"), QStringLiteral("b"))};
    writeRows(path, before);
    auto u = quickUser();
    useBoard(*u, path, QStringLiteral("田中"));
    QCOMPARE(Ikifile_Login(u->ctx()), 1);
    const QList<BoardRow> after = rowsOf(path);
    for (int k : {0, 3}) {
        // Both of the user's rows get the login flag, the set time and the extension; every other
        // row stays equal to its row before.
        QCOMPARE(after[k].login, QStringLiteral("1"));
        QCOMPARE(after[k].setTime, QStringLiteral("06/14 09:05"));
        QCOMPARE(after[k].extension, QStringLiteral("555"));
    }
    QCOMPARE(after[1], before[1]);
    QCOMPARE(after[2], before[2]);
}

void TestBoardAccess::loginAndLogout_data()
{
    QTest::addColumn<bool>("login");
    QTest::addColumn<int>("autoFlag");  // setting 56 (login) or 57 (logout)
    QTest::addColumn<bool>("endSet");   // mnuEndSet checked (logout only)
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("ret");

    // With the automatic change on, login takes its destination and return from settings 58 and
    // 60; logout takes them from 59 and 61.
    QTest::newRow("login, no automatic start") << true << 0 << false << "元の行き先" << "元の戻り";
    QTest::newRow("login, automatic start") << true << 1 << false << "席にいます" << "朝";
    QTest::newRow("logout, no automatic exit") << false << 0 << false << "元の行き先" << "元の戻り";
    QTest::newRow("logout, automatic exit") << false << 1 << false << "帰宅しました" << "明日";
    // Checking mnuEndSet keeps the old destination and return even though the automatic exit is
    // on.
    QTest::newRow("logout, automatic exit but not today") << false << 1 << true << "元の行き先" << "元の戻り";
}

void TestBoardAccess::loginAndLogout()
{
    QFETCH(bool, login);
    QFETCH(int, autoFlag);
    QFETCH(bool, endSet);
    QFETCH(QString, dest);
    QFETCH(QString, ret);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.iki"));
    const QString me = QStringLiteral("山田〜太郎"); // a JIS form that must survive the round trip
    // The login flag starts opposite to the one that login or logout will write, so the change
    // shows. The set time is a placeholder that must be overwritten.
    BoardRow mine {me, QStringLiteral("元の行き先"), login ? QStringLiteral("0") : QStringLiteral("1"),
                   QStringLiteral("99:99 99/99"), QStringLiteral("元の戻り"), QStringLiteral("1"), QString()};
    writeRows(path, {person(QStringLiteral("他人")), mine});
    auto u = quickUser();
    useBoard(*u, path, me);
    Settings& s = u->ctx().settings();
    s.setInt(login ? 56 : 57, autoFlag);
    s.setText(58, QStringLiteral("席にいます"));
    s.setText(60, QStringLiteral("朝"));
    s.setText(59, QStringLiteral("帰宅しました"));
    s.setText(61, QStringLiteral("明日"));
    // The seconds are dropped from the set time: 23:59:30 is written as 23:59 in every row, even
    // where destination and return stay the same.
    u->clock().set(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 30)));

    if (login)
        QCOMPARE(Ikifile_Login(u->ctx()), 1);
    else
        Ikifile_Logout(u->ctx(), endSet);

    const QList<BoardRow> after = rowsOf(path);
    QCOMPARE(after[0], person(QStringLiteral("他人")));
    // The name is compared after an Sjis encode and decode; the extension and the mail come from
    // useBoard's settings.
    const BoardRow expected {Sjis::decode(Sjis::encode(me)), dest, login ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("12/31 23:59"), ret,
                             QStringLiteral("555"), QStringLiteral("me@example.jp")};
    QCOMPARE(after[1], expected);
    QVERIFY(u->box().shown().isEmpty());
}

void TestBoardAccess::onlyShownAndLoggedInBoards()
{
    QTemporaryDir dir;
    auto u = quickUser();
    u->ctx().settings().setText(SettingNo::UserName, QStringLiteral("田中"));
    // Each case says whether a board is shown, whether it is logged in, and whether login must
    // change it.
    struct Case {
        bool shown, loggedIn, changed;
    };
    // Only a board that is both shown and logged in is changed; shown alone or logged in alone is
    // not enough.
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths.append(dir.filePath(QStringLiteral("b%1.iki").arg(i)));
        writeRows(paths[i], threePeople());
        // Table entry i holds board number i + 1 at paths[i].
        u->ctx().board().entries[std::size_t(i)] =
            BoardEntry {i + 1, QStringLiteral("g"), paths[i], cases[i].shown, cases[i].loggedIn, 0, false};
    }
    QCOMPARE(Ikifile_Login(u->ctx()), 1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rowsOf(paths[i])[0].login == QStringLiteral("1"), cases[i].changed);

    // A name found on no board: 0, and the board is still rewritten as it was.
    const QByteArray before = Fs::readBytes(paths[0]);
    u->ctx().settings().setText(SettingNo::UserName, QStringLiteral("いない人"));
    // 0 when the name matches no row.
    QCOMPARE(Ikifile_Login(u->ctx()), 0);
    QCOMPARE(Fs::readBytes(paths[0]), before);
    // The backup equals the old bytes, so the board was still rewritten and backed up.
    QCOMPARE(Fs::readBytes(paths[0] + QStringLiteral(".bak")), before);
}

void TestBoardAccess::readOnlyBoardNotWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("o.iki"));
    writeRows(path, threePeople());
    // setReadOnly returns 0 on success.
    QCOMPARE(Fs::setReadOnly(path, true), 0);
    const QByteArray before = Fs::readBytes(path);
    auto u = quickUser();
    useBoard(*u, path, QStringLiteral("田中"));
    // Nothing to tell at every login, refresh or absence: the board choice
    // and the group box show it read-only.
    QCOMPARE(runUpdateCycle(u->ctx(), 0, path, [](QList<BoardRow>& r) { r[0].destination = QStringLiteral("x"); }),
             CycleResult::ReadOnly);
    QCOMPARE(Fs::readBytes(path), before);
    QCOMPARE(u->box().texts(), QStringList {});
    QVERIFY(!Fs::exists(SharedClaim::lockPathFor(path)));
    // The cycle marks the table entry read-only, which the board choice shows.
    QVERIFY(u->ctx().board().entries[0].readOnly);
    // The whole board written by hand is refused with the reason.
    QCOMPARE(Ikifile_Write(u->ctx(), 0, path), EACCES);
    // The message is the function name, the path and the errno: EACCES is 13.
    QCOMPARE(u->box().texts(), QStringList {QStringLiteral("(Ikifile_Write)") + path + QStringLiteral(" open error! err code = 13")});
    QCOMPARE(u->box().shown()[0].title, QStringLiteral("Porlune"));
    // An open error uses the title Porlune and no icon, unlike the damaged-board message.
    QCOMPARE(u->box().shown()[0].icon, MsgIcon::None);
    QCOMPARE(Fs::readBytes(path), before);
    QVERIFY(!Fs::exists(SharedClaim::lockPathFor(path)));
}

void TestBoardAccess::nestedCycleOnSameBoardRefused()
{
    // A wait lets pending events run; a cycle started from one on the board this
    // copy is changing must not wait for its own claim.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.iki"));
    writeRows(path, threePeople());
    auto u = quickUser();
    // Starts as Written, so the Failed checked later proves that the inner cycle set it.
    CycleResult inner = CycleResult::Written;
    const CycleResult outer = runUpdateCycle(u->ctx(), 0, path, [&](QList<BoardRow>& rows) {
        // Runs a second cycle on the same path from inside the first cycle's change. It is refused
        // with one message, and its change to row 0 never reaches the file.
        inner = runUpdateCycle(u->ctx(), 0, path, [](QList<BoardRow>& r) { r[0].destination = QStringLiteral("内"); });
        rows[2].destination = QStringLiteral("外");
    });
    QCOMPARE(outer, CycleResult::Written);
    QCOMPARE(inner, CycleResult::Failed);
    QCOMPARE(u->box().shown().size(), 1);
    QCOMPARE(rowsOf(path)[2].destination, QStringLiteral("外"));
    QCOMPARE(rowsOf(path)[0].destination, QStringLiteral("会議"));
}

void TestBoardAccess::cycleWaitsOffTheWindowThread()
{
    // While a cycle waits for another copy's claim, the window's timers go on,
    // though its waits let no events run themselves; a hook of the waits (here
    // standing in for the other copy) still runs on the window's thread.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.iki"));
    writeRows(path, threePeople());
    auto u = quickUser();
    // Another copy holds the claim, so the cycle has to wait.
    auto other = std::make_unique<SharedClaim>(SharedClaim::lockPathFor(path));
    QCOMPARE(other->acquire(), 0);
    QList<QThread*> waitedOn;
    QElapsedTimer held;
    held.start();
    // Every wait calls this hook. It records the thread it runs on, sleeps 2 ms and releases the
    // other claim once 300 ms have passed.
    u->ctx().board().waits.pause = [&](int) {
        waitedOn.append(QThread::currentThread());
        QThread::msleep(2); // on the window's thread: brief, its timers run between two
        if (held.elapsed() > 300)
            other.reset();
    };
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    // A 5 ms timer. At least 10 ticks during a wait of over 300 ms show that the window's timers
    // kept firing while the cycle waited.
    tick.start(5);
    QCOMPARE(runUpdateCycle(u->ctx(), 0, path, [](QList<BoardRow>& rows) { rows[0].destination = QStringLiteral("外"); }),
             CycleResult::Written);
    tick.stop();
    QVERIFY(!waitedOn.isEmpty());
    // Every wait ran on the calling thread.
    QCOMPARE(waitedOn.count(QThread::currentThread()), waitedOn.size());
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QCOMPARE(rowsOf(path)[0].destination, QStringLiteral("外"));
    // No cycle is counted as running once the cycle has returned.
    QCOMPARE(u->ctx().board().cyclesRunning, 0);
}

void TestBoardAccess::boardTableReloadedDuringCycle()
{
    // The set button passes the board table entry's own path. While the cycle
    // waits for another copy's claim, pending events run; a board list chosen
    // anew meanwhile rebuilds the table. The cycle must still change the board
    // it claimed, not whatever path the entry holds by then.
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.iki"));
    const QString b = dir.filePath(QStringLiteral("b.iki"));
    writeRows(a, threePeople());
    writeRows(b, threePeople());
    const QByteArray bBefore = Fs::readBytes(b);
    auto u = quickUser();
    useBoard(*u, a, QStringLiteral("田中"));
    // Board a is claimed by another copy, so the cycle waits on it.
    auto other = std::make_unique<SharedClaim>(SharedClaim::lockPathFor(a));
    QCOMPARE(other->acquire(), 0);
    // On the first wait this releases a and points entry 0 at b. Later waits return at once
    // because other is then null.
    u->ctx().board().waits.pause = [&](int) {
        if (!other)
            return;
        other.reset(); // the other copy is done with board a
        u->ctx().board().entries[0].path = b; // the table as the new list has it
    };
    // The entry's path is a at the moment of the call; the hook changes it to b during the wait.
    QCOMPARE(runUpdateCycle(u->ctx(), 0, u->ctx().board().entries[0].path,
                            [](QList<BoardRow>& rows) {
                                forEachOwnRow(rows, QStringLiteral("田中"),
                                              [](BoardRow& r) { r.destination = QStringLiteral("出張"); });
                            }),
             CycleResult::Written);
    QCOMPARE(rowsOf(a)[0].destination, QStringLiteral("出張"));
    // b is untouched, and no claim is left on either board.
    QCOMPARE(Fs::readBytes(b), bBefore);
    QVERIFY(!Fs::exists(SharedClaim::lockPathFor(a)));
    QVERIFY(!Fs::exists(SharedClaim::lockPathFor(b)));
}

void TestBoardAccess::boardReachedThroughLinks()
{
    // Two copies reach one board through links of their own. A rename over a
    // link would make it a local file that nobody else sees, and claims beside
    // each link would not keep the copies apart.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("share")) && QDir(dir.path()).mkpath(QStringLiteral("one"))
            && QDir(dir.path()).mkpath(QStringLiteral("two")));
    const QString real = dir.filePath(QStringLiteral("share/p.iki"));
    const QString viaOne = dir.filePath(QStringLiteral("one/p.iki"));
    const QString viaTwo = dir.filePath(QStringLiteral("two/board.iki"));
    writeRows(real, threePeople());
    QVERIFY(QFile::link(real, viaOne));
    // A relative link: the two links are spelled differently but lead to the same file.
    QVERIFY(QFile::link(QStringLiteral("../share/p.iki"), viaTwo));
    // Both links give the same claim path, so claims taken through either link exclude each other.
    QCOMPARE(SharedClaim::lockPathFor(viaOne), SharedClaim::lockPathFor(viaTwo));

    // The other copy holds the board; this one must wait for it.
    auto other = std::make_unique<SharedClaim>(SharedClaim::lockPathFor(viaTwo));
    QCOMPARE(other->acquire(), 0);
    auto u = quickUser();
    int waited = 0;
    // The first wait releases the other copy's claim. waited > 0 shows that a claim taken through
    // viaTwo held up a cycle through viaOne.
    u->ctx().board().waits.pause = [&](int) {
        ++waited;
        other.reset();
    };
    QCOMPARE(runUpdateCycle(u->ctx(), 0, viaOne, [](QList<BoardRow>& rows) { rows[0].destination = QStringLiteral("一"); }),
             CycleResult::Written);
    QVERIFY(waited > 0);
    QCOMPARE(runUpdateCycle(u->ctx(), 0, viaTwo, [](QList<BoardRow>& rows) { rows[2].destination = QStringLiteral("二"); }),
             CycleResult::Written);

    // After each replace both links are still links, and both changes reached the real file.
    QVERIFY(QFileInfo(viaOne).isSymLink());
    QVERIFY(QFileInfo(viaTwo).isSymLink());
    QCOMPARE(rowsOf(real)[0].destination, QStringLiteral("一"));
    QCOMPARE(rowsOf(real)[2].destination, QStringLiteral("二"));
    // The backup sits beside the real board, not beside a link.
    QVERIFY(Fs::isFile(real + QStringLiteral(".bak")));
    // The link folders hold only the link itself: no backup, temporary or claim.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("one"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList {QStringLiteral("p.iki")});
    QCOMPARE(QDir(dir.filePath(QStringLiteral("two"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList {QStringLiteral("board.iki")});
}

void TestBoardAccess::ikifileWriteKeepsBackup()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.iki"));
    writeRows(path, threePeople());
    const QByteArray before = Fs::readBytes(path);
    auto u = quickUser();
    // Fills the board state rows that Ikifile_Write then writes out.
    QCOMPARE(Ikifile_Read(u->ctx(), path), 3);
    // row() counts from 1: row(3) is the third row, which is index 2 in the file.
    u->ctx().board().row(3).destination = QStringLiteral("休暇");
    // Writes the state's rows through table entry 2 and returns 0 on success; that entry's row
    // count then becomes 3.
    QCOMPARE(Ikifile_Write(u->ctx(), 2, path), 0);
    QCOMPARE(rowsOf(path)[2].destination, QStringLiteral("休暇"));
    QCOMPARE(Fs::readBytes(path + QStringLiteral(".bak")), before);
    QCOMPARE(u->ctx().board().entries[2].rowCount, 3);
    // A folder that is gone: the open-error report, nothing else.
    QCOMPARE(Ikifile_Write(u->ctx(), 2, dir.filePath(QStringLiteral("gone/q.iki"))), ENOENT);
    QCOMPARE(u->box().texts(),
             QStringList {QStringLiteral("(Ikifile_Write)") + dir.filePath(QStringLiteral("gone/q.iki"))
                          + QStringLiteral(" open error! err code = 2")});
}

// Another copy holds the board's claim all through the wait: the box says
// that it is in use and by which machine, not only an error number; the
// claim and the board are left as they are.
void TestBoardAccess::claimHeldByAnotherCopyIsSaidSo()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.iki"));
    writeRows(path, threePeople());
    const QByteArray before = Fs::readBytes(path);
    const QString lock = SharedClaim::lockPathFor(path);
    // A claim held by another copy: a directory at the claim path with a holder record naming its
    // machine.
    QVERIFY(QDir().mkdir(lock));
    QCOMPARE(Fs::writeBytes(lock + QStringLiteral("/holder"),
                            "porlune-claim 1\nhost 総務の端末 0000-boot pid:[1]\npid 4242\nstart 1\n"
                            "time 2026-12-11T09:00:00\ntoken other\nend\n"),
             0);
    auto u = quickUser();
    // Limits the wait for the claim to 600 ms.
    u->ctx().board().waits.maxWaitMs = 600;
    // Reading still works while the claim is held.
    QCOMPARE(Ikifile_Read(u->ctx(), path), 3);
    // The write waits out the limit and returns ETIMEDOUT.
    QCOMPARE(Ikifile_Write(u->ctx(), 2, path), ETIMEDOUT);
    QCOMPARE(u->box().texts().size(), 1);
    const QString text = u->box().texts().first();
    QVERIFY2(text.startsWith(QStringLiteral("(Ikifile_Write)") + path + QStringLiteral(" open error! err code = ")),
             qPrintable(text));
    // The machine named in the holder record appears in the message.
    QVERIFY2(text.contains(QStringLiteral("他のPorlune（総務の端末）がこの掲示板を使用中です")), qPrintable(text));
    // The foreign claim is left in place, and the board is unchanged.
    QVERIFY(Fs::isDir(lock));
    QCOMPARE(Fs::readBytes(path), before);
}

void TestBoardAccess::boardList_data()
{
    QTest::addColumn<QStringList>("lines");      // %1 = a board file, %2 = a read-only one
    QTest::addColumn<QString>("shownFlags");     // setting 23
    QTest::addColumn<int>("lastGroup");          // setting 62
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("numbers");     // board table numbers, in order

    // Twenty 2s: every board number from 1 to 20 is shown.
    const QString all = QStringLiteral("22222222222222222222");
    // Setting 62 = 2 selects item 2 when the list has three items.
    QTest::newRow("three boards, last group kept")
        << QStringList {"1,\"総務部\",\"%1\"", "2,\"営業部\",\"%1\"", "3,\"開発部\",\"%1\""} << all << 2
        << QStringList {"総務部", "営業部", "開発部"} << 2 << QList<int> {1, 2, 3};
    // A last group of 5 lies beyond a one-item list, so item 0 is selected.
    QTest::newRow("last group beyond the list: item 0")
        << QStringList {"1,\"総務部\",\"%1\""} << all << 5 << QStringList {"総務部"} << 0 << QList<int> {1};
    // Numbers 0 and 21 take table entries in file order, but only number 20 appears in the list.
    QTest::newRow("numbers 0 and 21 loaded, not listed")
        << QStringList {"0,\"零\",\"%1\"", "21,\"二十一\",\"%1\"", "20,\"二十\",\"%1\""} << all << 0
        << QStringList {"二十"} << 0 << QList<int> {0, 21, 20};
    // A read-only board gets (読み取り専用) after its name.
    QTest::newRow("read-only board")
        << QStringList {"1,\"総務部\",\"%2\"", "2,\"営業部\",\"%1\""} << all << 0
        << QStringList {"総務部(読み取り専用)", "営業部"} << 0 << QList<int> {1, 2};
    // The first flag is 1, so board 1 is hidden; board 2's flag is 2, so it is listed.
    QTest::newRow("not shown boards")
        << QStringList {"1,\"総務部\",\"%1\"", "2,\"営業部\",\"%1\""} << QStringLiteral("12111111111111111111") << 0
        << QStringList {"営業部"} << 0 << QList<int> {1, 2};
    // With nothing shown, the box still gets one empty item.
    QTest::newRow("none shown: one empty item")
        << QStringList {"1,\"総務部\",\"%1\""} << QStringLiteral("11111111111111111111") << 3 << QStringList {""} << 0
        << QList<int> {1};
    QTest::newRow("blanks trimmed, blank lines skipped")
        << QStringList {" 1 , \" 総務部 \" , \" %1 \"", "", "2,\"営業部\",\"%1\""} << all << 0
        << QStringList {"総務部", "営業部"} << 0 << QList<int> {1, 2};
    // 22 lines, of which only the first 20 are loaded into the table.
    QStringList many;
    for (int k = 1; k <= 22; ++k)
        many.append(QStringLiteral("%1,\"g%1\",\"").arg(k) + QStringLiteral("%1\""));
    QList<int> twenty;
    QStringList twentyItems;
    for (int k = 1; k <= 20; ++k) {
        twenty.append(k);
        twentyItems.append(QStringLiteral("g%1").arg(k));
    }
    QTest::newRow("more than 20 lines: the first 20") << many << all << 0 << twentyItems << 0 << twenty;
    // With no list file the box gets one empty item and every table entry stays default.
    QTest::newRow("no board list") << QStringList() << all << 0 << QStringList {""} << 0 << QList<int>();
}

void TestBoardAccess::boardList()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, shownFlags);
    QFETCH(int, lastGroup);
    QFETCH(QStringList, items);
    QFETCH(int, selected);
    QFETCH(QList<int>, numbers);
    QTemporaryDir dir;
    const QString board = dir.filePath(QStringLiteral("a.iki"));
    const QString readOnly = dir.filePath(QStringLiteral("ro.iki"));
    writeRows(board, threePeople());
    writeRows(readOnly, {person(QStringLiteral("x"))});
    QCOMPARE(Fs::setReadOnly(readOnly, true), 0);
    const QString list = dir.filePath(QStringLiteral("ban.txt"));
    // When there are no lines, no list file is written at all.
    if (!lines.isEmpty()) {
        QString text;
        for (const QString& l : lines)
            text += QString(l).replace(QStringLiteral("%1"), board).replace(QStringLiteral("%2"), readOnly) + QStringLiteral("\r\n");
        // The list is written in Sjis with CR LF line ends.
        writeRaw(list, Sjis::encode(text));
    }
    auto u = quickUser();
    Settings& s = u->ctx().settings();
    s.setText(SettingNo::BoardList, list);
    s.setText(SettingNo::BoardShown, shownFlags);
    // Every board is marked logged in, yet entries numbered outside 1 to 20 must come out not
    // logged in.
    s.setText(SettingNo::BoardLoggedIn, QStringLiteral("22222222222222222222"));
    s.setInt(62, lastGroup);
    // A leftover value in the last entry; Banfile_Read has to reset every entry the list does not
    // fill.
    u->ctx().board().entries[19].groupName = QStringLiteral("stale entry");

    const GroupBoxItems box = Banfile_Read(u->ctx());
    QCOMPARE(box.items, items);
    QCOMPARE(box.selected, selected);
    const auto& entries = u->ctx().board().entries;
    for (int i = 0; i < BoardState::BoardCount; ++i) {
        const BoardEntry& e = entries[std::size_t(i)];
        if (i >= numbers.size()) {
            QCOMPARE(e, BoardEntry {});
            continue;
        }
        QCOMPARE(e.number, numbers[i]);
        const bool listed = e.number >= 1 && e.number <= 20;
        // The flag is read at index number − 1. For example, with flags 12111…, board 1 reads 1
        // and is not shown, while board 2 reads 2 and is shown.
        QCOMPARE(e.shown, listed && shownFlags[e.number - 1] == u'2');
        QCOMPARE(e.loggedIn, listed);
        QVERIFY(!e.groupName.startsWith(u' ') && !e.path.endsWith(u' '));
        QCOMPARE(e.readOnly, e.path == readOnly);
        // Banfile_Read reads each board: the read-only board has 1 row and the other has 3.
        QCOMPARE(e.rowCount, e.path == readOnly ? 1 : 3);
    }
    QVERIFY(u->box().shown().isEmpty());
}
