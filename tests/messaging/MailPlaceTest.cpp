/*
 * Tests the mail place shared by several users and each user's program folder. Mailbox::fetch
 * moves a user's drop files (name plus a three-digit number) into the program folder as inbox
 * files under the lowest free number, and MailDrop places files there under the first free drop
 * number, passing over claims and taking back failed copies. The Place fixture gives each test a
 * fresh temporary root holding a program folder with "TMP" and a mail place. Two helpers imitate a
 * Windows share: the immutable flag holds a file in place, and SharedFile::setMoveCallsForTests
 * swaps the rename and link calls until a scope guard puts them back. The last tests cover the
 * name helpers and Path_Split.
 */
#include "MailPlaceTest.h"

#include "messaging/MailDrop.h"
#include "messaging/MailNames.h"
#include "messaging/Mailbox.h"
#include "messaging/PathSplit.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/SharedFile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A user's program folder (with "TMP") and a mail place beside it.
struct Place
{
    // Declared first on purpose: members are initialised in declaration order, so program and mail
    // can already use root.path().
    QTemporaryDir root;
    QString program = Paths::join(root.path(), QStringLiteral("prog"));
    QString mail = Paths::join(root.path(), QStringLiteral("mail"));
    // With no mail place given, a "mail" folder is made under root; a given folder (one on
    // /dev/shm, say) is used as it is and nothing is created there.
    explicit Place(const QString& mailPlace = QString())
    {
        Fs::makeDir(program);
        Fs::makeDir(Paths::join(program, QStringLiteral("TMP")));
        if (mailPlace.isEmpty())
            Fs::makeDir(mail);
        else
            mail = mailPlace;
    }
    QString inProgram(const QString& name) const { return Paths::join(program, name); }
    QString inTmp(const QString& name) const
    {
        return Paths::join(Paths::join(program, QStringLiteral("TMP")), name);
    }
    QString inMail(const QString& name) const { return Paths::join(mail, name); }
    // Every call builds a new Mailbox, so no state carries over between two fetches of one test;
    // only the folders do.
    Mailbox box(const QString& own = QStringLiteral("Taro")) const
    {
        return Mailbox(mail, program, own);
    }
};

// QCOMPARE only returns from this helper, so a failed write is recorded but the calling test
// carries on.
void put(const QString& path, const QByteArray& bytes = "x")
{
    QCOMPARE(Fs::writeBytes(path, bytes), 0);
}

// Files only, as a fetch sees them.
QStringList names(const QString& folder)
{
    return Fs::list(folder, QStringLiteral("*"));
}

// Everything in folder, claims and temporary files included.
QStringList everything(const QString& folder)
{
    // Hidden and system entries are included so that claims and temporary files also show, and the
    // list is sorted so it compares the same on every run.
    QStringList all = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    all.sort();
    return all;
}

// The immutable flag makes a file that neither moves nor goes away, even for
// root: the nearest thing here to a drop file held open on a Windows share.
bool setImmutable(const QString& path, bool on)
{
    // A read-only descriptor is enough for the flag ioctls; a missing file, an unsupported file
    // system or a user without the right makes this return false, which the tests turn into a
    // skip.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    // The flags are read first and only the immutable bit is changed, so any other attribute bits
    // of the file stay as they were.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Clears the flag when the test ends, even on a failed check or a skip, so QTemporaryDir can
// remove the file afterwards.
struct ImmutableGuard
{
    QString path;
    ~ImmutableGuard() { setImmutable(path, false); }
};

// Sets both access and modification time to the whole second of when; the result is 0, or -1 with
// errno set.
int setMtime(const QString& path, const QDateTime& when)
{
    const struct timespec t[2] = { { when.toSecsSinceEpoch(), 0 }, { when.toSecsSinceEpoch(), 0 } };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, 0);
}

} // namespace

// Drop numbers 001, 002 and 010 become inbox numbers 1, 2 and 3: they are taken in ascending order
// and the gap before 010 is not kept.
void MailPlaceTest::fetchNumbersInboxInOrder()
{
    Place p;
    put(p.inMail("Taro.001"), "one");
    put(p.inMail("Taro.002"), "two");
    put(p.inMail("Taro.010"), "ten");
    const Mailbox::FetchResult r = p.box().fetch();
    QCOMPARE(r.moved,
        (QStringList { p.inProgram("Taro.1"), p.inProgram("Taro.2"), p.inProgram("Taro.3") }));
    QVERIFY(r.left.isEmpty());
    QCOMPARE(names(p.mail), QStringList());
    QCOMPARE(Fs::readBytes(p.inProgram("Taro.1")), QByteArray("one"));
    QCOMPARE(Fs::readBytes(p.inProgram("Taro.2")), QByteArray("two"));
    QCOMPARE(Fs::readBytes(p.inProgram("Taro.3")), QByteArray("ten"));
}

