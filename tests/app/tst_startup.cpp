/*
 * Tests the program's start: the settings file of 128-byte records, shared helper routines, the
 * gate that holds failure reports, the startup sequence over a program folder, and the built
 * executable run as child processes. Many tests build a TestUser on a folder, load settings or run
 * startup, then read the file back with recordAt or compare snapshot maps to see what was written
 * or left alone. A second TestUser on the same folder stands for the next start, so a test writes
 * through the first and checks through the second. Message boxes go to a RecordingMessageBox, and
 * its recorded list is what the tests compare.
 */
#include "platform/FileOps.h"
#include "platform/InstanceLock.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "core/FtpList.h"
#include "core/ReportGate.h"
#include "core/SharedRoutines.h"
#include "app/StartupSequence.h"
#include "support/FileSizeCap.h"
#include "support/RecordingMessageBox.h"
#include "support/TestContext.h"
#include "support/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>
#include <map>
#include <memory>

namespace {

// One record as read back. The default {} has number 0 and an empty value, which is what recordAt
// returns past the end of the file.
struct Record {
    int number = 0;
    QString value;
};

// The record at a 1-based position of a settings file.
Record recordAt(const QByteArray& file, int position)
{
    // Positions are 1-based and records are 128 bytes each, so position 1 starts at byte 0 and
    // position 9 at byte 1024.
    const qsizetype pos = qsizetype(position - 1) * 128;
    // The four header bytes must lie inside the file. A shorter file, or a position past its end,
    // yields the empty Record with number 0.
    if (pos + 4 > file.size())
        return {};
    const auto* p = reinterpret_cast<const quint8*>(file.constData() + pos);
    // Bytes 2 and 3 hold the text length, low byte first: bytes 0x05, 0x00 give 5.
    const int len = p[2] | p[3] << 8;
    // Bytes 0 and 1 hold the record number, low byte first, read as a signed 16-bit value. The
    // text follows the header and is decoded with Sjis::decode.
    return {qint16(quint16(p[0] | p[1] << 8)), Sjis::decode(file.constData() + pos + 4, len)};
}

// Every file below folder with its size and time stamp: what "touching nothing" compares.
std::map<QString, std::pair<qint64, qint64>> snapshot(const QString& folder)
{
    // Keyed by full path, so two maps compare equal only when the same paths exist with the same
    // size and nanosecond modification time.
    std::map<QString, std::pair<qint64, qint64>> files;
    // Hidden entries and subfolders are included, so a lock or temporary file left by a refused
    // start shows up as a difference.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const Fs::FileStamp s = Fs::stamp(path);
        files[path] = {s.size, s.mtimeNs};
    }
    return files;
}

