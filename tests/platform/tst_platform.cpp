/*
 * Exercises the platform layer: the code-page-932 text codec and its compiled tables, quoted CSV
 * lines, file operations and shared-file writes, the single-instance lock, and the Qt message box
 * service. Each of the five QObject classes is a Qt Test object whose private slots are test
 * cases. A slot ending in _data fills rows that the slot of the same name reads back with QFETCH.
 * The helpers in the anonymous namespace turn spaced hex into bytes, write files, and toggle a
 * folder's append-only flag so that a rename cannot remove its source. Tests work inside
 * QTemporaryDir folders, which are deleted on scope exit, and some fork children to observe a hang
 * or a dead lock holder.
 */
#include "platform/FileOps.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/QuotedCsv.h"
#include "platform/SharedFile.h"
#include "platform/SjisTables.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "platform/WorkThread.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QThread>
#include <QDeadlineTimer>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Strips the spaces and reads pairs of hex digits, so "c3 de" gives the two bytes 0xC3 0xDE; this
// keeps the expected byte rows readable.
QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// QVERIFY in a void helper returns only from the helper, so a failed write marks the test failed
// while the caller keeps running. Fs::writeBytes returns 0 on success.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(Fs::writeBytes(path, bytes) == 0);
}

// Append-only folder: names can be added, none removed (root, ext4).
bool setAppendOnly(const QString& folder, bool on)
{
    // O_DIRECTORY makes the open fail on anything but a folder, and O_CLOEXEC keeps the descriptor
    // out of the children other tests fork.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The current inode flags are read first and only FS_APPEND_FL is flipped, so every other flag
    // is written back unchanged.
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    // Any failure, whether the open, reading the flags or setting them, gives false so the caller
    // can skip instead of failing.
    return ok;
}

} // namespace