// Number 1 is held by the "TMP" file and 3 by a waiting inbox file, so the lowest free number is
// 2; the first drop gets 2, and the second skips 3 and gets 4. Both older files keep their
// contents.
void MailPlaceTest::fetchSkipsNumbersUsedInTmp()
{
    Place p;
    put(p.inTmp("TMPTaro.1"), "open window");
    put(p.inProgram("Taro.3"), "waiting");
    put(p.inMail("Taro.001"), "a");
    put(p.inMail("Taro.002"), "b");
    QCOMPARE(p.box().nextInboxNumber(), 2);
    const Mailbox::FetchResult r = p.box().fetch();
    QCOMPARE(r.moved, (QStringList { p.inProgram("Taro.2"), p.inProgram("Taro.4") }));
    QCOMPARE(Fs::readBytes(p.inTmp("TMPTaro.1")), QByteArray("open window"));
    QCOMPARE(Fs::readBytes(p.inProgram("Taro.3")), QByteArray("waiting"));
}

// Only a file named exactly "Taro." plus three digits is taken; longer or prefixed names, a bare
// "Taro" and a temporary file stay, and the folder named like a drop is left where it is.
void MailPlaceTest::fetchTakesOnlyOwnFiles()
{
    Place p;
    for (const char* n :
        { "Taro.001", "Hanako.001", "Taro2.001", "XTaro.001", "Taro", "~plw1_2_x.tmp" })
        put(p.inMail(QString::fromLatin1(n)));
    QCOMPARE(Fs::makeDir(p.inMail("Taro.002")), 0); // a folder is no message
    const Mailbox::FetchResult r = p.box().fetch();
    QCOMPARE(r.moved, QStringList { p.inProgram("Taro.1") });
    QVERIFY(r.left.isEmpty());
    QCOMPARE(names(p.mail),
        (QStringList { "Hanako.001", "Taro", "Taro2.001", "XTaro.001", "~plw1_2_x.tmp" }));
    QVERIFY(Fs::isDir(p.inMail("Taro.002")));
}

// Own names that are empty, contain wildcards or climb out of the folder must match nothing.
void MailPlaceTest::fetchRefusesDangerousOwnNames_data()
{
    QTest::addColumn<QString>("own");
    QTest::newRow("empty") << "";
    QTest::newRow("wildcard star") << "*";
    QTest::newRow("wildcard question mark") << "Tar?";
    QTest::newRow("path") << "../Taro";
}

void MailPlaceTest::fetchRefusesDangerousOwnNames()
{
    QFETCH(QString, own);
    Place p;
    put(p.inMail("Taro.001"));
    // ".001" is what a drop name built from an empty own name would look like, so it checks that
    // the empty name matches no file either.
    put(p.inMail(".001"));
    const Mailbox::FetchResult r = p.box(own).fetch();
    QVERIFY(r.moved.isEmpty());
    QCOMPARE(names(p.mail).size(), 2);
    QCOMPARE(names(p.program), QStringList());
}

void MailPlaceTest::fetchNothingWhenMailPlaceIsProgramFolder()
{
    Place p;
    put(p.inProgram("Taro.1"), "inbox");
    // The same folder under another spelling ("/." appended): the fetch must not treat the program
    // folder as a mail place, so Taro.1 keeps its contents and no Taro.2 appears.
    const Mailbox box(p.program + QStringLiteral("/."), p.program, QStringLiteral("Taro"));
    QVERIFY(box.fetch().moved.isEmpty());
    QCOMPARE(Fs::readBytes(p.inProgram("Taro.1")), QByteArray("inbox"));
    QVERIFY(!Fs::exists(p.inProgram("Taro.2")));
}

// Taro.002 cannot move, so on the first poll 001 becomes Taro.1 and 003 becomes Taro.2 while 002
// is reported in left. Once the file is released the next poll gives it Taro.3, which is why
// Taro.3 holds "2": inbox numbers follow the order of moving, not the drop numbers.
void MailPlaceTest::immovableFileStaysForNextPoll()
{
    Place p;
    put(p.inMail("Taro.001"), "1");
    put(p.inMail("Taro.002"), "2");
    put(p.inMail("Taro.003"), "3");
    ImmutableGuard guard { p.inMail("Taro.002") };
    if (!setImmutable(guard.path, true))
        QSKIP("this file system or user cannot make a file immutable");

    const Mailbox::FetchResult first = p.box().fetch();
    QCOMPARE(first.moved, (QStringList { p.inProgram("Taro.1"), p.inProgram("Taro.2") }));
    QCOMPARE(first.left, QStringList { p.inMail("Taro.002") });
    QCOMPARE(Fs::readBytes(p.inProgram("Taro.2")), QByteArray("3"));
    QCOMPARE(names(p.mail), QStringList { "Taro.002" });

    QVERIFY(setImmutable(guard.path, false));
    const Mailbox::FetchResult next = p.box().fetch();
    QCOMPARE(next.moved, QStringList { p.inProgram("Taro.3") });
    QCOMPARE(Fs::readBytes(p.inProgram("Taro.3")), QByteArray("2"));
    QCOMPARE(names(p.mail), QStringList());
}