// Builds one FTP list line: an unquoted direction number, then five quoted fields, with the server
// path, user and password fixed. For example, ftpLine(1, "ftp2", "/b.iki") gives
// 1,"ftp2","/pub/b.iki","user","pw","/b.iki".
QString ftpLine(int upDown, const QString& server, const QString& board)
{
    return QString::number(upDown) + QStringLiteral(",\"") + server + QStringLiteral("\",\"/pub/b.iki\",\"user\",\"pw\",\"")
        + board + u'"';
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In a fresh folder with no settings file, loading writes a record for every defined setting
    // and shows no box.
    void firstStartWritesEveryDefault()
    {
        TestUser u;
        u.loadSettings();
        QVERIFY(u.box().shown().isEmpty());
        const QByteArray file = Fs::readBytes(u.ctx().settingsPath());
        // The file holds 108 records of 128 bytes each, which is 13824 bytes.
        QCOMPARE(file.size(), 13824);

        int records = 0;
        // A position without a definition must stay zeroed. Every defined one holds its own number
        // and default text.
        for (int pos = 1; pos <= 108; ++pos) {
            const Record r = recordAt(file, pos);
            if (!Settings::definition(pos)) {
                QCOMPARE(r.number, 0); // a gap, should a number ever stay unused
                continue;
            }
            ++records;
            QCOMPARE(r.number, pos);
            QCOMPARE(r.value, u.ctx().iniFile().defaultText(pos));
            // The held stored text equals the text on disk, so memory and file agree right after
            // the first write.
            QCOMPARE(u.ctx().settings().storedText(pos), r.value);
        }
        QCOMPARE(records, Settings::Count);
        QCOMPARE(records, 108);
        // Records 32, 33 and 81 default to file names joined to the program folder, so their
        // defaults vary with the folder.
        QCOMPARE(recordAt(file, 32).value, QDir(u.folder()).filePath(QStringLiteral("msglog.txt")));
        QCOMPARE(recordAt(file, 33).value, QDir(u.folder()).filePath(QStringLiteral("golog.txt")));
        QCOMPARE(recordAt(file, 81).value, QDir(u.folder()).filePath(QStringLiteral("ftpset.txt")));

        const Settings& s = u.ctx().settings();
        // Typed reads of the loaded defaults: whole numbers, a real and Japanese text.
        QCOMPARE(s.intValue(1), 7400);
        QCOMPARE(s.realValue(5), 285.0);
        QCOMPARE(s.text(58), QStringLiteral("席にいます"));
        QCOMPARE(s.text(73), QStringLiteral("ＭＳ ゴシック"));
        QCOMPARE(s.intValue(69), -2147483643);
        QCOMPARE(s.intValue(96), 16711680);
        // Settings 23 and 24 hold one entry per board for 20 boards. Every digit of 23 is 1, and
        // no flag of 24 is set.
        for (int board = 1; board <= 20; ++board) {
            QCOMPARE(s.boardDigit(23, board), 1);
            QVERIFY(!s.boardFlag(24, board));
        }
    }

    void recordsLoadByTheirNumberAndMissingOnesAreAdded()
    {
        TestUser u;
        // Setting 5 stored at position 9, setting 26 at its own place; nothing else.
        QByteArray file(13 * 128, '\0');
        file.replace(8 * 128, 128, IniFile::encodeRecord(5, "123"));
        file.replace(25 * 128, 128, IniFile::encodeRecord(26, Sjis::encode(QStringLiteral("  山田太郎  "))));
        file.truncate(26 * 128);
        // writeBytes returns 0 on success, as every comparison with it in these tests expects.
        QCOMPARE(Fs::writeBytes(u.ctx().settingsPath(), file), 0);

        u.loadSettings();
        // Setting 5 is found by the number inside its record, not by the position the record sits
        // at.
        QCOMPARE(u.ctx().settings().realValue(5), 123.0);
        // Text settings are held without the half-width blanks around them.
        QCOMPARE(u.ctx().settings().text(26), QStringLiteral("山田太郎"));
        // Position 9 held setting 5's record, so setting 9 had none of its own and takes its
        // default.
        QCOMPARE(u.ctx().settings().realValue(9), 885.0);
        const QByteArray after = Fs::readBytes(u.ctx().settingsPath());
        // After loading, the file is back to its full 13824 bytes. Setting 9 now has its own
        // record, and setting 5's value sits at position 5.
        QCOMPARE(after.size(), 13824);
        QCOMPARE(recordAt(after, 9).number, 9);
        QCOMPARE(recordAt(after, 5).value, QStringLiteral("123"));

        // The value survives the next start although its old record was reused.
        TestUser again(u.folder());
        again.loadSettings();
        QCOMPARE(again.ctx().settings().realValue(5), 123.0);
        // The next load changes no byte, so the rewritten file is stable from one start to the
        // next.
        QCOMPARE(Fs::readBytes(u.ctx().settingsPath()), after);
    }

    void aChangeIsNotUndoneByAnOlderCopyElsewhere_data()
    {
        // The stale record sits on another setting's slot (77), past the last record (110, which
        // grows the file), or before position 5 (3).
        QTest::addColumn<int>("stalePosition");
        QTest::newRow("over a setting of our own") << 77;
        QTest::newRow("past the last setting") << 110;
        QTest::newRow("before its own position") << 3;
    }

    void aChangeIsNotUndoneByAnOlderCopyElsewhere()
    {
        QFETCH(int, stalePosition);
        TestUser u;
        u.loadSettings();
        // An older record of setting 5 left at another position, then a change
        // written where every write goes.
        QByteArray file = Fs::readBytes(u.ctx().settingsPath());
        // For position 110 the file grows to 110 × 128 = 14080 bytes. The other rows keep their
        // 13824 bytes.
        file.resize(qMax<qsizetype>(file.size(), stalePosition * 128), '\0');
        file.replace((stalePosition - 1) * 128, 128, IniFile::encodeRecord(5, "123"));
        QCOMPARE(Fs::writeBytes(u.ctx().settingsPath(), file), 0);
        // Inifile_Write stores at the setting's own position 5, so the older copy at the other
        // position must lose when loading.
        QVERIFY(u.ctx().iniFile().Inifile_Write(5, QStringLiteral("500")));

        // Two starts: the first may rewrite the file, and the second checks that the value still
        // holds after that rewrite.
        for (int start = 0; start < 2; ++start) {
            TestUser again(u.folder());
            again.loadSettings();
            QCOMPARE(again.ctx().settings().realValue(5), 500.0);
            QCOMPARE(recordAt(Fs::readBytes(u.ctx().settingsPath()), 5).value, QStringLiteral("500"));
        }
    }

    void valuesRoundTripThroughTheFile_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("held");
        // 62 kanji fill the 124 bytes a record holds after its 4-byte header. One more letter is
        // refused in longValueIsRefusedAndNothingIsWritten.
        QTest::newRow("124 bytes") << 26 << QString(62, QChar(u'漢')) << QString(62, QChar(u'漢'));
        // Minute settings are held as seconds: 5 becomes 300 here, and 12 becomes 720 in the next
        // row.
        QTest::newRow("minutes held as seconds") << 82 << QStringLiteral("5") << QStringLiteral("300");
        QTest::newRow("inactivity minutes") << 104 << QStringLiteral("12") << QStringLiteral("720");
        // Setting 29 keeps its blanks, unlike the trimmed text settings below.
        QTest::newRow("mail place keeps blanks") << 29 << QStringLiteral(" //srv/mail ") << QStringLiteral(" //srv/mail ");
        QTest::newRow("text trimmed") << 58 << QStringLiteral(" 外出 ") << QStringLiteral("外出");
        QTest::newRow("full-width spaces kept") << 58 << QStringLiteral("\u3000外出\u3000") << QStringLiteral("\u3000外出\u3000");
        // Only half-width spaces are trimmed from the ends. The full-width space and the tab
        // inside them stay.
        QTest::newRow("only half-width blanks trimmed") << 108 << QStringLiteral("  \u3000未定\t ") << QStringLiteral("\u3000未定\t");
        QTest::newRow("empty text") << 60 << QString() << QString();
        QTest::newRow("negative colour") << 70 << QStringLiteral("-2147483640") << QStringLiteral("-2147483640");
        QTest::newRow("real") << 74 << QStringLiteral("10.5") << QStringLiteral("10.5");
        // Board flags are twenty digits, one per board, and go back and forth unchanged.
        QTest::newRow("board flags") << 24 << QStringLiteral("21211111111111111112") << QStringLiteral("21211111111111111112");
    }

    void valuesRoundTripThroughTheFile()
    {
        QFETCH(int, number);
        QFETCH(QString, stored);
        QFETCH(QString, held);
        TestUser u;
        u.loadSettings();
        QVERIFY(u.ctx().iniFile().Inifile_Write(number, stored));
        TestUser again(u.folder());
        again.loadSettings();
        const Settings& s = again.ctx().settings();
        const SettingDef* d = Settings::definition(number);
        // Each setting is read through the accessor for its type. Reals are printed with
        // QString::number, so 10.5 gives "10.5". Every other type not listed goes through
        // intValue.
        switch (d->type) {
        case SettingType::R4: QCOMPARE(QString::number(s.realValue(number)), held); break;
        case SettingType::T:
        case SettingType::TRaw:
        case SettingType::F20: QCOMPARE(s.text(number), held); break;
        default: QCOMPARE(QString::number(s.intValue(number)), held);
        }
        // storedText keeps the written text, so setting 82 holds "5" while its value is 300. Only
        // type T stores the trimmed form, so " 外出 " comes back as "外出".
        QCOMPARE(s.storedText(number), d->type == SettingType::T ? held : stored);
        QVERIFY(again.box().shown().isEmpty());
    }

    void longValueIsRefusedAndNothingIsWritten()
    {
        TestUser u;
        u.loadSettings();
        const QByteArray before = Fs::readBytes(u.ctx().settingsPath());
        // 62 kanji plus one letter is one byte over the record's room, so the write is refused
        // with EOVERFLOW.
        QVERIFY(!u.ctx().iniFile().Inifile_Write(26, QString(62, QChar(u'漢')) + u'a'));
        // After the refusal, the file is byte for byte as it was.
        QCOMPARE(Fs::readBytes(u.ctx().settingsPath()), before);
        QCOMPARE(u.box().shown().size(), 1);
        const MsgBoxRequest& box = u.box().shown().first();
        // The report names the failing function in parentheses, then the file path, then the errno
        // value.
        QCOMPARE(box.text, QStringLiteral("(Inifile_Write)") + u.ctx().settingsPath()
                               + QStringLiteral(" write error! err code = ") + QString::number(EOVERFLOW));
        QCOMPARE(box.title, QStringLiteral("Porlune"));
        QCOMPARE(box.icon, MsgIcon::None);
        QCOMPARE(box.buttons, MsgButtons::Ok);
    }

    void badNumbersFallBackToTheDefault_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not a number") << 37 << QByteArray("abc") << QStringLiteral("300");
        QTest::newRow("empty") << 41 << QByteArray() << QStringLiteral("300");
        // "300" is out of a byte's 0 to 255 range, so setting 45 falls back to its default 1.
        QTest::newRow("byte out of range") << 45 << QByteArray("300") << QStringLiteral("1");
        // 40000 does not fit the setting's 16-bit range, so the default 7400 comes back.
        QTest::newRow("16-bit out of range") << 1 << QByteArray("40000") << QStringLiteral("7400");
        // Two digits are too few for twenty boards, so the twenty-digit default takes their place.
        QTest::newRow("short board flags") << 23 << QByteArray("22") << QStringLiteral("11111111111111111111");
    }

    void badNumbersFallBackToTheDefault()
    {
        QFETCH(int, number);
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        TestUser u;
        u.loadSettings();
        QByteArray file = Fs::readBytes(u.ctx().settingsPath());
        // Overwrites the record at the setting's own position, keeping the file's length.
        file.replace((number - 1) * 128, 128, IniFile::encodeRecord(number, stored));
        QCOMPARE(Fs::writeBytes(u.ctx().settingsPath(), file), 0);

        TestUser again(u.folder());
        again.loadSettings();
        QCOMPARE(again.ctx().settings().storedText(number), expected);
        // Loading also writes the default back over the bad record, not only into memory.
        QCOMPARE(recordAt(Fs::readBytes(u.ctx().settingsPath()), number).value, expected); // rewritten
    }

    void passwordIsStoredShifted()
    {
        TestUser u;
        u.loadSettings();
        const QString password = QStringLiteral("Pass word~!9");
        // StrShift with "SET" shifts and "RESET" shifts back. Any other mode gives an empty
        // string. The shifted text keeps its length and must stay encodable, so it fits the record
        // like the plain text would.
        const QString shifted = StrShift(QStringLiteral("SET"), password);
        QVERIFY(shifted != password);
        QCOMPARE(shifted.size(), password.size());
        QVERIFY(Sjis::isEncodable(shifted));
        QCOMPARE(StrShift(QStringLiteral("RESET"), shifted), password);
        QCOMPARE(StrShift(QStringLiteral("OTHER"), password), QString());

        // The held text is plain. writeBack stores the shifted form, and loading shifts it back.
        u.ctx().settings().setText(25, password);
        QVERIFY(u.ctx().iniFile().writeBack(25));
        QCOMPARE(recordAt(Fs::readBytes(u.ctx().settingsPath()), 25).value, shifted);
        TestUser again(u.folder());
        again.loadSettings();
        QCOMPARE(again.ctx().settings().text(25), password);
    }

    void fullDiskAtFirstStartStillHoldsEveryDefault()
    {
        TestUser u;
        // The file system takes the first 40 records only (a full disk or quota).
        {
            // While cap is alive, files can grow to only 40 records, 5120 bytes. active() confirms
            // the limit took effect before loading depends on it.
            FileSizeCap cap(40 * 128);
            QVERIFY(cap.active());
            u.loadSettings();
        }

        // A single report carries EFBIG, the errno for writing past a file size limit.
        QCOMPARE(u.box().texts(), QStringList {QStringLiteral("(Inifile_Write)") + u.ctx().settingsPath()
                                               + QStringLiteral(" write error! err code = ") + QString::number(EFBIG)});
        QCOMPARE(Fs::length(u.ctx().settingsPath()), 40 * 128);
        // Although most records never reached the disk, every defined setting is held at its
        // default in memory.
        for (const SettingDef& d : Settings::definitions())
            QCOMPARE(u.ctx().settings().storedText(d.number), u.ctx().iniFile().defaultText(d.number));
    }

    void unopenableFileLeavesEverySettingEmpty()
    {
        TestUser u;
        // A folder takes the settings file's name, so opening it fails with EISDIR.
        QVERIFY(QDir(u.folder()).mkdir(QStringLiteral("Porlune.INI"))); // a folder in its place
        QVERIFY(!u.ctx().iniFile().Inifile_Read());
        QCOMPARE(u.box().texts(), QStringList {QStringLiteral("(Inifile_Read)") + u.ctx().settingsPath()
                                               + QStringLiteral(" open error! err code = ") + QString::number(EISDIR)});
        // After a failed read, settings stay zero and empty rather than taking their defaults.
        QCOMPARE(u.ctx().settings().intValue(1), 0);
        QCOMPARE(u.ctx().settings().text(58), QString());
        // Writes fail as well, with an open error rather than a write error.
        QVERIFY(!u.ctx().iniFile().Inifile_Write(1, QStringLiteral("1")));
        QVERIFY(u.box().texts().last().contains(QStringLiteral("(Inifile_Write)")));
        QVERIFY(u.box().texts().last().contains(QStringLiteral(" open error! err code = ")));
    }
};