// Checks encoding to code-page-932 bytes and decoding back, how damaged bytes decode, line-based
// text files, and that the compiled tables match the platform converter.
class TestTextCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a string with the exact bytes it must encode to. Every non-ASCII expectation
    // is written in hex.
    void encodesAsCodePage932_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("Taro,1") << QByteArray("Taro,1");
        QTest::newRow("hiragana") << QStringLiteral("あ") << hex("82 a0");
        QTest::newRow("kanji") << QStringLiteral("宛先") << hex("88 b6 90 e6");
        QTest::newRow("half-width katakana") << QStringLiteral("ﾃﾞｰﾀ") << hex("c3 de b0 c0");
        // A backslash stays the single byte 0x5c and is not moved to another code.
        QTest::newRow("yen and backslash") << QStringLiteral("\\") << hex("5c");
        // JIS forms typed on Linux land on the code-page-932 forms.
        QTest::newRow("wave dash") << QStringLiteral("\u301C") << hex("81 60");
        QTest::newRow("double vertical line") << QStringLiteral("\u2016") << hex("81 61");
        QTest::newRow("minus sign") << QStringLiteral("\u2212") << hex("81 7c");
        QTest::newRow("cent") << QStringLiteral("\u00A2") << hex("81 91");
        QTest::newRow("pound") << QStringLiteral("\u00A3") << hex("81 92");
        QTest::newRow("not") << QStringLiteral("\u00AC") << hex("81 ca");
        // This row and the wave dash row give the same bytes 81 60. Encoding is many-to-one, so
        // decoding can return only one of them.
        QTest::newRow("fullwidth tilde") << QStringLiteral("\uFF5E") << hex("81 60");
        // Duplicated characters take the form Windows writes.
        QTest::newRow("because (row 2, not NEC row 13)") << QStringLiteral("∵") << hex("81 e6");
        QTest::newRow("circled one (NEC row 13)") << QStringLiteral("①") << hex("87 40");
        QTest::newRow("small roman one (IBM extension)") << QStringLiteral("ⅰ") << hex("fa 40");
        QTest::newRow("IBM kanji") << QStringLiteral("髙") << hex("fb fc");
        // Outside the code page: one "?" per character, never a substitute pair.
        QTest::newRow("emoji") << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
        QTest::newRow("hangul") << QStringLiteral("한") << QByteArray("?");
        QTest::newRow("accented latin") << QStringLiteral("é") << QByteArray("?");
    }

    void encodesAsCodePage932()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // Comparing spaced hex makes a failure print readable byte values.
        QCOMPARE(Sjis::encode(text).toHex(' '), bytes.toHex(' '));
        // encodedLength must equal the real encoded size, for example 4 for "宛先" and 3 for the
        // emoji row.
        QCOMPARE(Sjis::encodedLength(text), bytes.size());
    }

    // Only characters with a single code-page form appear here, so decode(encode(x)) must return x
    // unchanged. The JIS forms are left out because they come back altered.
    void roundTripsJapaneseText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("mixed") << QStringLiteral("総務部 行き先：会議室Ａ（１０：３０～）");
        QTest::newRow("half-width") << QStringLiteral("ﾃﾞｰﾀ取得日時 ｱｲｳｴｵ｡｢｣､･");
        QTest::newRow("symbols") << QStringLiteral("～∥－￠￡￢―①②ⅰⅱ№℡㈱");
        // Tab, CR LF and the ideographic space must pass through unchanged.
        QTest::newRow("control and blanks") << QStringLiteral("a\tb\r\nc\u3000d");
    }

    void roundTripsJapaneseText()
    {
        QFETCH(QString, text);
        QCOMPARE(Sjis::decode(Sjis::encode(text)), text);
        // isEncodable agrees with the round trip: every character here has a byte form.
        QVERIFY(Sjis::isEncodable(text));
    }

    void jisFormsReadBackAsTheirCodePageForms()
    {
        const QString typed = QStringLiteral("10\u301C12時 \u2212 \u00A2\u00A3\u00AC \u2016");
        const QString stored = Sjis::decode(Sjis::encode(typed));
        // Each typed JIS form reads back as its full-width code-page form. For example, U+2212
        // becomes U+FF0D and U+2016 becomes U+2225.
        QCOMPARE(stored, QStringLiteral("10\uFF5E12時 \uFF0D \uFFE0\uFFE1\uFFE2 \u2225"));
        // No '?' shows that none of these was treated as outside the code page.
        QVERIFY(!stored.contains(u'?'));
        QVERIFY(!Sjis::isEncodable(QStringLiteral("한")));
    }

    void decodesBrokenBytesWithoutLosingTheRest()
    {
        // A lone lead byte at the end (a line cut short) and an undefined pair.
        const QString s = Sjis::decode(hex("82 a0 41 82"));
        // "82 a0" gives あ and 41 gives A. The trailing 82 has no second byte.
        QCOMPARE(s.left(2), QStringLiteral("あA"));
        // A size of 3 means the cut-short lead byte gives exactly one character, whatever its
        // value.
        QCOMPARE(s.size(), 3);
        // The byte after the undefined pair still reads as A, so the decoder does not swallow it
        // as part of the pair.
        QCOMPARE(Sjis::decode(hex("85 40 41")).right(1), QStringLiteral("A"));
    }

    // Bytes a damaged or foreign-made file may hold: each reads as the
    // character Windows gives it and is written back as the same byte, never
    // as a control character.
    void unusualSingleBytesSurviveARewrite_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("80") << hex("41 80 42") << QStringLiteral("A\u0080B");
        // The single bytes a0, fd, fe and ff map in that order to private-use U+F8F0 to U+F8F3, as
        // these rows set out.
        QTest::newRow("a0") << hex("41 a0 42") << QStringLiteral("A\uF8F0B");
        QTest::newRow("fd") << hex("41 fd 42") << QStringLiteral("A\uF8F1B");
        QTest::newRow("fe") << hex("fe 2c") << QStringLiteral("\uF8F2,");
        QTest::newRow("ff at the end") << hex("82 a0 ff") << QStringLiteral("あ\uF8F3");
        QTest::newRow("half-width katakana") << hex("a1 b1 df") << QStringLiteral("｡ｱﾟ");
        // User-defined pairs land in the private-use area: f0 40 gives U+E000 and f9 fc gives
        // U+E757.
        QTest::newRow("user-defined pair") << hex("f0 40 f9 fc") << QStringLiteral("\uE000\uE757");
    }

    void unusualSingleBytesSurviveARewrite()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Sjis::decode(bytes), text);
        // Encoding the decoded text must give back the original bytes, so reading and rewriting a
        // file leaves these bytes as they were.
        QCOMPARE(Sjis::encode(text).toHex(' '), bytes.toHex(' '));
        QVERIFY(!Sjis::decode(bytes).contains(u'\x1A'));
    }

    // The tables compiled in are the platform converter's, every byte, byte
    // pair and character of them: a converter that changed (or a data file
    // edited by hand) shows here; porlune-sjistables writes the file anew.
    void compiledTablesAreTheConverters()
    {
        // fromData builds the tables from the data compiled into the program, and fromConverter
        // builds them by asking the converter at run time.
        const SjisTables data = SjisTables::fromData();
        const SjisTables asked = SjisTables::fromConverter();
        QCOMPARE(data.single, asked.single);
        // Elements are compared one at a time so that a failure names the index: decimal for
        // pairs, hex for character codes.
        for (std::size_t i = 0; i < data.dbl.size(); ++i)
            QVERIFY2(data.dbl[i] == asked.dbl[i], qPrintable(QString::number(i)));
        for (std::size_t ch = 0; ch < data.enc.size(); ++ch)
            QVERIFY2(data.enc[ch] == asked.enc[ch], qPrintable(QString::number(ch, 16)));
        // Written afresh, the data file is the one compiled in.
        QFile compiled(QStringLiteral(PORLUNE_SOURCE_DIR "/src/platform/SjisTableData.inc"));
        QVERIFY(compiled.open(QIODevice::ReadOnly));
        // The regenerated data text must match the file on disk byte for byte, so any edit by hand
        // fails here.
        QCOMPARE(asked.dataSource(), compiled.readAll());
    }

    void textFilesUseCrLf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.txt"));
        // writeLines returns 0 on success. The empty middle string becomes an empty line.
        QCOMPARE(TextFile::writeLines(path, {QStringLiteral("営業部"), QString(), QStringLiteral("b")}), 0);
        // Every line, the last one included, ends in CR LF, so three lines give three CR LF pairs
        // after the encoded text.
        QCOMPARE(Fs::readBytes(path), Sjis::encode(QStringLiteral("営業部")) + "\r\n\r\nb\r\n");

        const TextReadResult r = TextFile::readLines(path);
        QVERIFY(r.ok());
        // The final CR LF does not produce a fourth empty line. endsWithNewline records that it
        // was there.
        QCOMPARE(r.lines, QStringList({QStringLiteral("営業部"), QString(), QStringLiteral("b")}));
        QVERIFY(r.endsWithNewline);

        // The flag starts true, so the check below shows that splitLines clears it.
        bool endsWithNewline = true;
        // Bare LF and CR LF both split lines. A last line without a terminator is still returned.
        QCOMPARE(TextFile::splitLines(QStringLiteral("a\nb\r\nc"), &endsWithNewline),
                 QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        QVERIFY(!endsWithNewline);

        QCOMPARE(TextFile::appendLines(path, {QStringLiteral("c")}), 0);
        // Appending one line gives 4 lines in total, so the append starts after the existing final
        // CR LF rather than joining the last line.
        QCOMPARE(TextFile::readLines(path).lines.size(), 4);
        // A missing file reports its errno in error instead of reading as empty.
        QCOMPARE(TextFile::readLines(dir.filePath(QStringLiteral("missing"))).error, ENOENT);
    }
};