namespace {

// A mail place on another file system than the program folder, as a share is.
std::unique_ptr<QTemporaryDir> otherFileSystemFolder(const QString& than)
{
    // Equal device numbers mean /dev/shm is on the same file system as the given folder, so there
    // would be no cross-file-system case and the caller skips.
    struct stat a, b;
    if (::stat("/dev/shm", &a) != 0 || ::stat(QFile::encodeName(than).constData(), &b) != 0
        || a.st_dev == b.st_dev)
        return nullptr;
    // QTemporaryDir replaces the trailing XXXXXX with a unique part; a folder that cannot be made
    // gives nullptr and a skip.
    auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/porlune-mail-XXXXXX"));
    return dir->isValid() ? std::move(dir) : nullptr;
}

} // namespace

void MailPlaceTest::fetchAcrossFileSystems()
{
    // The probe lies in the default temporary location, as Place's own root will, so it shows
    // whether the program folder and /dev/shm are on different file systems.
    QTemporaryDir probe;
    const auto shm = otherFileSystemFolder(probe.path());
    if (!shm)
        QSKIP("no second file system (/dev/shm) to fetch across");
    Place p(shm->path());
    // A rename cannot cross file systems, so these files arrive by copy; the 300000-byte one
    // checks that a large file arrives whole.
    const QByteArray big(300000, 'q');
    put(p.inMail("Taro.001"), big);
    put(p.inMail("Taro.002"), "small");
    const Mailbox::FetchResult r = p.box().fetch();
    QCOMPARE(r.moved.size(), 2);
    QCOMPARE(Fs::readBytes(p.inProgram("Taro.1")), big);
    QCOMPARE(Fs::readBytes(p.inProgram("Taro.2")), QByteArray("small"));
    QCOMPARE(names(p.mail), QStringList());
    QCOMPARE(names(p.program), (QStringList { "Taro.1", "Taro.2" }));
}

// Here the copy into the program folder succeeds but the source cannot be removed. On each of
// three polls the drop stays in left and the program folder stays empty. After release it arrives
// as Taro.1, so the refused polls used up no inbox number.
void MailPlaceTest::immovableFileAcrossFileSystemsIsNotCopiedTwice()
{
    QTemporaryDir probe;
    const auto shm = otherFileSystemFolder(probe.path());
    if (!shm)
        QSKIP("no second file system (/dev/shm) to fetch across");
    Place p(shm->path());
    put(p.inMail("Taro.001"), "held");
    ImmutableGuard guard { p.inMail("Taro.001") };
    if (!setImmutable(guard.path, true))
        QSKIP("this file system or user cannot make a file immutable");
    for (int poll = 0; poll < 3; ++poll) {
        const Mailbox::FetchResult r = p.box().fetch();
        QVERIFY(r.moved.isEmpty());
        QCOMPARE(r.left, QStringList { p.inMail("Taro.001") });
    }
    // The copy made before the source refused to go was taken back every time.
    QCOMPARE(names(p.program), QStringList());
    QVERIFY(setImmutable(guard.path, false));
    QCOMPARE(p.box().fetch().moved, QStringList { p.inProgram("Taro.1") });
    QCOMPARE(Fs::readBytes(p.inProgram("Taro.1")), QByteArray("held"));
}

void MailPlaceTest::claimedDropIsDeliveredOnce_data()
{
    // Both flags describe the state a killed recipient left behind; readAlready only matters when
    // copiedBeforeKill is true.
    QTest::addColumn<bool>("copiedBeforeKill"); // the kill came after the inbox copy
    QTest::addColumn<bool>("readAlready");      // and the message went on to "TMP"
    QTest::newRow("killed before its copy") << false << false;
    QTest::newRow("killed after its copy") << true << false;
    QTest::newRow("killed after its copy, shown since") << true << true;
}

