/*
 * Tests which paths of a board list a running copy uses and what a rewrite leaves on disk. Office
 * builds a temporary share holding the list and one board, next to a home folder holding a 0600
 * private file that also reads as a board. useList points a test user's settings at that list, and
 * runCopy drives the list read, the login, the heartbeat, one update cycle per listed board and a
 * read. pathsJudged asks BoardPathPolicy for verdicts directly. The other tests check the boxes
 * shown, each entry's use, file bytes, permission bits and the names left beside each board.
 */
#include "tst_BoardPaths.h"

#include "BoardFixture.h"
#include "board/BoardAccess.h"
#include "board/BoardPathPolicy.h"
#include "board/BoardPresence.h"
#include "core/AppContext.h"
#include "core/BoardState.h"
#include "editors/BoardEditSave.h"
#include "platform/SharedClaim.h"
#include "platform/TextCodec.h"
#include "support/RecordingMessageBox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace BoardFixture;

namespace {

// The user's own name, written to the settings and matched by runCopy's edit; in meAndColleague it
// is the second row, so tests read back rows[1].
const QString kMe = QStringLiteral("山田太郎");

// The umask in effect before initTestCase replaced it, put back by cleanupTestCase.
mode_t g_oldMask = 0;

// Gives the permission bits including setuid, setgid and sticky, or -1 when stat fails, as it does
// for a missing file; stat follows a symbolic link to its target.
int modeOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Lists hidden and system names too, sorted by name, so it can be compared with a fixed list such
// as notes.iki, notes.iki.alive, notes.iki.bak.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Row order matters: the colleague comes first and the user second, and the tests index on that.
QList<BoardRow> meAndColleague()
{
    return {person(QStringLiteral("佐藤花子"), QStringLiteral("会議室"), QStringLiteral("1")), person(kMe)};
}

// A shared folder with the board list and one board in it, and beside it a
// private folder of the user's own with a file that reads as a board.
struct Office {
    QTemporaryDir root;
    QString share, home, list, inFolder, privateFile;
    QByteArray privateBytes;

    Office()
    {
        // share and home are siblings under root, so a board path from the share reaches home only
        // as an absolute path or through "..".
        share = root.filePath(QStringLiteral("share"));
        home = root.filePath(QStringLiteral("home"));
        QDir().mkpath(share);
        QDir().mkpath(home);
        list = Paths::join(share, QStringLiteral("ban.txt"));
        inFolder = Paths::join(share, QStringLiteral("soumu.iki"));
        privateFile = Paths::join(home, QStringLiteral("private.iki"));
        writeRows(inFolder, meAndColleague());
        // The private file's bytes are kept so a test can show they were never rewritten; its mode
        // is then set to 0600.
        privateBytes = BoardFile::format(meAndColleague());
        writeRaw(privateFile, privateBytes);
        ::chmod(QFile::encodeName(privateFile).constData(), 0600);
    }

    // Writes the list in Shift-JIS with CR LF: entry 1 is the board in the share, entry 2 is
    // secondPath, which the tests vary and then read from entries[1].
    void writeList(const QString& secondPath) const
    {
        const QString text = QStringLiteral("1,\"総務部\",\"%1\"\r\n2,\"個人\",\"%2\"\r\n").arg(inFolder, secondPath);
        writeRaw(list, Sjis::encode(text));
    }
};

// UserName is set to kMe, the same name runCopy's edit matches rows by.
void useList(TestUser& u, const QString& list)
{
    Settings& s = u.ctx().settings();
    s.setText(SettingNo::BoardList, list);
    s.setText(SettingNo::BoardShown, QStringLiteral("22111111111111111111"));
    s.setText(SettingNo::BoardLoggedIn, QStringLiteral("22111111111111111111"));
    s.setText(SettingNo::UserName, kMe);
    s.setText(SettingNo::Extension, QStringLiteral("101"));
    s.setText(SettingNo::MailAddress, QStringLiteral("yamada@example.jp"));
    s.setInt(41, 60); // a refresh, so heartbeats are written
}

// What a running copy does to the boards of its list: the table, a login, a
// heartbeat, a change of its own row, a read for the grid.
void runCopy(TestUser& u)
{
    // Fills the board state's entries and sets each one's use; the second run in
    // privateFileOutsideTheListsFolder checks use after this call alone.
    Banfile_Read(u.ctx());
    Ikifile_Login(u.ctx());
    BoardPresence presence(u.ctx());
    presence.beat();
    const BoardState& st = u.ctx().board();
    for (int i = 0; i < BoardState::BoardCount; ++i) {
        const BoardEntry e = st.entries[std::size_t(i)];
        // Only empty slots are skipped; an entry that is not usable still goes through the cycle
        // and the read, which must then leave its file alone.
        if (e.number == 0)
            continue;
        // Marks every row of kMe as 外出, which the accepted-file case reads back from
        // rows[1].destination.
        runUpdateCycle(u.ctx(), i, e.path, [](QList<BoardRow>& rows) {
            forEachOwnRow(rows, kMe, [](BoardRow& r) { r.destination = QStringLiteral("外出"); });
        });
        Ikifile_Read(u.ctx(), e.path);
    }
}

} // namespace