// Checks that CSV lines are split field by field and written so that they read back unchanged.
class TestQuotedCsv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesFieldByField_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("complete");
        // Backslashes inside quotes are taken literally and do not act as escapes.
        QTest::newRow("board list line")
            << QStringLiteral("1,\"総務部\",\"S:\\share\\soumu.iki\"")
            << QStringList {QStringLiteral("1"), QStringLiteral("総務部"), QStringLiteral("S:\\share\\soumu.iki")} << true;
        QTest::newRow("comma inside quotes")
            << QStringLiteral("\"a\",\"b,c\",\"d\"") << QStringList {QStringLiteral("a"), QStringLiteral("b,c"), QStringLiteral("d")} << true;
        // Blanks outside quotes are trimmed, so " y  " gives "y", while blanks inside quotes are
        // kept, as in "z ".
        QTest::newRow("blanks around fields")
            << QStringLiteral("  \"x\" , y  ,\"z \"") << QStringList {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z ")} << true;
        // Characters between a closing quote and the next comma are discarded.
        QTest::newRow("text after closing quote dropped")
            << QStringLiteral("\"a\"junk,\"b\"") << QStringList {QStringLiteral("a"), QStringLiteral("b")} << true;
        QTest::newRow("empty fields")
            << QStringLiteral(",,\"\"") << QStringList {QString(), QString(), QString()} << true;
        // An empty line still gives one empty field, never zero fields.
        QTest::newRow("empty line") << QString() << QStringList {QString()} << true;
        // An unclosed quote returns the text read so far as the last field. complete set to false
        // tells the caller the line was cut.
        QTest::newRow("cut short inside quotes")
            << QStringLiteral("\"Taro\",\"会議") << QStringList {QStringLiteral("Taro"), QStringLiteral("会議")} << false;
    }

    void parsesFieldByField()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QFETCH(bool, complete);
        const QuotedCsv::ParsedLine p = QuotedCsv::parseLine(line);
        QCOMPARE(p.fields, fields);
        QCOMPARE(p.complete, complete);
    }

    void writesNumbersBareAndTextQuoted()
    {
        using namespace QuotedCsv;
        // number() is written bare and text() is always quoted. The comma in "a,b" survives
        // because it sits inside quotes.
        QCOMPARE(formatLine({number(1), text(QStringLiteral("総務部")), text(QStringLiteral("a,b"))}),
                 QStringLiteral("1,\"総務部\",\"a,b\""));
        // formatTextLine quotes every field, including "1" and the empty field, which is written
        // as "".
        QCOMPARE(formatTextLine({QStringLiteral("Taro"), QString(), QStringLiteral("1")}),
                 QStringLiteral("\"Taro\",\"\",\"1\""));
    }

    void writtenFieldsReadBackUnchanged()
    {
        // A quote or a line break would cut the record; they are replaced, and
        // every field still reads back in place.
        const QStringList fields {QStringLiteral("名前"), QStringLiteral("会議, 3F"), QStringLiteral("say \"hi\""),
                                  QStringLiteral("two\r\nlines"), QString()};
        const QuotedCsv::ParsedLine p = QuotedCsv::parseLine(QuotedCsv::formatTextLine(fields));
        QVERIFY(p.complete);
        // All 5 fields come back, the empty last field included.
        QCOMPARE(p.fields.size(), fields.size());
        QCOMPARE(p.fields[0], fields[0]);
        QCOMPARE(p.fields[1], fields[1]);
        // An embedded double quote is replaced by U+201D, so it can no longer close the field.
        QCOMPARE(p.fields[2], QStringLiteral("say \u201Dhi\u201D"));
        // CR and LF each become one space, so "\r\n" turns into two spaces.
        QCOMPARE(p.fields[3], QStringLiteral("two  lines"));
    }
};