class TestSharedRoutines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileExists()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.txt"));
        Fs::writeBytes(file, "x");
        // FileExists returns -1 for an existing regular file. It returns 0 for a folder, an empty
        // path, a missing file or a missing parent folder.
        QCOMPARE(FileExists(file), -1);
        QCOMPARE(FileExists(dir.path()), 0);
        QCOMPARE(FileExists(QString()), 0);
        QCOMPARE(FileExists(dir.filePath(QStringLiteral("missing.txt"))), 0);
        QCOMPARE(FileExists(dir.filePath(QStringLiteral("none/a.txt"))), 0);
    }

    void dateAndTimeTexts()
    {
        FixedClock clock(QDateTime(QDate(2006, 6, 14), QTime(9, 5, 7)));
        // Modes 0 and 2 give 14 packed digits, and mode 1 gives the slashed form with colons.
        // Every field is zero-padded.
        QCOMPARE(DateTimeText(clock, 0), QStringLiteral("20060614090507"));
        QCOMPARE(DateTimeText(clock, 2), QStringLiteral("20060614090507"));
        QCOMPARE(DateTimeText(clock, 1), QStringLiteral("2006/06/14 09:05:07"));
        // SetTimeText leaves out the year and seconds: month/day hour:minute.
        QCOMPARE(SetTimeText(clock), QStringLiteral("06/14 09:05"));
        clock.set(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
        QCOMPARE(SetTimeText(clock), QStringLiteral("12/31 23:59"));
    }

    void lastPos_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("pos");
        // LastPos is 1-based and finds the last match: the last backslash in "C:\a\b.txt" is the
        // 5th character. When nothing matches, including for empty text, it returns 999.
        QTest::newRow("windows path") << QStringLiteral("C:\\a\\b.txt") << QStringLiteral("\\") << 5;
        QTest::newRow("no separator") << QStringLiteral("b.txt") << QStringLiteral("\\") << 999;
        QTest::newRow("slash path") << QStringLiteral("/srv/mail/Taro.001") << QStringLiteral("/") << 10;
        QTest::newRow("at start") << QStringLiteral("/x") << QStringLiteral("/") << 1;
        QTest::newRow("empty text") << QString() << QStringLiteral("/") << 999;
    }

    void lastPos()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(int, pos);
        QCOMPARE(LastPos(text, pattern), pos);
    }
};