// A recipient killed in the middle of a fetch leaves the drop under its claimed
// name; the next fetch delivers it unless its bytes are in the inbox already.
void MailPlaceTest::claimedDropIsDeliveredOnce()
{
    QFETCH(bool, copiedBeforeKill);
    QFETCH(bool, readAlready);
    Place p;
    // The claimed form shown here is "~plf", sixteen hexadecimal digits, "_" and then the drop
    // name; isClaimedDropOf confirms that it belongs to Taro.
    const QString claimed = QStringLiteral("~plf0123456789abcdef_Taro.007");
    QVERIFY(Mailbox::isClaimedDropOf(claimed, QStringLiteral("Taro")));
    put(p.inMail(claimed), "message 7");
    // Somebody else's claimed drop, and a name that only looks like one.
    put(p.inMail(QStringLiteral("~plf0123456789abcdef_Hanako.001")), "not ours");
    // Without the sixteen hexadecimal digits this name is no claim, so, like Hanako's claimed
    // drop, it must stay untouched in the mail place.
    put(p.inMail(QStringLiteral("~plfXYZ_Taro.001")), "not a claim");
    put(p.inMail("Taro.008"), "message 8");
    // This stands for a copy finished before the kill: "message 7" is already in the inbox as
    // Taro.1, or it was shown and went on to "TMP" as TMPTaro.1. The fetch must then discard the
    // claimed drop instead of delivering it a second time.
    if (copiedBeforeKill)
        put(readAlready ? p.inTmp("TMPTaro.1") : p.inProgram("Taro.1"), "message 7");

    const Mailbox::FetchResult r = p.box().fetch();
    QStringList inbox;
    for (const QString& path : r.moved)
        inbox.append(QString::fromLatin1(Fs::readBytes(path)));
    // In both copied cases only message 8 is new. In the uncopied case the claimed drop comes
    // first, then Taro.008.
    const QStringList expected = copiedBeforeKill ? QStringList {"message 8"} : QStringList {"message 7", "message 8"};
    QCOMPARE(inbox, expected);
    QCOMPARE(names(p.mail), (QStringList {"~plf0123456789abcdef_Hanako.001", "~plfXYZ_Taro.001"}));
    // Nothing half-made is left in the program folder.
    QCOMPARE(everything(p.program).filter(QStringLiteral("~pl")), QStringList());
    // A second fetch finds nothing, so the claimed drop was removed rather than left for a later
    // poll.
    QVERIFY(p.box().fetch().moved.isEmpty());
}

void MailPlaceTest::restoreTmpFiles()
{
    Place p;
    put(p.inTmp("TMPTaro.1"), "first");
    put(p.inTmp("TMPTaro.4"), "second");
    put(p.inTmp("TMPHanako.2"), "not mine");
    // Traced: while TMPTaro.1 moves, numbers 1 and 4 are still taken, so it gets 2; then TMPTaro.4
    // gets 3. Hanako's "TMP" file is not Taro's and stays.
    const QStringList moved = p.box().restoreTmpFiles();
    // The numbers the "TMP" files held are still taken while they move.
    QCOMPARE(moved, (QStringList { p.inProgram("Taro.2"), p.inProgram("Taro.3") }));
    QCOMPARE(Fs::readBytes(p.inProgram("Taro.2")), QByteArray("first"));
    QCOMPARE(Fs::readBytes(p.inProgram("Taro.3")), QByteArray("second"));
    QCOMPARE(names(Paths::join(p.program, QStringLiteral("TMP"))), QStringList { "TMPHanako.2" });
}

// Only own name, a dot and a number without a leading zero count as inbox files, so "Porlune.01",
// "Porlune.INI" and "Porlune.tmp" are left out. The list is in text order (1, 10, 2), and with 1,
// 2 and 10 taken the next number is 3, the lowest free one rather than the highest plus one.
void MailPlaceTest::inboxFilesAreNumberedOnly()
{
    Place p;
    for (const char* n :
        { "Porlune.INI", "Porlune.2", "Porlune.10", "Porlune.01", "Porlune.tmp", "Porlune.1" })
        put(p.inProgram(QString::fromLatin1(n)));
    QCOMPARE(p.box(QStringLiteral("Porlune")).inboxFiles(),
        (QStringList { "Porlune.1", "Porlune.10", "Porlune.2" }));
    QCOMPARE(p.box(QStringLiteral("Porlune")).nextInboxNumber(), 3);
}

// With 001 and 003 taken, the first drop fills the gap at 002, and the next one, finding 001 to
// 003 taken, gets 004. Older drops keep their contents.
void MailPlaceTest::dropTakesFirstFreeNumber()
{
    Place p;
    put(p.inMail("Hanako.001"), "old 1");
    put(p.inMail("Hanako.003"), "old 3");
    const MailDrop::Result r = MailDrop::drop(p.mail, QStringLiteral("Hanako"), "new");
    QVERIFY(r.ok());
    QCOMPARE(r.path, p.inMail("Hanako.002"));
    QCOMPARE(Fs::readBytes(r.path), QByteArray("new"));
    QCOMPARE(MailDrop::drop(p.mail, QStringLiteral("Hanako"), "next").path, p.inMail("Hanako.004"));
    QCOMPARE(Fs::readBytes(p.inMail("Hanako.001")), QByteArray("old 1"));
    QCOMPARE(Fs::readBytes(p.inMail("Hanako.003")), QByteArray("old 3"));
    // No claim and no temporary file stays behind.
    QCOMPARE(everything(p.mail),
        (QStringList { "Hanako.001", "Hanako.002", "Hanako.003", "Hanako.004" }));
}