// With umask 022 a new file would get 0644 from 0666, so the 0600 and 0640 checks prove that a
// rewrite copies the old bits and does not take them from creation defaults.
void TestBoardPaths::initTestCase()
{
    // The bits a rewrite keeps must not come from the umask by chance.
    g_oldMask = ::umask(022);
}

void TestBoardPaths::cleanupTestCase()
{
    ::umask(g_oldMask);
}

void TestBoardPaths::pathsJudged_data()
{
    // fill replaces %S with the share and %O with the home folder before the path is judged.
    QTest::addColumn<QString>("board"); // %S: the list's folder, %O: a folder beside it
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<int>("verdict");

    using V = BoardPathPolicy::Verdict;
    const QStringList none;
    QTest::newRow("in the list's folder") << "%S/soumu.iki" << none << int(V::InListFolder);
    QTest::newRow("in a folder below it") << "%S/sub/eigyo.iki" << none << int(V::InListFolder);
    QTest::newRow("backslashes, in the folder") << "%S\\sub\\eigyo.iki" << none << int(V::InListFolder);
    // An empty component and "." normalise away, so this path stays in the folder.
    QTest::newRow("doubled separators and dots") << "%S//./soumu.iki" << none << int(V::InListFolder);
    QTest::newRow("elsewhere, absolute") << "%O/private.iki" << none << int(V::NotAccepted);
    QTest::newRow("elsewhere, accepted") << "%O/private.iki" << QStringList {"%O/private.iki"} << int(V::Accepted);
    QTest::newRow("accepted in another spelling") << "%O\\private.iki" << QStringList {"%O/private.iki"}
                                                  << int(V::Accepted);
    QTest::newRow("another file of an accepted folder") << "%O/other.iki" << QStringList {"%O/private.iki"}
                                                        << int(V::NotAccepted);
    // Any ".." component is refused, even when the path lands back inside the folder, as the next
    // row shows.
    QTest::newRow("climbing out with ..") << "%S/../home/private.iki" << none << int(V::Refused);
    QTest::newRow("climbing and back in") << "%S/sub/../soumu.iki" << none << int(V::Refused);
    QTest::newRow("climbing with backslashes") << "%S\\..\\home\\private.iki" << none << int(V::Refused);
    // This path does not exist on Linux; it is refused for its ".." component alone.
    QTest::newRow("Windows drive, climbing") << "S:\\share\\..\\home\\private.iki" << none << int(V::Refused);
    // The writer does not remember a climbing path, so the accept has no effect and the verdict
    // stays Refused.
    QTest::newRow(".. even when accepted") << "%S/../home/private.iki" << QStringList {"%S/../home/private.iki"}
                                           << int(V::Refused);
    // "..soumu.iki" is a file name, not a ".." component.
    QTest::newRow("a name with dots is no climb") << "%S/..soumu.iki" << none << int(V::InListFolder);
    // link.iki sits in the share but points into home; it is judged like the file it points to.
    QTest::newRow("a link in the folder to a file elsewhere") << "%S/link.iki" << none << int(V::NotAccepted);
    QTest::newRow("empty path") << "" << none << int(V::Refused);
}