// Failure reports held while shared-file work runs.
class TestReportGate : public QObject
{
    Q_OBJECT

    static MsgBoxRequest report(const QString& text)
    {
        // Builds a plain report with an Ok button and no icon. The questions in these tests pass 1
        // and true in the last two fields instead of 0 and false.
        return {text, QStringLiteral("Porlune"), MsgIcon::None, MsgButtons::Ok, 0, false};
    }

private Q_SLOTS:
    void reportsWaitForTheOutermostHold()
    {
        RecordingMessageBox shown;
        ReportGate gate(shown);
        {
            // hold returns a guard. Reports wait until the outermost guard is gone.
            const auto outer = gate.hold();
            {
                const auto inner = gate.hold();
                // A held report returns Ok at once without being shown.
                QCOMPARE(gate.show(report(QStringLiteral("a"))), MsgResult::Ok);
                // An identical report within one hold is kept only once.
                gate.show(report(QStringLiteral("a"))); // the same again in one piece of work
            }
            // The inner guard has ended, but the outer one still holds this report back.
            gate.show(report(QStringLiteral("b")));
            QVERIFY(shown.shown().isEmpty());
            // A question needs its answer now, hold or not.
            shown.queueAnswer(MsgResult::No);
            // A Yes/No question is shown at once despite the hold, and returns the answer queued
            // on the box.
            QCOMPARE(gate.show({QStringLiteral("q"), QStringLiteral("t"), MsgIcon::Question, MsgButtons::YesNo, 1, true}),
                     MsgResult::No);
            QCOMPARE(shown.texts(), QStringList {QStringLiteral("q")});
        }
        // When the outer guard ends, the held reports follow the question in the order given, with
        // the second "a" dropped.
        QCOMPARE(shown.texts(), (QStringList {QStringLiteral("q"), QStringLiteral("a"), QStringLiteral("b")}));
        gate.show(report(QStringLiteral("a"))); // no hold: at once, however often
        gate.show(report(QStringLiteral("a")));
        // The last two reports come with no hold, so both show: q, a, b plus two more a's makes 5.
        QCOMPARE(shown.shown().size(), 5);
    }