// A send to several people lists the mail place once; a number somebody takes
// after that listing is still never overwritten.
void MailPlaceTest::dropWithOneListing()
{
    // "hanako.001" counts as Hanako's number 1 because names compare without case, so Hanako's
    // drops get 002 and then 003.
    Place p;
    put(p.inMail("hanako.001"), "old"); // the share compares names without case
    put(p.inMail("Taro.002"), "old");
    MailDrop::Listing listing(p.mail);
    // Taro.001 appears after the listing, which only knew Taro.002; the drop for Taro still must
    // not overwrite it and ends at 003. The six entries are the three old files and the three new
    // drops.
    put(p.inMail("Taro.001"), "dropped after the listing");
    QCOMPARE(MailDrop::drop(p.mail, QStringLiteral("Hanako"), "a", &listing).path, p.inMail("Hanako.002"));
    QCOMPARE(MailDrop::drop(p.mail, QStringLiteral("Taro"), "b", &listing).path, p.inMail("Taro.003"));
    QCOMPARE(MailDrop::drop(p.mail, QStringLiteral("Hanako"), "c", &listing).path, p.inMail("Hanako.003"));
    QCOMPARE(Fs::readBytes(p.inMail("Taro.001")), QByteArray("dropped after the listing"));
    QCOMPARE(everything(p.mail).size(), 6);
}

// A share offers neither a replace-free rename nor hard links: the drops look,
// then rename, under their claims, and ask the share what it refuses once per
// send, not once per recipient. A drop file that appears between the listing
// and the move is never replaced.
void MailPlaceTest::sendWhereMovesCannotRefuseToReplace_data()
{
    // noReplaceRename says whether the rename hook refuses to replace an existing target;
    // hardLinks says whether the link hook makes links.
    QTest::addColumn<bool>("noReplaceRename");
    QTest::addColumn<bool>("hardLinks");
    QTest::newRow("local folder") << true << true;
    QTest::newRow("links only") << false << true;
    QTest::newRow("SMB share") << false << false;
}

void MailPlaceTest::sendWhereMovesCannotRefuseToReplace()
{
    QFETCH(bool, noReplaceRename);
    QFETCH(bool, hardLinks);
    Place p;
    put(p.inMail("Hanako.001"), "old");
    int renameCalls = 0, linkCalls = 0;
    bool raced = false;
    // Another sender's drop for Taro lands after the send listed the mail place.
    const auto race = [&](const QByteArray&) {
        if (!raced) {
            raced = true;
            put(p.inMail("Taro.001"), "theirs");
        }
    };
    // Both hooks return 0 or an errno value. A folder without a replace-free rename answers
    // EINVAL, and one without links answers EPERM.
    SharedFile::setMoveCallsForTests(
        [&](const QByteArray& from, const QByteArray& to) {
            ++renameCalls;
            race(to);
            if (!noReplaceRename)
                return EINVAL;
            return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        },
        [&](const QByteArray& from, const QByteArray& to) {
            ++linkCalls;
            race(to);
            if (!hardLinks)
                return EPERM;
            return ::link(from.constData(), to.constData()) == 0 ? 0 : errno;
        });
    // The guard restores the real calls even when a check returns early; otherwise later tests
    // would run through lambdas that refer to this test's dead locals.
    const auto restore = qScopeGuard([] { SharedFile::setMoveCallsForTests({}, {}); });
    // The repeated Hanako checks that a number taken earlier in the same send is not reused, and
    // the name with a blank and CJK characters checks names beyond ASCII.
    const QStringList to { QStringLiteral("Hanako"), QStringLiteral("Taro"), QStringLiteral("Jiro"),
                           QStringLiteral("山田 太郎"), QStringLiteral("Hanako") };
    const QList<MailDrop::Result> made = MailDrop::dropEach(p.mail, to, "mine");
    QCOMPARE(made.size(), to.size());
    QStringList paths;
    for (const MailDrop::Result& r : made) {
        QVERIFY(r.ok());
        QCOMPARE(Fs::readBytes(r.path), QByteArray("mine"));
        paths << QFileInfo(r.path).fileName();
    }
    QVERIFY(raced);
    // Hanako.002 because 001 is old, Taro.002 because the racing file holds 001, and Hanako.003
    // for the repeat.
    QCOMPARE(paths, (QStringList { "Hanako.002", "Taro.002", "Jiro.001", "山田 太郎.001", "Hanako.003" }));
    QCOMPARE(Fs::readBytes(p.inMail("Taro.001")), QByteArray("theirs"));
    QCOMPARE(Fs::readBytes(p.inMail("Hanako.001")), QByteArray("old"));
    // Seven entries: the old Hanako.001, the racing Taro.001 and the five new drops.
    QCOMPARE(everything(p.mail).size(), 7); // no claim or temporary file stays
    // What the folder refuses is asked once; what it offers, at every move.
    QCOMPARE(renameCalls, noReplaceRename ? 6 : 1);
    QCOMPARE(linkCalls, noReplaceRename ? 0 : hardLinks ? 6 : 1);
}