void TestBoardPaths::pathsJudged()
{
    QFETCH(QString, board);
    QFETCH(QStringList, accepted);
    QFETCH(int, verdict);
    QTemporaryDir root;
    const QString share = root.filePath(QStringLiteral("share")), other = root.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(Paths::join(share, QStringLiteral("sub"))) && QDir().mkpath(other));
    writeRows(Paths::join(other, QStringLiteral("private.iki")), {person(kMe)});
    // On Unix QFile::link makes a symbolic link, named link.iki.
    QVERIFY(QFile::link(Paths::join(other, QStringLiteral("private.iki")), Paths::join(share, QStringLiteral("link.iki"))));
    const auto fill = [&](QString p) { return p.replace(QStringLiteral("%S"), share).replace(QStringLiteral("%O"), other); };

    // The writer lives only inside the braces, and a separate policy built on the same files does
    // the judging, so an accept counts only if it was stored in acceptedFile.
    const QString acceptedFile = root.filePath(QStringLiteral("boardpaths.txt"));
    {
        BoardPathPolicy writer(Paths::join(share, QStringLiteral("ban.txt")), acceptedFile);
        for (const QString& a : std::as_const(accepted))
            writer.accept(fill(a)); // one that climbs is not remembered
    }
    const BoardPathPolicy policy(Paths::join(share, QStringLiteral("ban.txt")), acceptedFile);
    QCOMPARE(int(policy.judge(fill(board))), verdict);
}

void TestBoardPaths::privateFileOutsideTheListsFolder_data()
{
    QTest::addColumn<QString>("entry");   // %S: the list's folder, %H: the private folder
    QTest::addColumn<bool>("asked");      // a box names the path
    QTest::addColumn<int>("answer");      // the box's answer (MsgResult)
    QTest::addColumn<bool>("used");

    const int yes = int(MsgResult::Yes), no = int(MsgResult::No);
    QTest::newRow("absolute, refused in the box") << "%H/private.iki" << true << no << false;
    QTest::newRow("absolute, accepted in the box") << "%H/private.iki" << true << yes << true;
    // A climbing path is refused before any box is shown, so the queued Yes is never taken.
    QTest::newRow("through .., never asked") << "%S/../home/private.iki" << false << yes << false;
    QTest::newRow("through ..\\, never asked") << "%S\\..\\home\\private.iki" << false << yes << false;
}