// Checks attributes, rename, copy, listing, time stamps, work threads and shared-file writes
// against real files in temporary folders.
class TestFileOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readOnlyAttribute()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("soumu.iki"));
        // A missing path gives -1, not an attribute value.
        QCOMPARE(Fs::attributes(path), -1);
        writeFile(path, "x");
        QCOMPARE(Fs::attributes(path), 32);
        QVERIFY(!Fs::isReadOnly(path));
        QCOMPARE(Fs::setAttributes(path, 1), 0);
        // Setting 1 turns 32 into 33 and makes isReadOnly true, so 1 is the read-only bit and the
        // 32 of a plain file is kept.
        QCOMPARE(Fs::attributes(path), 33);
        QVERIFY(Fs::isReadOnly(path));
        QCOMPARE(Fs::setReadOnly(path, false), 0);
        QVERIFY(!Fs::isReadOnly(path));
        // A folder reports 16.
        QCOMPARE(Fs::attributes(dir.path()), 16);
    }

    void renameNeverReplacesAndCrossesFolders()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("inbox"));
        const QString a = dir.filePath(QStringLiteral("Taro.001"));
        const QString b = dir.filePath(QStringLiteral("inbox/Taro.1"));
        writeFile(a, "one");
        writeFile(b, "two");
        // Unlike POSIX rename(2), an existing target is never replaced: EEXIST is returned and
        // both files keep their contents.
        QCOMPARE(Fs::rename(a, b), EEXIST);
        QCOMPARE(Fs::readBytes(a), QByteArray("one"));
        QCOMPARE(Fs::readBytes(b), QByteArray("two"));
        const QString c = dir.filePath(QStringLiteral("inbox/Taro.2"));
        // The move crosses into a subfolder and changes the name in one call.
        QCOMPARE(Fs::rename(a, c), 0);
        QVERIFY(!Fs::exists(a));
        QCOMPARE(Fs::readBytes(c), QByteArray("one"));
        // Once the source is gone, a repeat call returns ENOENT.
        QCOMPARE(Fs::rename(a, c), ENOENT);
    }

    // The source cannot be given up (here: its folder lets nothing be
    // removed, as a share does with a file held open elsewhere). The rename
    // fails and the file is still under its old name only.
    void renameThatCannotGiveUpTheSourceChangesNothing_data()
    {
        QTest::addColumn<bool>("otherFileSystem");
        QTest::newRow("other folder") << false;
        QTest::newRow("other file system") << true;
    }

    void renameThatCannotGiveUpTheSourceChangesNothing()
    {
        QFETCH(bool, otherFileSystem);
        QTemporaryDir dir;
        const QString held = dir.filePath(QStringLiteral("held"));
        QVERIFY(QDir().mkpath(held));
        const QString from = held + QStringLiteral("/Taro.001");
        writeFile(from, "message");
        std::unique_ptr<QTemporaryDir> otherDir;
        if (otherFileSystem) {
            // The second row puts the target under /dev/shm. The st_dev check below makes sure
            // that really is a different device from the temporary folder, and skips otherwise.
            otherDir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/porlune-XXXXXX"));
            struct stat a, b;
            if (!otherDir->isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &a) != 0
                || ::stat(QFile::encodeName(otherDir->path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
                QSKIP("no second file system at /dev/shm");
        }
        const QString to = otherFileSystem ? otherDir->filePath(QStringLiteral("Taro.1"))
                                           : dir.filePath(QStringLiteral("Taro.1"));
        // The flag is set only after the source file has been written. Afterwards no name can be
        // removed from the folder.
        if (!setAppendOnly(held, true))
            QSKIP("the file system or user cannot make a folder append-only");
        // The scope guard clears the flag on every exit, a failed check included. Otherwise
        // QTemporaryDir could not delete the folder.
        const auto undo = qScopeGuard([&] { setAppendOnly(held, false); });

        // The rename must report an error, leave the source intact and leave nothing under the
        // target name.
        QVERIFY(Fs::rename(from, to) != 0);
        QCOMPARE(Fs::readBytes(from), QByteArray("message"));
        QVERIFY(!Fs::exists(to));
    }

    // A pipe under a name the program reads (a listed message name, a board
    // path) is refused at once; it has no writer, so reading it would never end.
    void readingAPipeIsRefusedWithoutWaiting()
    {
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("Taro.001"));
        // The pipe has no writer, so a plain blocking open for reading would wait forever.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
        // The read happens in a forked child so that a hang cannot freeze the test run. The parent
        // only waits for it.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::alarm(60); // the watchdog ends a child that hangs
            int err = 0;
            const QByteArray bytes = Fs::readBytes(pipe, &err);
            ::_exit(err != 0 && bytes.isEmpty() ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // If the alarm killed the child, WIFEXITED is false and the message explains why.
        QVERIFY2(WIFEXITED(status), "reading the pipe never ended");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void copyReplacesAndKeepsTheTimeStamp()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a"));
        const QString b = dir.filePath(QStringLiteral("a.bak"));
        writeFile(a, "new content");
        writeFile(b, "old");
        // The copy overwrites an existing target.
        QCOMPARE(Fs::copy(a, b), 0);
        QCOMPARE(Fs::readBytes(b), QByteArray("new content"));
        QCOMPARE(Fs::modTimeText(b), Fs::modTimeText(a));
        // The modification time is copied too. It is compared both as formatted text and in
        // nanoseconds.
        QCOMPARE(Fs::stamp(b).mtimeNs, Fs::stamp(a).mtimeNs);
        // A missing source gives ENOENT and leaves the existing target as it was, as the next
        // check shows.
        QCOMPARE(Fs::copy(dir.filePath(QStringLiteral("missing")), b), ENOENT);
        QCOMPARE(Fs::readBytes(b), QByteArray("new content"));
    }

    void listsByPatternInNameOrder()
    {
        QTemporaryDir dir;
        // The names are created out of order, so the order of the result must come from the
        // listing itself.
        for (const char* name : {"Taro.010", "Taro.002", "Taro.001", "Hanako.001", "Taro.1", "soumu.iki"})
            writeFile(dir.filePath(QString::fromLatin1(name)), "x");
        QDir(dir.path()).mkdir(QStringLiteral("Taro.999")); // folders are not files
        QCOMPARE(Fs::list(dir.path(), QStringLiteral("Taro.???")),
                 QStringList({QStringLiteral("Taro.001"), QStringLiteral("Taro.002"), QStringLiteral("Taro.010")}));
        QCOMPARE(Fs::list(dir.path(), QStringLiteral("*.iki")), QStringList {QStringLiteral("soumu.iki")});
        // A folder that does not exist gives an empty list rather than an error.
        QCOMPARE(Fs::list(dir.filePath(QStringLiteral("none")), QStringLiteral("*")), QStringList {});

        // As the share compares names: any case; a link to a file is a file;
        // a pipe, a broken link or a link to a folder under a matching name is not.
        writeFile(dir.filePath(QStringLiteral("taro.003")), "x");
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("Hanako.001")), dir.filePath(QStringLiteral("TARO.004"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("Taro.005"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("Taro.999")), dir.filePath(QStringLiteral("Taro.006"))));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("Taro.007"))).constData(), 0600), 0);
        // The upper-case pattern matches any case. taro.003 sits between Taro.002 and TARO.004, so
        // sorting also ignores case. Taro.005 to Taro.007 are dropped by their kind.
        QCOMPARE(Fs::list(dir.path(), QStringLiteral("TARO.???")),
                 (QStringList {QStringLiteral("Taro.001"), QStringLiteral("Taro.002"), QStringLiteral("taro.003"),
                               QStringLiteral("TARO.004"), QStringLiteral("Taro.010")}));
        // Several patterns give one list per pattern, in the same order. "*a*.00?" picks up
        // Hanako.001 and the .001 to .004 names but not Taro.010.
        const QList<QStringList> both = Fs::list(dir.path(), {QStringLiteral("*a*.00?"), QStringLiteral("*.iki")});
        // QList::value returns an empty list for a missing entry, so a short result fails the
        // compare instead of crashing.
        QCOMPARE(both.value(0), (QStringList {QStringLiteral("Hanako.001"), QStringLiteral("Taro.001"), QStringLiteral("Taro.002"),
                                              QStringLiteral("taro.003"), QStringLiteral("TARO.004")}));
        QCOMPARE(both.value(1), QStringList {QStringLiteral("soumu.iki")});
    }

    // Work on a shared folder runs off the calling thread, whose timers go on
    // meanwhile: the work here waits for a tick of the caller's timer.
    void workThreadLetsTheCallersEventsRun()
    {
        // The flag is atomic because the caller's thread sets it while the worker thread reads it.
        std::atomic<bool> ticked {false};
        // A zero-delay timer fires only when the caller's event loop runs, so seeing the tick
        // proves that runWaitingFor keeps processing events while it waits.
        QTimer::singleShot(0, [&] { ticked = true; });
        Qt::HANDLE worker = nullptr;
        const bool sawTick = WorkThread::runWaitingFor([&] {
            worker = QThread::currentThreadId();
            // The 5 s deadline makes a runner that blocks events return false instead of hanging
            // the test.
            QDeadlineTimer deadline(5000);
            while (!ticked && !deadline.hasExpired())
                QThread::msleep(5);
            return ticked.load();
        });
        QVERIFY(sawTick);
        // The work ran on a thread other than the caller's.
        QVERIFY(worker != QThread::currentThreadId());
        // Off the application's thread it runs in place.
        bool inPlace = false;
        // From a thread that is not the application's thread, runWaiting calls the function on
        // that same thread.
        std::unique_ptr<QThread> other(QThread::create([&] {
            const Qt::HANDLE self = QThread::currentThreadId();
            WorkThread::runWaiting([&] { inPlace = QThread::currentThreadId() == self; });
        }));
        other->start();
        QVERIFY(other->wait(5000));
        QVERIFY(inPlace);
    }

    void stampSeesARewriteWithinTheSameSecond()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("b.iki"));
        writeFile(path, "\"Taro\",\"A\"");
        const Fs::FileStamp before = Fs::stamp(path);
        // The new content is the same size and is written at once, so size and whole seconds alone
        // may match.
        QCOMPARE(SharedFile::replace(path, "\"Taro\",\"B\"", false), 0); // same size
        const Fs::FileStamp after = Fs::stamp(path);
        QVERIFY(after.exists);
        // The stamps must still differ, as they can through the nanosecond time that FileStamp
        // carries.
        QVERIFY(!(before == after));
        // modTimeText has the form YYYY/MM/DD HH:MM:SS.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(Fs::modTimeText(path)).hasMatch());
        QVERIFY(!Fs::stamp(dir.filePath(QStringLiteral("x"))).exists);
    }

    void sharedReplaceKeepsTheBackupAndLeavesNoTemporaryFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("b.iki"));
        // true asks for a backup. There is no previous file yet, so no .bak is made.
        QCOMPARE(SharedFile::replace(path, "first", true), 0);
        QVERIFY(!Fs::exists(path + QStringLiteral(".bak"))); // nothing to keep yet
        QCOMPARE(SharedFile::replace(path, "second", true), 0);
        QCOMPARE(Fs::readBytes(path), QByteArray("second"));
        // The second replace keeps the previous content as the .bak file.
        QCOMPARE(Fs::readBytes(path + QStringLiteral(".bak")), QByteArray("first"));
        writeFile(path, QByteArray()); // an emptied file does not overwrite the backup
        QCOMPARE(SharedFile::replace(path, "third", true), 0);
        // Empty content is not backed up, so the .bak still holds "first".
        QCOMPARE(Fs::readBytes(path + QStringLiteral(".bak")), QByteArray("first"));
        // Only the file and its backup remain, so no temporary file used by replace is left
        // behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList({QStringLiteral("b.iki"), QStringLiteral("b.iki.bak")}));
    }

    void sharedCreateNewNeverOverwrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Taro.001"));
        QCOMPARE(SharedFile::createNew(path, "mine"), 0);
        // The second call fails with EEXIST, and the first content and the single file name stay
        // as they were.
        QCOMPARE(SharedFile::createNew(path, "theirs"), EEXIST);
        QCOMPARE(Fs::readBytes(path), QByteArray("mine"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("Taro.001")});
    }
};