    // Work on a work thread reports too: its boxes (a question asked at once,
    // a report kept for the end of the hold) are the window thread's.
    void boxesFromAWorkThreadAreTheWindowThreads()
    {
        RecordingMessageBox shown;
        ReportGate gate(shown);
        QList<QThread*> shownOn;
        // Records the thread each box appears on.
        shown.onShow = [&](const MsgBoxRequest&) { shownOn.append(QThread::currentThread()); };
        shown.queueAnswer(MsgResult::Yes);
        MsgResult answer = MsgResult::No;
        {
            const auto hold = gate.hold();
            // The worker asks a question and makes a report while the main thread's hold is in
            // place.
            std::unique_ptr<QThread> worker(QThread::create([&] {
                answer = gate.show({QStringLiteral("q"), QStringLiteral("t"), MsgIcon::Question, MsgButtons::YesNo, 1, true});
                gate.show(report(QStringLiteral("a")));
            }));
            worker->start();
            // QTRY_VERIFY keeps the main thread's event loop running while it waits, giving the
            // window thread the chance to show the worker's question.
            QTRY_VERIFY(worker->isFinished());
            // The worker's report is still held, even though the worker has finished.
            QCOMPARE(shown.texts(), QStringList {QStringLiteral("q")});
        }
        QCOMPARE(answer, MsgResult::Yes);
        QCOMPARE(shown.texts(), (QStringList {QStringLiteral("q"), QStringLiteral("a")}));
        // Both boxes, the question and the later report, appeared on the test's main thread.
        QCOMPARE(shownOn, (QList<QThread*> {QThread::currentThread(), QThread::currentThread()}));
    }

    // A timer's work that meets the same failure at every tick reports it
    // once; a tick without it clears it; other work is not silenced by it.
    void aRepeatedFailureIsReportedOnceUntilItClears()
    {
        RecordingMessageBox shown;
        ReportGate gate(shown);
        auto tick = [&](const QString& source, const QStringList& failures) {
            // A named source remembers its failures across separate holds. An empty name remembers
            // nothing.
            const auto hold = gate.hold(source);
            for (const QString& f : failures)
                gate.show(report(f));
        };
        tick(QStringLiteral("refresh"), {QStringLiteral("x")});
        tick(QStringLiteral("refresh"), {QStringLiteral("x")});
        // A second "x" from refresh stays silent, and the new "y" is shown.
        tick(QStringLiteral("refresh"), {QStringLiteral("x"), QStringLiteral("y")});
        QCOMPARE(shown.texts(), (QStringList {QStringLiteral("x"), QStringLiteral("y")}));
        // The same text from another source is shown, bringing the count to 3.
        tick(QStringLiteral("absence"), {QStringLiteral("x")});
        QCOMPARE(shown.shown().size(), 3);
        // A tick without "x" clears it, so the next "x" from refresh is shown again: 4.
        tick(QStringLiteral("refresh"), {});
        tick(QStringLiteral("refresh"), {QStringLiteral("x")});
        QCOMPARE(shown.shown().size(), 4);
        // With an empty source each report shows every time, giving 6.
        tick(QString(), {QStringLiteral("x")}); // a user's own action always hears of it
        tick(QString(), {QStringLiteral("x")});
        QCOMPARE(shown.shown().size(), 6);
    }