void TestBoardPaths::privateFileOutsideTheListsFolder()
{
    QFETCH(QString, entry);
    QFETCH(bool, asked);
    QFETCH(int, answer);
    QFETCH(bool, used);
    Office o;
    const QString path = QString(entry).replace(QStringLiteral("%S"), o.share).replace(QStringLiteral("%H"), o.home);
    o.writeList(path);
    auto u = quickUser();
    useList(*u, o.list);
    // Exactly one answer is queued, for the single box this run may show.
    u->box().queueAnswer(MsgResult(answer));
    runCopy(*u);

    const BoardState& st = u->ctx().board();
    QCOMPARE(st.entries[1].use == BoardPathUse::Usable, used);
    // Three outcomes: Usable when accepted, NotAccepted when the box was answered No, Refused when
    // the path climbs.
    QCOMPARE(st.entries[1].use, used ? BoardPathUse::Usable
                                     : asked ? BoardPathUse::NotAccepted : BoardPathUse::Refused);
    const QList<MsgBoxRequest> boxes = u->box().shown();
    QCOMPARE(boxes.size(), asked ? 1 : 0);
    if (asked) {
        QVERIFY2(boxes[0].text.contains(QDir::cleanPath(path)), qPrintable(boxes[0].text));
        QCOMPARE(boxes[0].buttons, MsgButtons::YesNo);
        QCOMPARE(boxes[0].defaultButton, 1); // いいえ
    }
    // The board in the list's folder is used all the same.
    QCOMPARE(rowsOf(o.inFolder)[1].login, QStringLiteral("1"));
    // The heartbeat leaves a folder named after the board with .alive appended.
    QVERIFY(Fs::isDir(o.inFolder + QStringLiteral(".alive")));

    // Whether or not the file was used, its mode stays 0600.
    QCOMPARE(modeOf(o.privateFile), 0600);
    if (!used) {
        // Not read, not written, nothing made beside it.
        QCOMPARE(Fs::readBytes(o.privateFile), o.privateBytes);
        QCOMPARE(entriesOf(o.home), QStringList {QStringLiteral("private.iki")});
        // A read of a path the copy does not use yields 0 rows.
        QCOMPARE(Ikifile_Read(u->ctx(), path), 0);
        // No accepted-paths file is written in the user's folder when nothing was accepted.
        QVERIFY(!Fs::exists(Paths::join(u->folder(), BoardPathPolicy::fileName())));
        return;
    }
    // Accepted: a board like any other, and still the user's private file.
    const QList<BoardRow> rows = rowsOf(o.privateFile);
    QCOMPARE(rows[1].login, QStringLiteral("1"));
    QCOMPARE(rows[1].destination, QStringLiteral("外出"));
    // The backup made on rewrite takes the board's 0600, and no .lck claim is left after the
    // cycle.
    QCOMPARE(modeOf(o.privateFile + QStringLiteral(".bak")), 0600);
    QVERIFY(!Fs::exists(o.privateFile + QStringLiteral(".lck")));

    // Remembered: the next start uses it without asking.
    auto again = quickUser();
    useList(*again, o.list);
    // Only the accepted-paths file is copied into a fresh user, so using the path without a box
    // must come from that file.
    QVERIFY(QFile::copy(Paths::join(u->folder(), BoardPathPolicy::fileName()),
                        Paths::join(again->folder(), BoardPathPolicy::fileName())));
    Banfile_Read(again->ctx());
    QCOMPARE(again->ctx().board().entries[1].use, BoardPathUse::Usable);
    QVERIFY(again->box().shown().isEmpty());
    // Logout sets the user's row back to login "0"; the board and its backup keep 0600.
    Ikifile_Logout(again->ctx(), false);
    QCOMPARE(rowsOf(o.privateFile)[1].login, QStringLiteral("0"));
    QCOMPARE(modeOf(o.privateFile), 0600);
    QCOMPARE(modeOf(o.privateFile + QStringLiteral(".bak")), 0600);
}

void TestBoardPaths::rewriteKeepsPermissionBits_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("how"); // login (the update cycle), Ikifile_Write, the board editor's save

    // Four modes times three ways of writing gives twelve rows, named like "login, 0640".
    for (const int mode : {0640, 0600, 0664, 0644}) {
        // For 0640 this gives "0" + "640", the name's octal part.
        const QByteArray octal = "0" + QByteArray::number(mode, 8);
        for (const char* how : {"login", "Ikifile_Write", "editor"})
            QTest::newRow(QByteArray(how + (", " + octal)).constData()) << mode << QString::fromLatin1(how);
    }
}

void TestBoardPaths::rewriteKeepsPermissionBits()
{
    QFETCH(int, mode);
    QFETCH(QString, how);
    Office o;
    o.writeList(Paths::join(o.share, QStringLiteral("eigyo.iki")));
    QVERIFY(::chmod(QFile::encodeName(o.inFolder).constData(), mode_t(mode)) == 0);
    // An older backup of other bits is no model: the backup takes the board's.
    writeRows(o.inFolder + QStringLiteral(".bak"), {person(kMe)});
    QVERIFY(::chmod(QFile::encodeName(o.inFolder + QStringLiteral(".bak")).constData(), 0666) == 0);
    auto u = quickUser();
    useList(*u, o.list);
    Banfile_Read(u->ctx());
    const QByteArray before = Fs::readBytes(o.inFolder);
    if (how == QLatin1String("Ikifile_Write")) {
        // Reads 2 rows, changes the user's row in place and writes it back through slot 0.
        QCOMPARE(Ikifile_Read(u->ctx(), o.inFolder), 2);
        u->ctx().board().rows[1].destination = QStringLiteral("外出");
        QCOMPARE(Ikifile_Write(u->ctx(), 0, o.inFolder), 0);
    } else if (how == QLatin1String("editor")) {
        QList<BoardRow> edited = meAndColleague();
        edited.append(person(QStringLiteral("新人")));
        // The name list has one entry per edited row, with an empty string against the added row.
        QCOMPARE(saveEditedBoard(u->ctx(), o.inFolder, edited, {QStringLiteral("佐藤花子"), kMe, QString()}),
                 CycleResult::Written);
        QCOMPARE(rowsOf(o.inFolder).size(), 3);
    } else {
        QCOMPARE(Ikifile_Login(u->ctx()), 1);
    }
    // Each way of writing must change the board, keep the exact old bytes in .bak, give both files
    // the chosen mode and show no box.
    QVERIFY(Fs::readBytes(o.inFolder) != before);
    QCOMPARE(Fs::readBytes(o.inFolder + QStringLiteral(".bak")), before);
    QCOMPARE(modeOf(o.inFolder), mode);
    QCOMPARE(modeOf(o.inFolder + QStringLiteral(".bak")), mode);
    QVERIFY(u->box().shown().isEmpty());
}