// Checks that one folder can be locked by one copy at a time, that the lock interoperates with
// QLockFile, and how leftover or foreign lock files are handled.
class TestInstanceLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneCopyPerFolder()
    {
        QTemporaryDir a, b;
        InstanceLock first(a.path());
        QVERIFY(first.tryAcquire());
        InstanceLock second(a.path());
        // A second lock on the same folder fails while the first is held.
        QVERIFY(!second.tryAcquire());
        InstanceLock other(b.path()); // another user's folder on the same machine
        // A lock on a different folder is independent.
        QVERIFY(other.tryAcquire());
        first.release();
        // A failed tryAcquire can be retried on the same object once the holder releases.
        QVERIFY(second.tryAcquire());
    }

    // Another build's lock through QLockFile and ours read each other: the
    // same file, the same description of the holder, the same file lock.
    void lockIsTheOneQLockFileKnows()
    {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(InstanceLock::lockFileName());
        {
            InstanceLock ours(dir.path());
            QVERIFY(ours.tryAcquire());
            QLockFile theirs(path);
            theirs.setStaleLockTime(0);
            // tryLock fails with LockFailedError because our lock is live.
            QVERIFY(!theirs.tryLock(0));
            QCOMPARE(theirs.error(), QLockFile::LockFailedError);
            qint64 pid = 0;
            QString host, app;
            // The holder details QLockFile reads back are this process's pid, host name and
            // executable name.
            QVERIFY(theirs.getLockInfo(&pid, &host, &app));
            QCOMPARE(pid, QCoreApplication::applicationPid());
            QCOMPARE(host, QSysInfo::machineHostName());
            QCOMPARE(app, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
            QVERIFY(!theirs.removeStaleLockFile()); // the file lock is held
        }
        // Destroying the lock removes the file.
        QVERIFY(!Fs::exists(path)); // given back when the copy ends

        QLockFile theirs(path);
        QVERIFY(theirs.tryLock(0));
        InstanceLock ours(dir.path());
        // The reverse also holds: while QLockFile holds the lock, ours fails, and it succeeds
        // after unlock.
        QVERIFY(!ours.tryAcquire());
        theirs.unlock();
        QVERIFY(ours.tryAcquire());
    }

    void lockOfACrashedCopyIsTakenOver()
    {
        QTemporaryDir dir;
        const pid_t child = ::fork();
        if (child == 0) {
            InstanceLock lock(dir.path());
            ::_exit(lock.tryAcquire() ? 0 : 1); // dies holding the lock
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY(Fs::exists(QDir(dir.path()).filePath(InstanceLock::lockFileName())));
        InstanceLock next(dir.path());
        // The holder process no longer exists, so the leftover file is taken over.
        QVERIFY(next.tryAcquire());
    }

    void lockNamingNoHolder()
    {
        // A lock file left empty (a power cut right after the start that made
        // it) is taken over; one emptied under a live holder is not.
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(InstanceLock::lockFileName());
        QCOMPARE(Fs::writeBytes(path, QByteArray()), 0);
        InstanceLock first(dir.path());
        // An empty lock file with no live file lock is taken over.
        QVERIFY(first.tryAcquire());

        QCOMPARE(Fs::writeBytes(path, QByteArray()), 0);
        InstanceLock second(dir.path());
        // Emptying the file while first holds the lock does not let second in, so the held lock
        // decides and not the file content alone.
        QVERIFY(!second.tryAcquire());
        QVERIFY(first.isHeld());
        QVERIFY(Fs::exists(path));
    }

    void lockWrittenOnAnotherMachine_data()
    {
        // What the lock file says of its holder: a process that is alive here,
        // on the machine named by host and identity.
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("machineId");
        QTest::addColumn<bool>("acquired");
        const QByteArray here = QSysInfo::machineHostName().toUtf8();
        // The rows vary host and identity. A foreign host with a foreign or missing identity is
        // taken over, but this machine's identity under a foreign host is not, so the identity
        // outweighs the name.
        QTest::newRow("another machine") << QByteArray("pc-soumu-07") << QByteArray("0f0e0d0c0b0a09080706050403020100") << true;
        QTest::newRow("another machine, no identity") << QByteArray("pc-soumu-07") << QByteArray() << true;
        QTest::newRow("this machine renamed") << QByteArray("pc-soumu-07") << QSysInfo::machineUniqueId() << false;
        QTest::newRow("this machine") << here << QSysInfo::machineUniqueId() << false;
    }

    void lockWrittenOnAnotherMachine()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, machineId);
        QFETCH(bool, acquired);
        QTemporaryDir dir;
        // The lock file's lines are pid, application name and host, optionally followed by machine
        // identity and boot identity. This process's own pid is used, so the pid is always alive
        // and only host and identity decide.
        QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
            + QCoreApplication::applicationName().toUtf8() + '\n' + host + '\n';
        if (!machineId.isEmpty())
            holder += machineId + '\n' + QSysInfo::bootUniqueId() + '\n';
        const QString path = QDir(dir.path()).filePath(InstanceLock::lockFileName());
        QCOMPARE(Fs::writeBytes(path, holder), 0);
        InstanceLock lock(dir.path());
        QCOMPARE(lock.tryAcquire(), acquired);
        if (!acquired)
            QCOMPARE(Fs::readBytes(path), holder); // a live holder here is left alone
    }
};