    // While a report stands open its work may run again from the box's event
    // loop: the same report is not stacked on it, another one is.
    void anOpenReportIsNotStackedOn()
    {
        RecordingMessageBox shown;
        ReportGate gate(shown);
        int nested = 0;
        // Runs while the "x" box stands open. Only the first "x" re-enters, taking a new hold and
        // reporting "x" and "z", so the test does not recurse.
        shown.onShow = [&](const MsgBoxRequest& r) {
            if (r.text != QStringLiteral("x") || nested++ > 0)
                return;
            const auto again = gate.hold();
            gate.show(report(QStringLiteral("x")));
            gate.show(report(QStringLiteral("z")));
        };
        {
            const auto hold = gate.hold();
            gate.show(report(QStringLiteral("x")));
        }
        // The re-entered "x" is dropped because the same report is open. "z" is shown once that
        // inner hold ends.
        QCOMPARE(shown.texts(), (QStringList {QStringLiteral("x"), QStringLiteral("z")}));
        // holding() is false once every guard has gone, even after re-entry.
        QVERIFY(!gate.holding());
    }
};

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartPreparesTheProgramFolder()
    {
        TestUser u;
        // StartupSequence takes the folder and the services for boxes, file dialogs and time.
        // run() reports how the start ended.
        StartupSequence s(u.folder(), Services {u.box(), u.dialogs(), u.clock()});
        QCOMPARE(s.run(), StartupSequence::Outcome::ShowMain);
        QVERIFY(u.box().shown().isEmpty());
        QCOMPARE(Fs::length(s.context().settingsPath()), 13824);
        // The first start creates the TMP, TIM and RCV folders.
        for (const char* name : {"TMP", "TIM", "RCV"})
            QVERIFY(Fs::isDir(QDir(u.folder()).filePath(QString::fromLatin1(name))));
        QCOMPARE(s.context().settings().intValue(37), 300);
        // Without an ftpset.txt the table has no entries, so the first entry has no server name.
        QVERIFY(s.context().ftpList()[0].serverName.isEmpty());
    }

    void secondCopyOnTheSameFolderIsRefusedAndTouchesNothing()
    {
        TestUser first, other;
        StartupSequence a(first.folder(), Services {first.box(), first.dialogs(), first.clock()});
        QCOMPARE(a.run(), StartupSequence::Outcome::ShowMain);
        const auto before = snapshot(first.folder());

        RecordingMessageBox box;
        // The second start uses a box of its own, so only its refusal is counted.
        StartupSequence b(first.folder(), Services {box, first.dialogs(), first.clock()});
        QCOMPARE(b.run(), StartupSequence::Outcome::AlreadyRunning);
        QCOMPARE(box.shown().size(), 1);
        QCOMPARE(box.shown()[0].text, QStringLiteral("既に起動されています"));
        QCOMPARE(box.shown()[0].title, QStringLiteral("Porlune"));
        QCOMPARE(box.shown()[0].icon, MsgIcon::Stop);
        QCOMPARE(box.shown()[0].buttons, MsgButtons::Ok);
        // The refused start changes no file, not even a time stamp.
        QVERIFY(snapshot(first.folder()) == before);

        // Another user's folder on the same machine starts beside it.
        StartupSequence c(other.folder(), Services {other.box(), other.dialogs(), other.clock()});
        // The lock is per folder: another folder starts while the first one still runs.
        QCOMPARE(c.run(), StartupSequence::Outcome::ShowMain);
    }

    void folderItsOwnSettingsCannotHoldIsRefused_data()
    {
        QTest::addColumn<QString>("part");      // added to the folder until it is long enough
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("because");
        // A folder of 114 bytes plus "/msglog.txt", which is 11 bytes, comes to 125, one more than
        // the 124 a record holds after its header.
        QTest::newRow("too long") << QStringLiteral("/長いフォルダ") << 114 << QStringLiteral("長すぎる");
        // For length 1 the part is added once. Each folder's refusal text must give its reason.
        QTest::newRow("a letter Shift-JIS lacks") << QStringLiteral("/café") << 1 << QStringLiteral("Shift-JIS");
        QTest::newRow("wave dash typed on Linux") << QStringLiteral("/本社〜支社") << 1 << QStringLiteral("Shift-JIS");
    }

    void folderItsOwnSettingsCannotHoldIsRefused()
    {
        QFETCH(QString, part);
        QFETCH(int, length);
        QFETCH(QString, because);
        QTemporaryDir base;
        QString folder = base.path();
        // Lengths are counted with Sjis::encodedLength. Adding stops once the folder reaches the
        // row's length.
        while (Sjis::encodedLength(folder) < length)
            folder += part;
        // Makes sure the part is present even when the base path alone already met the length.
        if (!folder.endsWith(part))
            folder += part;
        QVERIFY(QDir().mkpath(folder));
        RecordingMessageBox box;
        QueuedFileDialog dialogs;
        FixedClock clock;
        StartupSequence s(folder, Services {box, dialogs, clock});
        QCOMPARE(s.run(), StartupSequence::Outcome::FolderRefused);
        QCOMPARE(box.shown().size(), 1);
        QVERIFY(box.shown()[0].text.contains(folder));
        QVERIFY(box.shown()[0].text.contains(because));
        // The refusal comes before the settings file is created.
        QVERIFY(!Fs::exists(QDir(folder).filePath(QStringLiteral("Porlune.INI"))));
    }

    void ftpList_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<int>("entries");
        QStringList hundred;
        // 100 lines alternating direction 0 and 1, each with its own server and board.
        for (int k = 0; k < 100; ++k)
            hundred.append(ftpLine(k % 2, QStringLiteral("ftp%1.example.jp").arg(k), QStringLiteral("/srv/b%1.iki").arg(k)));
        QTest::newRow("absent") << QStringList() << true << 0;
        // The empty last string adds a blank line, which is accepted.
        QTest::newRow("two entries, Japanese path")
            << QStringList {ftpLine(0, QStringLiteral("ftp.example.jp"), QStringLiteral("/共有/総務.iki")),
                            ftpLine(1, QStringLiteral("ftp2"), QStringLiteral("/b.iki")), QString()}
            << true << 2;
        QTest::newRow("exactly 100") << hundred << true << 100;
        // One line past 100 refuses the whole list, so no entry is loaded.
        QTest::newRow("101 entries") << (QStringList(hundred) << hundred.first()) << false << 0;
        // The direction must be a number from 0 to 255, with exactly six fields and closed quotes.
        QTest::newRow("direction not a number") << QStringList {QStringLiteral("x,\"a\",\"b\",\"c\",\"d\",\"e\"")} << false << 0;
        QTest::newRow("direction above 255") << QStringList {QStringLiteral("256,\"a\",\"b\",\"c\",\"d\",\"e\"")} << false << 0;
        QTest::newRow("five fields") << QStringList {QStringLiteral("0,\"a\",\"b\",\"c\",\"d\"")} << false << 0;
        QTest::newRow("cut short") << QStringList {QStringLiteral("0,\"a\",\"b\",\"c\",\"d\",\"e")} << false << 0;
    }

    void ftpList()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, starts);
        QFETCH(int, entries);
        TestUser u;
        // The "absent" row writes no file at all.
        if (!lines.isEmpty())
            QCOMPARE(TextFile::writeLines(QDir(u.folder()).filePath(QStringLiteral("ftpset.txt")), lines), 0);
        StartupSequence s(u.folder(), Services {u.box(), u.dialogs(), u.clock()});
        const auto outcome = s.run();
        // A malformed list stops the start with a single stop box naming the FTP list.
        if (!starts) {
            QCOMPARE(outcome, StartupSequence::Outcome::FtpListMalformed);
            QCOMPARE(u.box().shown().size(), 1);
            QCOMPARE(u.box().shown()[0].text, QStringLiteral("FTPリストに異常があります"));
            QCOMPARE(u.box().shown()[0].title, QStringLiteral("FTPリストアクセスエラー"));
            QCOMPARE(u.box().shown()[0].icon, MsgIcon::Stop);
            return;
        }
        QCOMPARE(outcome, StartupSequence::Outcome::ShowMain);
        const FtpListTable& t = s.context().ftpList();
        int filled = 0;
        // The table has a fixed size, so entries are counted by whether they have a server name.
        for (const FtpListEntry& e : t)
            filled += e.serverName.isEmpty() ? 0 : 1;
        QCOMPARE(filled, entries);
        if (entries >= 2) {
            QCOMPARE(t[1].upDown, 1);
            QCOMPARE(t[1].serverPath, QStringLiteral("/pub/b.iki"));
            QCOMPARE(t[1].userName, QStringLiteral("user"));
            QCOMPARE(t[1].password, QStringLiteral("pw"));
            // formatFtpListLine rebuilds the first line exactly, so reading and writing agree on
            // the format, Japanese path included.
            QCOMPARE(formatFtpListLine(t[0]), lines[0]);
        }
    }

    // The FTP list holds passwords: no file of its save is ever readable by
    // others, not even for a moment, whatever the umask (a watcher looks at
    // the folder all through 200 saves), nor after one.
    void ftpListIsNeverReadableByOthers()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ftpset.txt"));
        const auto readableByOthers = [](const QString& name) {
            return (QFile::permissions(name) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) != 0;
        };
        FtpListTable table {};
        table[0] = {0, QStringLiteral("ftp.example.jp"), QStringLiteral("/b.iki"), QStringLiteral("user"),
                    QStringLiteral("秘密のパスワード"), QStringLiteral("b.iki")};
        // Umask 022 would leave new files readable by group and others, so passing shows the save
        // sets its own permissions.
        const mode_t oldMask = ::umask(022);
        // A list an older version left readable: the next save makes it private.
        QCOMPARE(Fs::writeBytes(path, "\"0\",\"old\",\"/b.iki\",\"u\",\"pw\",\"b.iki\"\r\n"), 0);
        QVERIFY(readableByOthers(path));
        QCOMPARE(writeFtpList(path, table, 1), 0);
        QVERIFY(!readableByOthers(path));
        QVERIFY(!readableByOthers(path + QStringLiteral(".bak")));

        std::atomic_bool done {false};
        std::atomic_int looks {0}, seen {0};
        // The watcher lists the folder over and over, counting every regular file with any group
        // or other permission bit. Short-lived files made during a save are included.
        std::thread watcher([&] {
            const QByteArray folder = QFile::encodeName(dir.path());
            while (!done) {
                if (DIR* d = ::opendir(folder.constData())) {
                    while (dirent* e = ::readdir(d)) {
                        struct stat st;
                        // fstatat reads the entry relative to the open folder. A file removed
                        // between readdir and the stat fails and is skipped.
                        if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)
                            && (st.st_mode & 077) != 0)
                            ++seen;
                    }
                    ::closedir(d);
                }
                ++looks;
            }
        });
        int failed = 0;
        for (int k = 0; k < 200; ++k)
            failed += writeFtpList(path, table, 1) != 0;
        // The watcher is stopped and joined before the umask is restored, so no look overlaps the
        // old mask.
        done = true;
        watcher.join();
        ::umask(oldMask);
        qInfo("200 saves, the folder looked at %d times: %d files seen readable by others", looks.load(),
              seen.load());
        QCOMPARE(failed, 0);
        // At least one look must have happened, or a count of zero would prove nothing.
        QVERIFY(looks > 0);
        QCOMPARE(seen.load(), 0);
    }
};