void MailPlaceTest::dropPassesOverClaimedNumber()
{
    Place p;
    put(p.inMail("Hanako.001"));
    // Another sender is placing its file under 002 right now.
    const QString claim = p.inMail(MailDrop::claimName(QStringLiteral("Hanako"), 2));
    QCOMPARE(Fs::makeDir(claim), 0);
    const MailDrop::Result r = MailDrop::drop(p.mail, QStringLiteral("Hanako"), "mine");
    QCOMPARE(r.path, p.inMail("Hanako.003"));
    QVERIFY(Fs::isDir(claim));
    // The claim is no drop file: the recipient's fetch does not see it.
    const Mailbox::FetchResult f = Mailbox(p.mail, p.program, QStringLiteral("Hanako")).fetch();
    QCOMPARE(f.moved.size(), 2);
    QVERIFY(f.left.isEmpty());
    QCOMPARE(names(p.mail), QStringList());
    QVERIFY(Fs::isDir(claim));
    // Claim names have no dot, so they can never match a drop name of the form name.NNN.
    QVERIFY(MailDrop::isClaimName(MailDrop::claimName(QStringLiteral("山田 太郎"), 999)));
    QVERIFY(!MailDrop::claimName(QStringLiteral("山田 太郎"), 999).contains(u'.'));
}

void MailPlaceTest::dropClearsStaleClaim()
{
    Place p;
    const QString stale = p.inMail(MailDrop::claimName(QStringLiteral("Hanako"), 1));
    const QString fresh = p.inMail(MailDrop::claimName(QStringLiteral("Hanako"), 2));
    QCOMPARE(Fs::makeDir(stale), 0);
    QCOMPARE(Fs::makeDir(fresh), 0);
    // The stale claim is dated 60 seconds past the limit and the fresh one 60 seconds short of it,
    // so the test does not depend on how long it takes to run.
    QCOMPARE(
        setMtime(stale, QDateTime::currentDateTime().addSecs(-(MailDrop::StaleClaimSeconds + 60))),
        0);
    QCOMPARE(
        setMtime(fresh, QDateTime::currentDateTime().addSecs(-(MailDrop::StaleClaimSeconds - 60))),
        0);
    // The claim of a sender that died long ago no longer blocks its number;
    // one that may still be in use does.
    QCOMPARE(MailDrop::drop(p.mail, QStringLiteral("Hanako"), "a").path, p.inMail("Hanako.001"));
    // "a" reuses number 1 once the stale claim is cleared; "b" finds 2 still claimed and gets 3.
    // Only the stale claim disappears.
    QCOMPARE(MailDrop::drop(p.mail, QStringLiteral("Hanako"), "b").path, p.inMail("Hanako.003"));
    QCOMPARE(names(p.mail), (QStringList { "Hanako.001", "Hanako.003" }));
    QVERIFY(!Fs::exists(stale));
    QVERIFY(Fs::isDir(fresh));
}

void MailPlaceTest::dropRefusesWhenAllNumbersTaken()
{
    Place p;
    // Drop numbers have three digits, so 1 to 999 is every number Hanako can have.
    for (int n = 1; n <= 999; ++n)
        put(p.inMail(MailNames::dropFileName(QStringLiteral("Hanako"), n)), QByteArray::number(n));
    // A full recipient gets Status::Full, and nothing is written or replaced: Hanako.999 keeps its
    // contents and the count stays at 999.
    const MailDrop::Result r = MailDrop::drop(p.mail, QStringLiteral("Hanako"), "one too many");
    QCOMPARE(r.status, MailDrop::Status::Full);
    QCOMPARE(Fs::readBytes(p.inMail("Hanako.999")), QByteArray("999"));
    QCOMPARE(everything(p.mail).size(), 999);
    // Another recipient is not affected.
    QVERIFY(MailDrop::drop(p.mail, QStringLiteral("Taro"), "x").ok());
}