// Checks that QtMessageBox shows the request as given and maps the pressed or default button to a
// MsgResult.
class TestQtMessageBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheRequestAndReturnsThePressedButton()
    {
        QtMessageBox service;
        QString seenText, seenTitle;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QStringList captions;
        QString defaultCaption;
        // The zero-delay timer fires inside the modal loop of show(). It records what the box
        // displays, then clicks No. A QVERIFY here returns only from the lambda.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seenText = box->text();
            seenTitle = box->windowTitle();
            seenIcon = box->icon();
            for (QAbstractButton* b : box->buttons())
                captions.append(b->text());
            defaultCaption = box->defaultButton()->text();
            box->button(QMessageBox::No)->click();
        });
        // The request gives the text, the title, a question icon, Yes/No buttons and default index
        // 1, which is the second button, No.
        const MsgResult r = service.show({QStringLiteral("上書きしますか？"), QStringLiteral("確認"),
                                          MsgIcon::Question, MsgButtons::YesNo, 1, true});
        // The result follows the button clicked, not the default.
        QCOMPARE(r, MsgResult::No);
        QCOMPARE(seenText, QStringLiteral("上書きしますか？"));
        QCOMPARE(seenTitle, QStringLiteral("確認"));
        QCOMPARE(seenIcon, QMessageBox::Question);
        QCOMPARE(captions.size(), 2);
        // The default button's caption is the second button's caption, with its mnemonic.
        QCOMPARE(defaultCaption, QStringLiteral("いいえ(&N)"));
    }

    void defaultAnswerIsTheDefaultButton_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("answer");
        QTest::newRow("ok") << int(MsgButtons::Ok) << 0 << int(MsgResult::Ok);
        QTest::newRow("yes/no, second") << int(MsgButtons::YesNo) << 1 << int(MsgResult::No);
        QTest::newRow("yes/no/cancel, third") << int(MsgButtons::YesNoCancel) << 2 << int(MsgResult::Cancel);
        // Index 5 is beyond the two buttons of OkCancel, so the first button, Ok, becomes the
        // answer.
        QTest::newRow("out of range falls to first") << int(MsgButtons::OkCancel) << 5 << int(MsgResult::Ok);
    }

    void defaultAnswerIsTheDefaultButton()
    {
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, answer);
        MsgBoxRequest r;
        // The rows hold ints, so they are cast back to the enum before building the request.
        r.buttons = MsgButtons(buttons);
        r.defaultButton = defaultButton;
        // defaultAnswer works out the answer from the request alone, without showing a box.
        QCOMPARE(int(defaultAnswer(r)), answer);
    }
};

// The five test classes are handed to the test main from support/TestMain.h. The moc include that
// follows supplies the Q_OBJECT code for classes declared in this .cpp file.
PORLUNE_TEST_MAIN(TestTextCodec, TestQuotedCsv, TestFileOps, TestInstanceLock, TestQtMessageBox)

#include "tst_platform.moc"