// The real program, copied into program folders of its own as users run it.
class TestProgram : public QObject
{
    Q_OBJECT

    QString install(const QString& folder)
    {
        const QString exe = QDir(folder).filePath(QStringLiteral("Porlune"));
        // Returns an empty path when the copy fails, for example when the target already exists.
        if (!QFile::copy(QStringLiteral(PORLUNE_BINARY), exe))
            return {};
        // The copy is readable, writable and runnable by its owner only.
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return exe;
    }

    static void start(QProcess& p, const QString& exe)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the window start without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        // The working directory is elsewhere, so a folder prepared beside the executable proves
        // where it comes from.
        p.setWorkingDirectory(QDir::tempPath()); // the folder comes from the executable, not from here
        p.start(exe, {});
    }

    static void stop(QProcess& p)
    {
        p.kill();
        // Waits up to 5 seconds. It is used whether the process still runs or has already exited.
        p.waitForFinished(5000);
    }

private Q_SLOTS:
    void copiesInTwoFoldersRunSideBySide_andASecondCopyIsRefused()
    {
        QTemporaryDir a, b, c;
        const QString exeA = install(a.path());
        const QString exeB = install(b.path());
        QVERIFY(!exeA.isEmpty() && !exeB.isEmpty());

        QProcess pa, pb;
        start(pa, exeA);
        start(pb, exeB);
        QVERIFY(pa.waitForStarted() && pb.waitForStarted());
        // The RCV folder appearing is the sign that the folder has been prepared. Waits up to 15
        // seconds for both copies.
        QTRY_VERIFY_WITH_TIMEOUT(Fs::isDir(QDir(a.path()).filePath(QStringLiteral("RCV")))
                                     && Fs::isDir(QDir(b.path()).filePath(QStringLiteral("RCV"))),
                                 15000);
        QCOMPARE(Fs::length(QDir(a.path()).filePath(QStringLiteral("Porlune.INI"))), 13824);
        QCOMPARE(Fs::length(QDir(b.path()).filePath(QStringLiteral("Porlune.INI"))), 13824);

        // A second copy on A's folder stops at its refusal, having touched nothing;
        // so does a link to A's program, whose folder is A's once links are resolved.
        const auto before = snapshot(a.path());
        // c holds only a link to A's executable.
        QVERIFY(QFile::link(exeA, QDir(c.path()).filePath(QStringLiteral("Porlune"))));
        QProcess second, linked;
        start(second, exeA);
        start(linked, QDir(c.path()).filePath(QStringLiteral("Porlune")));
        QVERIFY(second.waitForStarted() && linked.waitForStarted());
        // A fixed wait gives both refused copies time to reach their refusal.
        QTest::qWait(2000);
        QVERIFY(snapshot(a.path()) == before);
        // The linked start wrote nothing into c; its folder was A's.
        QCOMPARE(QDir(c.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList {QStringLiteral("Porlune")});
        // The refusals did not disturb the two running copies.
        QCOMPARE(pa.state(), QProcess::Running);
        QCOMPARE(pb.state(), QProcess::Running);
        stop(second);
        stop(linked);
        stop(pa);
        stop(pb);
    }

    // The FTP transfers' libraries (libcurl and the TLS and directory
    // libraries behind it) cost more time to load than the rest of the start:
    // a started copy, its main window loaded, has not mapped them.
    void aStartedCopyHasNotLoadedTheTransferLibraries()
    {
        QTemporaryDir a;
        const QString exe = install(a.path());
        QVERIFY(!exe.isEmpty());
        QProcess p;
        start(p, exe);
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Fs::isDir(QDir(a.path()).filePath(QStringLiteral("RCV"))), 15000);
        // After RCV appears, 1.5 seconds more let the window load and the first timer ticks run.
        QTest::qWait(1500); // the main window's load and the first timer ticks
        QCOMPARE(p.state(), QProcess::Running);
        // /proc/<pid>/maps lists every file mapped into the process.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Widgets")); // the list is the program's
        // The transfer library must not be mapped yet after the window has loaded.
        QVERIFY2(!mapped.contains("libcurl"), "libcurl is loaded at start");
        stop(p);
    }
};

// Runs the five test classes.
PORLUNE_TEST_MAIN(TestSettingsFile, TestSharedRoutines, TestReportGate, TestStartup, TestProgram)

#include "tst_startup.moc"