// Drops are files: a flood of folders under every drop name of a recipient
// is not 999 waiting messages. The mail goes through, and what such a folder
// held stays in the mail place.
void MailPlaceTest::foldersNamedLikeDropsDoNotStopTheMail()
{
    Place p;
    // QVERIFY here, unlike in put, ends the whole test on the first folder that cannot be made.
    for (int n = 1; n <= 999; ++n)
        QVERIFY(QDir().mkdir(p.inMail(MailNames::dropFileName(QStringLiteral("Hanako"), n))));
    const QString kept = Paths::join(p.inMail(QStringLiteral("Hanako.001")), QStringLiteral("keep.txt"));
    put(kept, "somebody's file");

    // Each drop must take the lowest number, 1 then 2 then 3, in spite of the folders; the time of
    // each drop is logged for inspection and not checked.
    for (int k = 1; k <= 3; ++k) {
        QElapsedTimer clock;
        clock.start();
        const MailDrop::Result r = MailDrop::drop(p.mail, QStringLiteral("Hanako"), QByteArray::number(k));
        qInfo("drop %d among 999 folders named like drops: %lld ms", k, qint64(clock.elapsed()));
        QCOMPARE(r.status, MailDrop::Status::Delivered);
        QCOMPARE(r.path, p.inMail(MailNames::dropFileName(QStringLiteral("Hanako"), k)));
        QCOMPARE(Fs::readBytes(r.path), QByteArray::number(k));
    }
    // The non-empty folder went aside whole; the empty ones are gone.
    QStringList found;
    // The walk goes through subfolders because the tests do not fix where the non-empty folder is
    // set aside, only that keep.txt survives exactly once with its contents.
    QDirIterator it(p.mail, {QStringLiteral("keep.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    QCOMPARE(found.size(), 1);
    QCOMPARE(Fs::readBytes(found.first()), QByteArray("somebody's file"));
    QVERIFY(!Fs::exists(p.inMail(QStringLiteral("Hanako.002"))) || !Fs::isDir(p.inMail(QStringLiteral("Hanako.002"))));

    // The recipient fetches the three messages and nothing else.
    const Mailbox box = p.box(QStringLiteral("Hanako"));
    // The fetch result is not checked; the count of inbox files afterwards shows that the three
    // drops, and nothing from the folders, arrived.
    box.fetch();
    QCOMPARE(box.inboxFiles().size(), 3);
}

void MailPlaceTest::dropRefusesBadNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("up") << "..";
    QTest::newRow("dot") << "Taro.Y";
    QTest::newRow("comma") << "A,B";
    QTest::newRow("colon") << "C:x";
    QTest::newRow("star") << "*";
    QTest::newRow("question mark") << "Tar?";
    QTest::newRow("quote") << "a\"b";
    QTest::newRow("angle brackets") << "<a>";
    QTest::newRow("bar") << "a|b";
    QTest::newRow("tab") << "a\tb";
    QTest::newRow("trailing blank") << "Taro ";
    QTest::newRow("trailing ideographic blank") << "太郎　";
    QTest::newRow("device name") << "CON";
    QTest::newRow("device name, lower case") << "com1";
    QTest::newRow("printer port") << "LPT9";
    // 120 copies of one CJK character, to be refused for length.
    QTest::newRow("too long") << QString(120, QChar(u'長'));
}

void MailPlaceTest::dropRefusesBadNames()
{
    QFETCH(QString, name);
    Place p;
    // Every refused name must give a reason text as well as the BadName status.
    QVERIFY(!MailNames::nameProblem(name).isEmpty());
    const MailDrop::Result r = MailDrop::drop(p.mail, name, "x");
    QCOMPARE(r.status, MailDrop::Status::BadName);
    QCOMPARE(everything(p.mail), QStringList());
    // Nothing may be created anywhere under the root, not even outside the mail place, for a name
    // such as "a/b" or "..".
    QCOMPARE(everything(p.root.path()), (QStringList { "mail", "prog" }));
}

void MailPlaceTest::dropIntoMissingMailPlace()
{
    Place p;
    const QString missing = Paths::join(p.root.path(), QStringLiteral("gone"));
    // A mail place that does not exist gives Status::Failed with ENOENT, and the drop does not
    // create the folder.
    const MailDrop::Result r = MailDrop::drop(missing, QStringLiteral("Taro"), "x");
    QCOMPARE(r.status, MailDrop::Status::Failed);
    QCOMPARE(r.error, ENOENT);
    QVERIFY(!Fs::exists(missing));
}

void MailPlaceTest::scheduledNames()
{
    Place p;
    const QString tim = Paths::join(p.program, QStringLiteral("TIM"));
    QCOMPARE(Fs::makeDir(tim), 0);
    const QString when = QStringLiteral("20060614090500");
    // Scheduled names are the time string followed by the drop name, and numbers count separately
    // for each recipient at the same time: Taro gets 001 and 002, Hanako 001.
    QCOMPARE(MailDrop::schedule(tim, when, QStringLiteral("Taro"), "1").path,
        Paths::join(tim, "20060614090500Taro.001"));
    QCOMPARE(MailDrop::schedule(tim, when, QStringLiteral("Taro"), "2").path,
        Paths::join(tim, "20060614090500Taro.002"));
    QCOMPARE(MailDrop::schedule(tim, when, QStringLiteral("Hanako"), "3").path,
        Paths::join(tim, "20060614090500Hanako.001"));
    // A dot in the recipient is refused here as in drops, and no fourth file is written.
    QCOMPARE(MailDrop::schedule(tim, when, QStringLiteral("a.b"), "4").status,
        MailDrop::Status::BadName);
    QCOMPARE(names(tim).size(), 3);
}

void MailPlaceTest::namesOfFiles()
{
    // Drop numbers are padded to three digits, while inbox, "TMP" and "RCV" numbers are written as
    // they are.
    QCOMPARE(MailNames::dropFileName(QStringLiteral("山田"), 7), QStringLiteral("山田.007"));
    QCOMPARE(MailNames::inboxFileName(QStringLiteral("Taro"), 12), QStringLiteral("Taro.12"));
    QCOMPARE(MailNames::tmpFileName(QStringLiteral("Taro"), 3), QStringLiteral("TMPTaro.3"));
    QCOMPARE(
        MailNames::rcvFileName(QStringLiteral("Hanako"), 999), QStringLiteral("RCVHanako.999"));
    // With a width of 3, numberOf matches the name without case and needs exactly three digits, so
    // "Taro.10" gives -1. Without the width, "Taro.010" also gives -1, and a longer name such as
    // "Taro2.1" never matches.
    QCOMPARE(MailNames::numberOf(QStringLiteral("Taro.010"), QStringLiteral("Taro"), 3), 10);
    QCOMPARE(MailNames::numberOf(QStringLiteral("taro.010"), QStringLiteral("Taro"), 3), 10);
    QCOMPARE(MailNames::numberOf(QStringLiteral("Taro.10"), QStringLiteral("Taro"), 3), -1);
    QCOMPARE(MailNames::numberOf(QStringLiteral("Taro.010"), QStringLiteral("Taro")), -1);
    QCOMPARE(MailNames::numberOf(QStringLiteral("Taro2.1"), QStringLiteral("Taro")), -1);
    QVERIFY(MailNames::isUsableName(QStringLiteral("山田 太郎")));
    // Only the exact device names are refused: COM10 and CONSOLE are usable, unlike CON, com1 or
    // LPT9.
    QVERIFY(MailNames::isUsableName(QStringLiteral("COM10")));
    QVERIFY(MailNames::isUsableName(QStringLiteral("CONSOLE")));
}

void MailPlaceTest::pathSplit_data()
{
    QTest::addColumn<QString>("path");
    // The flags pick parts to join in order: 1 is the drive, 2 the folder, 4 the base name and 8
    // the extension, so 12 gives "ban.txt" and 15 the whole path.
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");
    const QString win = QStringLiteral("C:\\Porlune\\mail\\ban.txt");
    QTest::newRow("drive") << win << 1 << "C:";
    QTest::newRow("folder") << win << 2 << "\\Porlune\\mail\\";
    QTest::newRow("drive and folder") << win << 3 << "C:\\Porlune\\mail\\";
    QTest::newRow("base name") << win << 4 << "ban";
    QTest::newRow("extension") << win << 8 << ".txt";
    QTest::newRow("name and extension") << win << 12 << "ban.txt";
    QTest::newRow("all") << win << 15 << win;
    QTest::newRow("none") << win << 0 << "";
    QTest::newRow("empty path") << "" << 15 << "";
    QTest::newRow("no extension") << "C:\\a\\README" << 8 << "";
    // The extension comes from the last dot of the last name only, so a dot in a folder gives
    // none, and "b.tar.gz" gives ".gz".
    QTest::newRow("dot in a folder only") << "C:\\v1.2\\README" << 4 << "README";
    QTest::newRow("dot in a folder, no extension") << "C:\\v1.2\\README" << 8 << "";
    QTest::newRow("two dots") << "a\\b.tar.gz" << 8 << ".gz";
    QTest::newRow("posix folder") << "/srv/mail/x.iki" << 3 << "/srv/mail/";
    // A colon counts as a drive only at the start of a path, so "/srv/a:b/" stays part of the
    // folder.
    QTest::newRow("posix colon in a folder is no drive") << "/srv/a:b/x.iki" << 1 << "";
    QTest::newRow("posix colon folder") << "/srv/a:b/x.iki" << 3 << "/srv/a:b/";
    QTest::newRow("drive only") << "C:" << 3 << "C:";
    QTest::newRow("drive relative") << "C:x.txt" << 4 << "x";
    // For a UNC path the server and share count as folder, since there is no drive letter.
    QTest::newRow("UNC") << "\\\\server\\share\\f.txt" << 3 << "\\\\server\\share\\";
    QTest::newRow("name only") << "f.txt" << 6 << "f";
}

void MailPlaceTest::pathSplit()
{
    QFETCH(QString, path);
    QFETCH(int, flags);
    QFETCH(QString, expected);
    // Each row compares the joined parts for its flags with the expected text.
    QCOMPARE(Path_Split(path, flags), expected);
}