void TestBoardPaths::fileThatIsNoBoardNotRewritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("looksLikeABoard");

    QTest::newRow("a shell script") << QByteArray("#!/bin/sh\nexport PATH=$HOME/bin:$PATH\n") << false;
    QTest::newRow("settings with sections") << QByteArray("[General]\r\nkey=value\r\n") << false;
    // Three quoted fields, not the seven of a board line.
    QTest::newRow("three columns") << QByteArray("\"a\",\"b\",\"c\"\r\n") << false;
    // A NUL byte inside an otherwise seven-field line.
    QTest::newRow("a NUL byte") << QByteArray("\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g") + QByteArray(1, '\0')
            + QByteArray("\"\r\n")
                                << false;
    // A valid board line followed by a line that is none rejects the whole file.
    QTest::newRow("a board, then a line that is none")
        << BoardFile::format({person(kMe)}) + "ssh-ed25519 AAAAC3Nza key\n" << false;
    QTest::newRow("a board, for comparison") << BoardFile::format({person(kMe)}) << true;
}

void TestBoardPaths::fileThatIsNoBoardNotRewritten()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, looksLikeABoard);
    // readsAsBoard is checked directly first, then the same bytes go through a whole running copy.
    QCOMPARE(BoardFile::readsAsBoard(content), looksLikeABoard);
    Office o;
    const QString path = Paths::join(o.share, QStringLiteral("notes.iki"));
    writeRaw(path, content);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    o.writeList(path);
    auto u = quickUser();
    useList(*u, o.list);
    runCopy(*u);

    QCOMPARE(modeOf(path), 0640);
    const QStringList beside = entriesOf(o.share).filter(QStringLiteral("notes.iki"));
    if (looksLikeABoard) {
        QCOMPARE(rowsOf(path)[0].login, QStringLiteral("1"));
        // A real board gets rewritten and gains its .alive folder and .bak backup.
        QCOMPARE(beside, QStringList({"notes.iki", "notes.iki.alive", "notes.iki.bak"}));
        return;
    }
    // Otherwise the bytes stay as written and nothing is made beside the file.
    QCOMPARE(Fs::readBytes(path), content);
    QCOMPARE(beside, QStringList {QStringLiteral("notes.iki")});
    // Said as a damaged board is: the file is not what a board is.
    QVERIFY(!u->box().shown().isEmpty());
    QCOMPARE(u->box().shown().last().text, QStringLiteral("共有掲示板ファイルに異常があります"));
    // A direct cycle with an edit that changes nothing still stops at Damaged.
    QCOMPARE(runUpdateCycle(u->ctx(), 1, path, [](QList<BoardRow>&) {}), CycleResult::Damaged);
    // Nor does the board editor's save (through the same cycle) write over it.
    QCOMPARE(saveEditedBoard(u->ctx(), path, {person(kMe)}, {kMe}), CycleResult::Damaged);
    QCOMPARE(Fs::readBytes(path), content);
    // After both refusals the folder still holds only notes.iki of that name.
    QCOMPARE(entriesOf(o.share).filter(QStringLiteral("notes.iki")), QStringList {QStringLiteral("notes.iki")});
}
