// The composing window driven by control name: lists, addressees, templates,
// colours, the send end to end, its refusals, and the e-mail button.
#include "board/BoardAccess.h"
#include "app/frmMain.h"
#include "messaging/ComposeSend.h"
#include "messaging/MailNames.h"
#include "messaging/MailtoLink.h"
#include "messaging/MessageFile.h"
#include "messaging/MessageSender.h"
#include "messaging/frmMailSend.h"
#include "messaging/ScheduledMail.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/QuotedCsv.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"
#include "core/SharedRoutines.h"
#include "support/FileSizeCap.h"
#include "support/Controls.h"
#include "support/TestContext.h"
#include "support/TestMain.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

// Sender stores this name as setting 26, so every drop, receipt copy and log record names it as
// the sender.
const QString kMe = QStringLiteral("山田太郎");
// People on the boards: kSato, kSuzuki and kTakahashi sit on 総務部, and kNakamura and kKobayashi on
// 営業部. Each delivered copy in the mail place is named after its addressee plus a number such as
// ".001".
const QString kSato = QStringLiteral("佐藤花子");
const QString kSuzuki = QStringLiteral("鈴木一郎");
const QString kTakahashi = QStringLiteral("高橋健");
// kNakamura has login 0 and kKobayashi has login 1, so only kKobayashi gets the '*' mark in the
// list and is picked by chkLogAll.
const QString kNakamura = QStringLiteral("中村翔太");
const QString kKobayashi = QStringLiteral("小林美咲");
// The list shows this text for both separator rows of 総務部, whatever their login fields hold, and a
// separator never adds a name to the addressee line.
const QString kSep = QString(28, u'-');
// Seeded into the log by Sender. When a test expects nothing logged, it compares the whole log
// with these bytes. When it expects a send, the new record must follow them untouched.
const QByteArray kOldLog = "old record\r\n-----------------------------------\r\n";

// Looks up list k by its object name lstName<k>. Lists follow the cboGroup order, so list 1
// belongs to 営業部.
QListWidget* list(QObject* w, int k)
{
    return control<QListWidget>(w, QStringLiteral("lstName%1").arg(k));
}

// Clicks any QAbstractButton by name, so check boxes, radio buttons and push buttons all take the
// same path as a user click, signals included.
void click(QObject* w, const char* name)
{
    control<QAbstractButton>(w, QString::fromLatin1(name))->click();
}

// Sets the check state directly, without a click. The tests read txtAtesaki right after, so the
// addressee line is expected to follow item changes at once. QVERIFY2 ends the calling slot's step
// when the index is past the list's end.
void check(QObject* w, int board, int entry, bool on = true)
{
    QListWidgetItem* item = list(w, board)->item(entry);
    QVERIFY2(item, "no such entry");
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Returns the checked row indices in list order. After chkLogAll on 総務部 this is {0, 4}, the two
// logged-in people.
QList<int> checkedEntries(QObject* w, int board)
{
    QList<int> out;
    QListWidget* l = list(w, board);
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->checkState() == Qt::Checked)
            out.append(i);
    return out;
}

// Returns each row's text as displayed, prefix included: '*' for logged in, ' ' for logged out,
// kSep for a separator.
QStringList entryTexts(QObject* w, int board)
{
    QStringList out;
    QListWidget* l = list(w, board);
    for (int i = 0; i < l->count(); ++i)
        out.append(l->item(i)->text());
    return out;
}

// Reads the addressee line: the 宛先： prefix, then each addressed name followed by a comma, in board
// order.
QString atesaki(QObject* w)
{
    return control<QLineEdit>(w, QStringLiteral("txtAtesaki"))->text();
}

// Reads the WindowText colour of a named widget. The tests compare it with red (255,0,0), black,
// or the application's default button text colour.
QColor textColour(QObject* w, const char* name)
{
    return control<QWidget>(w, QString::fromLatin1(name))->palette().color(QPalette::WindowText);
}

// Builds one board row as a quoted CSV line: name, a fixed status, the login field, a fixed time,
// an empty field, a fixed number and an optional mail address. Only the name, the login and the
// mail address vary between tests.
QString boardLine(const QString& name, const QString& login, const QString& mail = QString())
{
    return QuotedCsv::formatTextLine({name, QStringLiteral("在席"), login, QStringLiteral("06/14 09:00"),
                                      QString(), QStringLiteral("123"), mail});
}

// The shared folder of a small office: a board list with three boards (the
// third not shown to our user) and the mail place.
struct Office {
    // Holds every shared file of the office; all of them live inside it.
    QTemporaryDir dir;
    // Absolute paths inside dir. banList is the board list naming the three board files, and
    // mailPlace is where delivered copies appear.
    QString mailPlace, banList, board1, board2, board3;
    Office()
    {
        mailPlace = dir.filePath(QStringLiteral("mail"));
        Fs::makeDir(mailPlace);
        board1 = dir.filePath(QStringLiteral("soumu.iki"));
        board2 = dir.filePath(QStringLiteral("eigyo.iki"));
        board3 = dir.filePath(QStringLiteral("kaihatsu.iki"));
        // Board 1 is written through writeBoard1 so that rowsAreThoseTheWindowShowed can later
        // rewrite it with an extra row on top.
        writeBoard1({});
        // Both 営業部 rows carry mail addresses; the mail button test relies on kKobayashi's.
        TextFile::writeLines(board2, {boardLine(kNakamura, QStringLiteral("0"), QStringLiteral("nakamura@example.jp")),
                                      boardLine(kKobayashi, QStringLiteral("1"), QStringLiteral("kobayashi@example.jp"))});
        // The third board exists only to be left out: with Sender's default shown string, cboGroup
        // lists two boards.
        TextFile::writeLines(board3, {boardLine(QStringLiteral("伊藤"), QStringLiteral("1"))});
        banList = dir.filePath(QStringLiteral("ban.txt"));
        // Each line gives the board number, display name and file path. The tests expect 総務部 at
        // cboGroup index 0 and 営業部 at index 1.
        TextFile::writeLines(banList, {QStringLiteral("1,\"総務部\",\"%1\"").arg(board1),
                                       QStringLiteral("2,\"営業部\",\"%1\"").arg(board2),
                                       QStringLiteral("3,\"開発部\",\"%1\"").arg(board3)});
    }
    // 総務部: a logged-in person, a separator row as the board editor writes it,
    // a logged-out person, a separator row with an empty login field, and a
    // logged-in person without a mail address.
    void writeBoard1(const QStringList& before)
    {
        // Rows passed in before go on top and shift every later index by one. With the default
        // empty list the five rows sit at indices 0 to 4, which the tests address by number.
        QStringList lines = before;
        lines << boardLine(kSato, QStringLiteral("1"), QStringLiteral("sato@example.jp"))
              << boardLine(QStringLiteral("区切り線"), QStringLiteral("9"))
              << boardLine(kSuzuki, QStringLiteral("0"), QStringLiteral("suzuki@example.jp"))
              << boardLine(QStringLiteral("区切り線"), QString())
              << boardLine(kTakahashi, QStringLiteral("1"));
        TextFile::writeLines(board1, lines);
    }
    // Every file now in the mail place, that is, the delivered copies.
    QStringList drops() const { return Fs::list(mailPlace, QStringLiteral("*")); }
};

// Our user, set up to send: name, mail place, message folders, a message log
// that already holds a record, and the board table read from the board list.
struct Sender {
    // Gives the sender its own program folder, settings and the recording message box that box()
    // exposes. Tests read the requests shown and queue answers on it.
    TestUser user;
    // Both settings 23 and 24 receive this string. With the default the tests expect only the
    // first two boards in cboGroup.
    explicit Sender(const Office& office, const QString& shown = QStringLiteral("22111111111111111111"))
    {
        user.loadSettings();
        IniFile& ini = ctx().iniFile();
        // Setting 19 points at the board list, 29 at the mail place, 26 names the sender and 32
        // names the message log file.
        ini.store(19, office.banList);
        ini.store(23, shown);
        ini.store(24, shown);
        ini.store(26, kMe);
        ini.store(29, office.mailPlace);
        ini.store(32, path(QStringLiteral("msglog.txt")));
        // The message folders must exist before any send. Receipt copies land in RCV and scheduled
        // messages in TIM.
        for (const QString& sub : {MailNames::tmpFolder(), MailNames::timFolder(), MailNames::rcvFolder()})
            Fs::makeDir(path(sub));
        // Seeds the log with kOldLog so that appends can be checked byte for byte.
        Fs::writeBytes(logPath(), kOldLog);
        // Banfile_Read fills ctx().board().entries from the board list. The composing window
        // builds its lists from that table and later flags read-only boards in it.
        Banfile_Read(ctx());
    }
    AppContext& ctx() { return user.ctx(); }
    RecordingMessageBox& box() { return user.box(); }
    QString path(const QString& name) const { return Paths::join(user.folder(), name); }
    QString logPath() const { return path(QStringLiteral("msglog.txt")); }
    // Raw log bytes; the log is Shift-JIS, so text checks decode them with Sjis::decode first.
    QByteArray logBytes() const { return Fs::readBytes(logPath()); }
    // Lists one message folder such as RCV or TIM, so tests can count receipt copies and waiting
    // scheduled files.
    QStringList files(const QString& sub) const { return Fs::list(path(sub), QStringLiteral("*")); }
    // The settings file as a fresh start of the program reads it.
    int storedSetting(int number)
    {
        // A second TestUser on the same folder reads the settings file afresh. This checks what
        // was written to disk, not just the value held in ctx().settings().
        TestUser again(user.folder());
        again.loadSettings();
        return again.ctx().settings().intValue(number);
    }
    std::unique_ptr<frmMailSend> open(int group = 0, int gridRow = -1)
    {
        // Origin carries the main window's board index and current grid row. A gridRow of -1 means
        // no row, so nothing is preselected.
        return std::make_unique<frmMailSend>(ctx(), nullptr, frmMailSend::Origin {group, gridRow});
    }
};

// The tests never exec the dialog, so the window counts as open as long as QDialog::finished has
// not fired.
bool isOpen(QSignalSpy& finished)
{
    return finished.isEmpty();
}

// Registered as the mailto handler through QDesktopServices::setUrlHandler. It records each URL
// the mail button opens, so no mail client starts.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // URLs in the order they were opened; the tests expect one at most.
    QList<QUrl> urls;
public Q_SLOTS:
    // The slot name must match the "open" string passed to setUrlHandler, which invokes it by
    // name.
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

// Drives frmMailSend through its named controls. Each slot builds its own Office and Sender, so
// only the clipboard is shared between slots, and init clears it.
class ComposeWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before every slot. Clearing the clipboard keeps text left by one slot out
    // of the next, since templates pass through it.
    void init()
    {
        QGuiApplication::clipboard()->clear();
    }

    void listsShowEveryShownBoardWithItsRows()
    {
        Office office;
        Sender me(office);
        // Made read-only before opening so the window detects it while filling the lists. The slot
        // makes it writable again at its end.
        Fs::setReadOnly(office.board2, true);
        // The main window's row table holds its own board; opening must not change that.
        Ikifile_Read(me.ctx(), office.board1);
        const QList<BoardRow> mainRows = me.ctx().board().rows;

        auto w = me.open();
        QCOMPARE(w->windowTitle(), QStringLiteral("メッセージ作成"));
        auto* group = control<QComboBox>(w.get(), QStringLiteral("cboGroup"));
        // Only two boards: the third board's place in the shown string keeps it out.
        QCOMPARE(group->count(), 2);
        QCOMPARE(group->itemText(0), QStringLiteral("総務部"));
        QCOMPARE(group->itemText(1), QStringLiteral("営業部"));
        // 総務部 in file order: '*' for login 1, ' ' for login 0, kSep for both separator rows
        // whatever their login field.
        QCOMPARE(entryTexts(w.get(), 0), (QStringList {u'*' + kSato, kSep, u' ' + kSuzuki, kSep, u'*' + kTakahashi}));
        QCOMPARE(entryTexts(w.get(), 1), (QStringList {u' ' + kNakamura, u'*' + kKobayashi}));
        // Lists beyond the shown boards exist but stay empty; ListCount is the fixed number of
        // lstName controls.
        for (int k = 2; k < frmMailSend::ListCount; ++k)
            QCOMPARE(list(w.get(), k)->count(), 0);

        // Only the chosen board's list is visible.
        QVERIFY(!list(w.get(), 0)->isHidden());
        QVERIFY(list(w.get(), 1)->isHidden());
        // Switching the board swaps which list is visible; only the chosen board's list is ever
        // shown.
        group->setCurrentIndex(1);
        QVERIFY(list(w.get(), 0)->isHidden());
        QVERIFY(!list(w.get(), 1)->isHidden());

        // The read-only board's list is green and the board table knows it now.
        QCOMPARE(list(w.get(), 1)->palette().color(QPalette::Text), QColor(0, 192, 0));
        QCOMPARE(list(w.get(), 0)->palette().color(QPalette::Text), QColor(0, 0, 0));
        // The read-only flag is written into the same entries Banfile_Read filled, for 営業部 only.
        QVERIFY(me.ctx().board().entries[1].readOnly);
        QVERIFY(!me.ctx().board().entries[0].readOnly);
        QCOMPARE(me.ctx().board().rows, mainRows);

        // The time labels start at the test clock's current moment, date and time to the second.
        QCOMPARE(control<QLabel>(w.get(), QStringLiteral("lblYMD"))->text(), QStringLiteral("2006/06/14"));
        QCOMPARE(control<QLabel>(w.get(), QStringLiteral("lblHM"))->text(), QStringLiteral("09:05:07"));
        // The send-now option starts chosen, with cmdTime enabled.
        QVERIFY(control<QRadioButton>(w.get(), QStringLiteral("optTimer1"))->isChecked());
        QVERIFY(control<QPushButton>(w.get(), QStringLiteral("cmdTime"))->isEnabled());
        // With nothing checked, the addressee line is just the prefix.
        QCOMPARE(atesaki(w.get()), QStringLiteral("宛先："));
        // A normal opening shows no message box.
        QVERIFY(me.box().shown().isEmpty());
        Fs::setReadOnly(office.board2, false);
    }

    void preselectionFromTheMainGrid_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("gridRow");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("preselected");
        // Group 1, row 1 is kKobayashi: the window opens on 営業部 with that entry checked and named
        // in the line.
        QTest::newRow("second board, second row") << 1 << 1 << QStringLiteral("宛先：") + kKobayashi + u',' << 1;
        QTest::newRow("no current row") << 1 << -1 << QStringLiteral("宛先：") << -1;
        // Row 5 is past 営業部's two rows, so this is treated like no row: preselected() gives -1 and
        // nothing is checked.
        QTest::newRow("row past the board's end") << 1 << 5 << QStringLiteral("宛先：") << -1;
        // Row 1 of 総務部 is a separator. It is checked and reported as preselected, yet adds no name
        // to the line.
        QTest::newRow("separator row: checked, never addressed") << 0 << 1 << QStringLiteral("宛先：") << 1;
    }
    void preselectionFromTheMainGrid()
    {
        QFETCH(int, group);
        QFETCH(int, gridRow);
        QFETCH(QString, line);
        QFETCH(int, preselected);
        Office office;
        Sender me(office);
        auto w = me.open(group, gridRow);
        // preselected() reports the list row checked from the grid, or -1 when there is none.
        QCOMPARE(w->preselected(), preselected);
        QCOMPARE(control<QComboBox>(w.get(), QStringLiteral("cboGroup"))->currentIndex(), group);
        QVERIFY(!list(w.get(), group)->isHidden());
        // Exactly the preselected entry is checked, or nothing when preselected() is -1.
        QCOMPARE(checkedEntries(w.get(), group), preselected >= 0 ? QList<int> {preselected} : QList<int> {});
        QCOMPARE(atesaki(w.get()), line);
    }

    void bulkChanges_data()
    {
        QTest::addColumn<int>("visible");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("gridRow"); // on 総務部
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<QString>("line");
        const QString all = QStringLiteral("chkAll");
        const QString login = QStringLiteral("chkLogAll");
        const QString to = QStringLiteral("宛先：");
        // chkAll checks all five rows, separators included, but the line names only the three
        // people.
        QTest::newRow("全員 checks every entry") << 0 << QStringList {all} << 2 << QList<int> {0, 1, 2, 3, 4}
                                              << to + kSato + u',' + kSuzuki + u',' + kTakahashi + u',';
        // Clearing chkAll unchecks everything except the grid's row 2, kSuzuki, which stays
        // checked and addressed.
        QTest::newRow("全員 cleared keeps the grid's person") << 0 << QStringList {all, all} << 2 << QList<int> {2}
                                                           << to + kSuzuki + u',';
        QTest::newRow("全員 cleared without a grid person") << 0 << QStringList {all, all} << -1 << QList<int> {} << to;
        // With 営業部 visible, clearing chkAll leaves that list empty. kSuzuki, checked on 総務部 at
        // opening, stays in the line.
        QTest::newRow("全員 cleared on another board") << 1 << QStringList {all, all} << 2 << QList<int> {}
                                                    << to + kSuzuki + u',';
        // chkLogAll checks only the '*' entries, rows 0 and 4.
        QTest::newRow("ﾛｸﾞｲﾝ全員 checks the * entries") << 0 << QStringList {login} << -1 << QList<int> {0, 4}
                                                    << to + kSato + u',' + kTakahashi + u',';
        // The grid's row 2 is unchecked too: chkLogAll keeps only logged-in rows, and kSuzuki is
        // logged out.
        QTest::newRow("ﾛｸﾞｲﾝ全員 unchecks the rest") << 0 << QStringList {login} << 2 << QList<int> {0, 4}
                                                 << to + kSato + u',' + kTakahashi + u',';
        // Clearing chkLogAll falls back to the grid's person alone, as clearing chkAll does.
        QTest::newRow("ﾛｸﾞｲﾝ全員 cleared keeps the grid's person") << 0 << QStringList {login, login} << 2
                                                             << QList<int> {2} << to + kSuzuki + u',';
        // chkLogAll after chkAll trims the full set down to the logged-in rows.
        QTest::newRow("全員 then ﾛｸﾞｲﾝ全員") << 0 << QStringList {all, login} << -1 << QList<int> {0, 4}
                                         << to + kSato + u',' + kTakahashi + u',';
        // On 営業部 only kKobayashi, row 1, is logged in.
        QTest::newRow("ﾛｸﾞｲﾝ全員 on the second board") << 1 << QStringList {login} << -1 << QList<int> {1}
                                                   << to + kKobayashi + u',';
    }
    void bulkChanges()
    {
        QFETCH(int, visible);
        QFETCH(QStringList, clicks);
        QFETCH(int, gridRow);
        QFETCH(QList<int>, checked);
        QFETCH(QString, line);
        Office office;
        Sender me(office);
        auto w = me.open(0, gridRow);
        // Shows the board under test first; the bulk boxes act on the visible list.
        control<QComboBox>(w.get(), QStringLiteral("cboGroup"))->setCurrentIndex(visible);
        // A current row is set so that the test can see the bulk change clear it back to -1.
        list(w.get(), visible)->setCurrentRow(0);
        for (const QString& box : clicks)
            control<QCheckBox>(w.get(), box)->click();
        QCOMPARE(checkedEntries(w.get(), visible), checked);
        QCOMPARE(list(w.get(), visible)->currentRow(), -1);
        QCOMPARE(atesaki(w.get()), line);
    }

    void addresseeLineFollowsBoardOrder()
    {
        Office office;
        Sender me(office);
        auto w = me.open();
        control<QComboBox>(w.get(), QStringLiteral("cboGroup"))->setCurrentIndex(1);
        // kKobayashi is checked first, on 営業部.
        check(w.get(), 1, 1);
        QCOMPARE(atesaki(w.get()), QStringLiteral("宛先：") + kKobayashi + u',');
        control<QComboBox>(w.get(), QStringLiteral("cboGroup"))->setCurrentIndex(0);
        // kSuzuki is checked second but comes first in the line: names follow board order, 総務部
        // before 営業部, not click order.
        check(w.get(), 0, 2);
        check(w.get(), 0, 3); // a separator adds nothing
        QCOMPARE(atesaki(w.get()), QStringLiteral("宛先：") + kSuzuki + u',' + kKobayashi + u',');
        // Unchecking removes only that name and leaves the order of the rest.
        check(w.get(), 0, 2, false);
        QCOMPARE(atesaki(w.get()), QStringLiteral("宛先：") + kKobayashi + u',');

        // The message file and the log record list them in the same order.
        check(w.get(), 0, 2);
        // chkLog on, so the send appends a record whose addressee line is checked below.
        control<QCheckBox>(w.get(), QStringLiteral("chkLog"))->setChecked(true);
        click(w.get(), "cmdSend");
        // One copy per addressee, each numbered .001. The listing puts kKobayashi's file before
        // kSuzuki's.
        QCOMPARE(office.drops(), (QStringList {kKobayashi + QStringLiteral(".001"), kSuzuki + QStringLiteral(".001")}));
        const MessageReadResult r = MessageFormat::read(Paths::join(office.mailPlace, kKobayashi + QStringLiteral(".001")));
        // The addressee field in the file drops the 宛先： prefix but keeps every trailing comma, in
        // board order.
        QCOMPARE(r.message.addressees, kSuzuki + u',' + kKobayashi + u',');
        // The log is decoded from Shift-JIS before searching. The record's addressee line sits
        // between CR LF breaks.
        QVERIFY(Sjis::decode(me.logBytes()).contains(QStringLiteral("\r\n宛先：") + kSuzuki + u',' + kKobayashi + QStringLiteral(",\r\n")));
    }

    void templatesGoInThroughTheClipboard()
    {
        Office office;
        Sender me(office);
        // template.ini holds one template per line. The empty middle line yields no item, so the
        // combo has two entries and the third line is item 1.
        TextFile::writeLines(me.path(QStringLiteral("template.ini")),
                             {QStringLiteral("お世話になっております。"), QString(), QStringLiteral("至急ご連絡ください。")});
        // Text already on the clipboard, to show that picking a template replaces it.
        QGuiApplication::clipboard()->setText(QStringLiteral("前からあった内容"));
        auto w = me.open();
        auto* teikei = control<QComboBox>(w.get(), QStringLiteral("cboTeikei"));
        QCOMPARE(teikei->count(), 2);
        QCOMPARE(teikei->itemText(1), QStringLiteral("至急ご連絡ください。"));

        auto* memo = control<QPlainTextEdit>(w.get(), QStringLiteral("txtMemo"));
        memo->setPlainText(QStringLiteral("A選択B"));
        // Selects the two characters between A and B, positions 1 to 3, so the inserted template
        // replaces that selection.
        QTextCursor c = memo->textCursor();
        c.setPosition(1);
        c.setPosition(3, QTextCursor::KeepAnchor);
        memo->setTextCursor(c);
        teikei->setCurrentIndex(1);
        // Emitted by hand because setCurrentIndex emits currentIndexChanged, not activated, and
        // the window inserts on activation.
        Q_EMIT teikei->activated(1);
        QCOMPARE(memo->toPlainText(), QStringLiteral("A至急ご連絡ください。B"));
        // The template goes in through the clipboard, which afterwards holds it instead of the
        // earlier text.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("至急ご連絡ください。"));

        // The same template again, at the caret.
        Q_EMIT teikei->activated(1);
        QCOMPARE(memo->toPlainText(), QStringLiteral("A至急ご連絡ください。至急ご連絡ください。B"));
    }

    void templateFileMissingOrUnusable()
    {
        Office office;
        {
            Sender me(office);
            auto w = me.open();
            // A missing template.ini is created empty on opening. The combo stays empty and no box
            // appears.
            QVERIFY(Fs::isFile(me.path(QStringLiteral("template.ini"))));
            QCOMPARE(Fs::length(me.path(QStringLiteral("template.ini"))), 0);
            QCOMPARE(control<QComboBox>(w.get(), QStringLiteral("cboTeikei"))->count(), 0);
            QVERIFY(me.box().shown().isEmpty());
        }
        {
            Sender me(office);
            const QString path = me.path(QStringLiteral("template.ini"));
            Fs::makeDir(path); // cannot be read as a file
            auto w = me.open();
            // Exactly one box, naming the load routine, the path and an open error. Only the start
            // of the text is fixed, so the error code can be any value.
            QCOMPARE(me.box().shown().size(), 1);
            QVERIFY(me.box().shown()[0].text.startsWith(QStringLiteral("(frmMailSend_Form_Load)") + path
                                                        + QStringLiteral(" open error! err code = ")));
            QCOMPARE(me.box().shown()[0].title, QStringLiteral("Porlune"));
            // The window is still usable: the send time is shown.
            QCOMPARE(control<QLabel>(w.get(), QStringLiteral("lblYMD"))->text(), QStringLiteral("2006/06/14"));
            QCOMPARE(control<QComboBox>(w.get(), QStringLiteral("cboTeikei"))->count(), 0);
        }
    }

    void receiptBoxAndTimerOptionColours()
    {
        Office office;
        Sender me(office);
        // Setting 35 on makes chkReceive start checked.
        me.ctx().iniFile().store(35, QStringLiteral("1"));
        auto w = me.open();
        auto* receive = control<QCheckBox>(w.get(), QStringLiteral("chkReceive"));
        QVERIFY(receive->isChecked());
        // Checked shows red text. Unchecking returns it to the application's default button text
        // colour for that widget, not plain black.
        QCOMPARE(textColour(w.get(), "chkReceive"), QColor(255, 0, 0));
        receive->click();
        QCOMPARE(textColour(w.get(), "chkReceive"), QApplication::palette(receive).color(QPalette::ButtonText));
        receive->click();
        QCOMPARE(textColour(w.get(), "chkReceive"), QColor(255, 0, 0));

        // The chosen timer option is red and the other black; send-now is chosen at opening.
        const QColor red(255, 0, 0), black(0, 0, 0);
        QCOMPARE(textColour(w.get(), "optTimer1"), red);
        QCOMPARE(textColour(w.get(), "optTimer0"), black);
        // Choosing the scheduled option also turns both time labels red, marking the time that
        // will be used.
        click(w.get(), "optTimer0");
        for (const char* name : {"optTimer0", "lblYMD", "lblHM"})
            QCOMPARE(textColour(w.get(), name), red);
        QCOMPARE(textColour(w.get(), "optTimer1"), black);
        // Back to send-now, the labels and optTimer0 return to black.
        click(w.get(), "optTimer1");
        for (const char* name : {"optTimer0", "lblYMD", "lblHM"})
            QCOMPARE(textColour(w.get(), name), black);
        QCOMPARE(textColour(w.get(), "optTimer1"), red);
    }

    void sendDeliversLogsAndAdvancesTheMailId_data()
    {
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<int>("mailId");
        QTest::addColumn<int>("storedAfter");
        // Without a receipt, each copy carries mail ID 0 and setting 44 stays at 7.
        QTest::newRow("open, no receipt") << false << false << 7 << 7;
        // With a receipt, the copies carry ID 7 and setting 44 moves on to 8.
        QTest::newRow("sealed with receipt, ID 7") << true << true << 7 << 8;
        // ID 999 is used as is, and the next stored ID wraps to 1, not 1000.
        QTest::newRow("receipt with ID 999") << true << false << 999 << 1;
    }
    void sendDeliversLogsAndAdvancesTheMailId()
    {
        QFETCH(bool, receipt);
        QFETCH(bool, sealed);
        QFETCH(int, mailId);
        QFETCH(int, storedAfter);
        Office office;
        Sender me(office);
        // Setting 44 is the ID the next message with a receipt goes out with.
        me.ctx().iniFile().store(44, QString::number(mailId));
        // Opened on 総務部 row 0, so kSato is preselected; checking row 2 adds kSuzuki.
        auto w = me.open(0, 0);
        QSignalSpy finished(w.get(), &QDialog::finished);
        check(w.get(), 0, 2);
        // The newline splits the text into two textLines in each copy. The log record writes the
        // lines with CR LF.
        control<QPlainTextEdit>(w.get(), QStringLiteral("txtMemo"))->setPlainText(QStringLiteral("本文〜一行目\n二行目"));
        control<QCheckBox>(w.get(), QStringLiteral("chkHide"))->setChecked(sealed);
        control<QCheckBox>(w.get(), QStringLiteral("chkReceive"))->setChecked(receipt);
        control<QCheckBox>(w.get(), QStringLiteral("chkLog"))->setChecked(true);
        click(w.get(), "cmdSend");

        // A successful send shows no box at all.
        QCOMPARE(me.box().texts(), QStringList {});
        QCOMPARE(finished.size(), 1);
        // Success closes the window as accepted.
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(office.drops(), (QStringList {kSato + QStringLiteral(".001"), kSuzuki + QStringLiteral(".001")}));
        for (const QString& name : {kSato, kSuzuki}) {
            const QString drop = Paths::join(office.mailPlace, name + QStringLiteral(".001"));
            const MessageReadResult r = MessageFormat::read(drop);
            // intact() checks that the file read back in full before its fields are compared.
            QVERIFY(r.intact());
            QCOMPARE(r.message.addressees, kSato + u',' + kSuzuki + u',');
            QCOMPARE(r.message.sender, kMe);
            QCOMPARE(r.message.sentAt, QStringLiteral("2006/06/14 09:05:07"));
            QCOMPARE(r.message.sealed, sealed ? QStringLiteral("1") : QStringLiteral("0"));
            QCOMPARE(r.message.receipt, receipt ? QStringLiteral("1") : QStringLiteral("0"));
            // Without a receipt the ID field is 0, whatever setting 44 holds.
            QCOMPARE(r.message.mailId, receipt ? QString::number(mailId) : QStringLiteral("0"));
            QCOMPARE(r.message.textLines, (QStringList {QStringLiteral("本文〜一行目"), QStringLiteral("二行目")}));
            // Receipt copies go to RCV, named RCV + addressee + '.' + ID, and hold the same bytes
            // as the delivered copy.
            const QString rcv = Paths::join(me.path(QStringLiteral("RCV")),
                                            QStringLiteral("RCV") + name + u'.' + QString::number(mailId));
            QCOMPARE(Fs::isFile(rcv), receipt);
            if (receipt)
                QCOMPARE(Fs::readBytes(rcv), Fs::readBytes(drop));
        }
        // One RCV copy per addressee when a receipt is asked for, none otherwise.
        QCOMPARE(me.files(QStringLiteral("RCV")).size(), receipt ? 2 : 0);

        // The record is appended to what the log held, in Shift-JIS ("〜" as 81 60).
        const QByteArray record = "\x88\xb6\x90\xe6\x81" "F\x8d\xb2\x93\xa1\x89\xd4\x8eq,\x97\xe9\x96\xd8\x88\xea\x98Y,"
                                  "\x0d\x0a\x0d\x0a\x96{\x95\xb6\x81`\x88\xea\x8ds\x96\xda\x0d\x0a\x93\xf1\x8ds\x96\xda"
                                  "\x0d\x0a\x0d\x0a\x91\x97\x90M\x8e\xd2\x81" "F\x8eR\x93" "c\x91\xbe\x98Y 2006/06/14 "
                                  "09:05:07\x0d\x0a-----------------------------------\x0d\x0a";
        // Comparing the whole log proves that the old record is untouched and exactly one record
        // follows it.
        QCOMPARE(me.logBytes(), kOldLog + record);

        // Both the in-memory value and the file on disk hold the advanced ID, so a restart does
        // not reuse it.
        QCOMPARE(me.ctx().settings().intValue(44), storedAfter);
        QCOMPARE(me.storedSetting(44), storedAfter);
    }

    void onlySeparatorsChecked()
    {
        Office office;
        Sender me(office);
        auto w = me.open();
        QSignalSpy finished(w.get(), &QDialog::finished);
        check(w.get(), 0, 1);
        check(w.get(), 0, 3);
        // Two separators checked: the line stays at its prefix, yet the send is not refused as
        // nothing checked.
        QCOMPARE(atesaki(w.get()), QStringLiteral("宛先："));
        control<QPlainTextEdit>(w.get(), QStringLiteral("txtMemo"))->setPlainText(QStringLiteral("連絡"));
        control<QCheckBox>(w.get(), QStringLiteral("chkLog"))->setChecked(true);
        click(w.get(), "cmdSend");

        QVERIFY(me.box().shown().isEmpty());
        QCOMPARE(finished.size(), 1);
        // No copy goes out, but message.tmp is still written with empty addressees and the text.
        QVERIFY(office.drops().isEmpty());
        const MessageReadResult tmp = MessageFormat::read(me.path(QStringLiteral("message.tmp")));
        QVERIFY(tmp.intact());
        QCOMPARE(tmp.message.addressees, QString());
        QCOMPARE(tmp.message.textLines, QStringList {QStringLiteral("連絡")});
        // The appended record's lines are the bare prefix, a blank line, the text, a blank line,
        // the sender line with its time, and 35 dashes.
        const QStringList logLines = TextFile::splitLines(Sjis::decode(me.logBytes().mid(kOldLog.size())));
        QCOMPARE(logLines, (QStringList {QStringLiteral("宛先："), QString(), QStringLiteral("連絡"), QString(),
                                         QStringLiteral("送信者：山田太郎 2006/06/14 09:05:07"), QString(35, u'-')}));
    }

    void scheduledSend_data()
    {
        QTest::addColumn<int>("answerValue");
        QTest::addColumn<QString>("earliestBefore");
        QTest::addColumn<QString>("earliestAfter");
        // 99999999999999 is the value the check resets to once nothing waits. OK lowers it to this
        // message's send-time digits.
        QTest::newRow("OK lowers the earliest send time")
            << int(MsgResult::Ok) << QStringLiteral("99999999999999") << QStringLiteral("20060614090507");
        // An earlier time already waiting is kept: only a smaller digit string replaces it.
        QTest::newRow("OK keeps an earlier one")
            << int(MsgResult::Ok) << QStringLiteral("20060101000000") << QStringLiteral("20060101000000");
        // Cancel leaves the earliest time as it was and writes nothing.
        QTest::newRow("Cancel writes nothing")
            << int(MsgResult::Cancel) << QStringLiteral("99999999999999") << QStringLiteral("99999999999999");
    }
    void scheduledSend()
    {
        QFETCH(int, answerValue);
        // The answer travels through the data table as an int and is cast back here.
        const MsgResult answer = MsgResult(answerValue);
        QFETCH(QString, earliestBefore);
        QFETCH(QString, earliestAfter);
        Office office;
        Sender me(office);
        me.ctx().iniFile().store(44, QStringLiteral("12"));
        // earliestSendTime() gives writable access, so the starting value is set directly.
        me.ctx().earliestSendTime() = earliestBefore;
        auto w = me.open(0, 0);
        QSignalSpy finished(w.get(), &QDialog::finished);
        // 営業部 row 0 is kNakamura, added to kSato, who was preselected from row 0 of 総務部.
        control<QComboBox>(w.get(), QStringLiteral("cboGroup"))->setCurrentIndex(1);
        check(w.get(), 1, 0);
        control<QPlainTextEdit>(w.get(), QStringLiteral("txtMemo"))->setPlainText(QStringLiteral("定時の連絡"));
        control<QCheckBox>(w.get(), QStringLiteral("chkReceive"))->setChecked(true);
        control<QCheckBox>(w.get(), QStringLiteral("chkLog"))->setChecked(true);
        // optTimer0 chooses sending at the time shown in the labels instead of at once.
        click(w.get(), "optTimer0");
        // The recorder gives this answer to the next box instead of waiting for a user.
        me.box().queueAnswer(answer);
        click(w.get(), "cmdSend");

        QCOMPARE(me.box().shown().size(), 1);
        const MsgBoxRequest& asked = me.box().shown()[0];
        QCOMPARE(asked.text, QStringLiteral("2006/06/14 09:05:07にメッセージを送信します\r\nよろしいですか？"));
        QCOMPARE(asked.title, QStringLiteral("タイマー送信の確認"));
        QCOMPARE(asked.icon, MsgIcon::Question);
        QCOMPARE(asked.buttons, MsgButtons::OkCancel);
        QVERIFY(asked.systemModal);
        QCOMPARE(me.ctx().earliestSendTime(), earliestAfter);
        QVERIFY(office.drops().isEmpty());
        QVERIFY(me.files(QStringLiteral("RCV")).isEmpty()); // made when it goes out
        if (answer == MsgResult::Cancel) {
            QVERIFY(isOpen(finished));
            // On Cancel there is no message.tmp, no TIM file, no log record, and setting 44 stays
            // at 12.
            QVERIFY(!Fs::exists(me.path(QStringLiteral("message.tmp"))));
            QVERIFY(me.files(QStringLiteral("TIM")).isEmpty());
            QCOMPARE(me.logBytes(), kOldLog);
            QCOMPARE(me.storedSetting(44), 12);
            return;
        }
        QCOMPARE(finished.size(), 1);
        // Each addressee gets its own file in TIM, named send-time digits + name + ".001".
        const QStringList waiting {QStringLiteral("20060614090507") + kSato + QStringLiteral(".001"),
                                   QStringLiteral("20060614090507") + kNakamura + QStringLiteral(".001")};
        // The listing puts kNakamura's file before kSato's.
        QCOMPARE(me.files(QStringLiteral("TIM")), (QStringList {waiting[1], waiting[0]}));
        const MessageReadResult r = MessageFormat::read(Paths::join(me.path(QStringLiteral("TIM")), waiting[0]));
        QCOMPARE(r.message.addressees, kSato + u',' + kNakamura + u',');
        // The ID 12 is fixed in the stored message when it is scheduled, while setting 44 moves on
        // to 13 at once.
        QCOMPARE(r.message.mailId, QStringLiteral("12"));
        QVERIFY(Sjis::decode(me.logBytes()).contains(QStringLiteral("宛先：") + kSato + u',' + kNakamura + u','));
        QCOMPARE(me.storedSetting(44), 13);

        // The due check of the main window's timer really sends them, each once.
        DispatchFailure failure;
        // TimerMail_Check returns true when it sent something. Here it empties TIM, makes both
        // copies and both RCV files, and resets the earliest time.
        QVERIFY(TimerMail_Check(me.ctx(), failure));
        QVERIFY(me.files(QStringLiteral("TIM")).isEmpty());
        QCOMPARE(office.drops().size(), 2);
        QCOMPARE(me.files(QStringLiteral("RCV")).size(), 2);
        QCOMPARE(me.ctx().earliestSendTime(), QStringLiteral("99999999999999"));
        // A second check finds nothing waiting: it returns false and makes no new copy.
        QVERIFY(!TimerMail_Check(me.ctx(), failure));
        QCOMPARE(office.drops().size(), 2);
    }

    void readOnlyBoardBlocksTheSendUntilUnchecked()
    {
        Office office;
        Sender me(office);
        Fs::setReadOnly(office.board2, true);
        auto w = me.open(0, 0);
        QSignalSpy finished(w.get(), &QDialog::finished);
        control<QComboBox>(w.get(), QStringLiteral("cboGroup"))->setCurrentIndex(1);
        // kKobayashi, on the read-only board.
        check(w.get(), 1, 1);
        control<QCheckBox>(w.get(), QStringLiteral("chkLog"))->setChecked(true);

        // The first answer is Cancel: the box asks whether to correct the addressees, and Cancel
        // leaves every check as it was.
        me.box().queueAnswer(MsgResult::Cancel);
        click(w.get(), "cmdSend");
        QCOMPARE(me.box().shown().size(), 1);
        const MsgBoxRequest asked = me.box().shown()[0];
        QCOMPARE(asked.text, QStringLiteral("読み取り専用掲示板のユーザにメッセージを送ることは出来ません\r\n"
                                            "宛先を修正してもよろしいですか？"));
        QCOMPARE(asked.title, QStringLiteral("送信先の確認"));
        QCOMPARE(asked.icon, MsgIcon::Exclamation);
        QCOMPARE(asked.buttons, MsgButtons::OkCancel);
        QCOMPARE(asked.defaultButton, 1);
        QVERIFY(asked.systemModal);
        QCOMPARE(checkedEntries(w.get(), 1), QList<int> {1});

        // OK unchecks every entry on the read-only board and leaves kSato, preselected on 総務部, as
        // the only addressee.
        me.box().queueAnswer(MsgResult::Ok);
        click(w.get(), "cmdSend");
        QCOMPARE(me.box().shown().size(), 2);
        QVERIFY(checkedEntries(w.get(), 1).isEmpty());
        QCOMPARE(checkedEntries(w.get(), 0), QList<int> {0});
        QCOMPARE(atesaki(w.get()), QStringLiteral("宛先：") + kSato + u',');
        // Neither answer sent anything.
        QVERIFY(isOpen(finished));
        QVERIFY(office.drops().isEmpty());
        QVERIFY(!Fs::exists(me.path(QStringLiteral("message.tmp"))));
        QCOMPARE(me.logBytes(), kOldLog);

        // A third press needs no box, since no read-only addressee remains, so the message goes to
        // kSato alone.
        click(w.get(), "cmdSend");
        QCOMPARE(me.box().shown().size(), 2);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(office.drops(), QStringList {kSato + QStringLiteral(".001")});
        Fs::setReadOnly(office.board2, false);
    }

    void nothingCheckedIsRefused()
    {
        Office office;
        Sender me(office);
        UrlCatcher catcher;
        // Opened without a grid row, so nothing is checked for either button.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
        auto w = me.open();
        QSignalSpy finished(w.get(), &QDialog::finished);
        click(w.get(), "cmdSend");
        click(w.get(), "cmdMail");
        // Unregistered before the checks, so a failing check cannot leave the handler registered
        // for later slots.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        // Both the send and the mail button refuse with the same stop box, one each.
        QCOMPARE(me.box().shown().size(), 2);
        for (const MsgBoxRequest& r : me.box().shown()) {
            QCOMPARE(r.text, QStringLiteral("送信先が選択されていません"));
            QCOMPARE(r.title, QStringLiteral("送信エラー"));
            QCOMPARE(r.icon, MsgIcon::Stop);
            QVERIFY(r.systemModal);
        }
        // No URL reached the handler and no message.tmp was made.
        QVERIFY(catcher.urls.isEmpty());
        QVERIFY(isOpen(finished));
        QVERIFY(!Fs::exists(me.path(QStringLiteral("message.tmp"))));
    }

    void rowsAreThoseTheWindowShowed()
    {
        Office office;
        Sender me(office);
        // Opened on row 2, so kSuzuki is preselected from the rows read at opening.
        auto w = me.open(0, 2);
        // Another copy puts a new row on top of the board meanwhile.
        office.writeBoard1({boardLine(QStringLiteral("新人"), QStringLiteral("1"))});
        click(w.get(), "cmdSend");
        // The copy still goes to kSuzuki, not to whoever sits at row 2 in the rewritten file: the
        // window addresses the rows it showed.
        QCOMPARE(office.drops(), QStringList {kSuzuki + QStringLiteral(".001")});
    }

    void partOfTheCopiesFail()
    {
        Office office;
        Sender me(office);
        // ID 5 makes it visible which ID the delivered copy used.
        me.ctx().iniFile().store(44, QStringLiteral("5"));
        // Sato's box in the mail place is full.
        for (int n = 1; n <= 999; ++n)
            Fs::writeBytes(Paths::join(office.mailPlace, MailNames::dropFileName(kSato, n)), QByteArray());
        auto w = me.open(0, 0);
        QSignalSpy finished(w.get(), &QDialog::finished);
        check(w.get(), 0, 2);
        control<QCheckBox>(w.get(), QStringLiteral("chkReceive"))->setChecked(true);
        control<QCheckBox>(w.get(), QStringLiteral("chkLog"))->setChecked(true);
        click(w.get(), "cmdSend");

        // One box, the text MessageSender::fullText gives for kSato, and no other.
        QCOMPARE(me.box().texts(), QStringList {MessageSender::fullText(kSato)});
        QVERIFY(Fs::isFile(Paths::join(office.mailPlace, kSuzuki + QStringLiteral(".001"))));
        // Only the addressee that was reached gets an RCV copy, with ID 5.
        QCOMPARE(me.files(QStringLiteral("RCV")), QStringList {QStringLiteral("RCV") + kSuzuki + QStringLiteral(".5")});
        // The window stays with only the addressee still to reach.
        QVERIFY(isOpen(finished));
        // Only kSato stays checked, ready for another try; kSuzuki, already served, is unchecked.
        QCOMPARE(checkedEntries(w.get(), 0), QList<int> {0});
        QCOMPARE(atesaki(w.get()), QStringLiteral("宛先：") + kSato + u',');
        // The log records only kSuzuki, the addressee actually reached.
        QVERIFY(Sjis::decode(me.logBytes()).contains(QStringLiteral("\r\n宛先：") + kSuzuki + QStringLiteral(",\r\n")));
        // ID 5 was used by the delivered copy, so the stored ID becomes 6.
        QCOMPARE(me.storedSetting(44), 6);
    }

    void everyCopyFails()
    {
        Office office;
        Sender me(office);
        me.ctx().iniFile().store(44, QStringLiteral("5"));
        // Setting 29 now names a folder that was never made, so no copy can be written.
        me.ctx().iniFile().store(29, office.dir.filePath(QStringLiteral("gone")));
        auto w = me.open(0, 0);
        QSignalSpy finished(w.get(), &QDialog::finished);
        control<QCheckBox>(w.get(), QStringLiteral("chkReceive"))->setChecked(true);
        control<QCheckBox>(w.get(), QStringLiteral("chkLog"))->setChecked(true);
        click(w.get(), "cmdSend");
        QCOMPARE(me.box().shown().size(), 1);
        // One box from the send handler; only the start of its text is fixed.
        QVERIFY(me.box().shown()[0].text.startsWith(QStringLiteral("(frmMailSend_cmdSend_Click)")));
        QVERIFY(isOpen(finished));
        // The window stays with the preselected entry checked, and the log, ID 5 and RCV are
        // unchanged.
        QCOMPARE(checkedEntries(w.get(), 0), QList<int> {0});
        QCOMPARE(me.logBytes(), kOldLog);
        QCOMPARE(me.storedSetting(44), 5);
        QVERIFY(me.files(QStringLiteral("RCV")).isEmpty());
    }

    void nameThatCannotBeAFileNameRefusesTheWholeSend()
    {
        Office office;
        // 営業部 becomes a single row whose name the window must refuse as a file name.
        TextFile::writeLines(office.board2, {boardLine(QStringLiteral("中村.翔太"), QStringLiteral("1"))});
        Sender me(office);
        auto w = me.open(0, 0);
        QSignalSpy finished(w.get(), &QDialog::finished);
        check(w.get(), 1, 0);
        control<QCheckBox>(w.get(), QStringLiteral("chkLog"))->setChecked(true);
        // kSato, preselected and valid, gets nothing either: the one bad name stops the whole send
        // before any copy or log record.
        click(w.get(), "cmdSend");
        QCOMPARE(me.box().shown().size(), 1);
        QCOMPARE(me.box().shown()[0].title, QStringLiteral("送信エラー"));
        QVERIFY(me.box().shown()[0].text.contains(QStringLiteral("中村.翔太")));
        QVERIFY(isOpen(finished));
        QVERIFY(office.drops().isEmpty());
        QCOMPARE(me.logBytes(), kOldLog);
    }

    void missingLogIsReportedAndTheSendGoesOn()
    {
        Office office;
        Sender me(office);
        // Removes the log so the record has nowhere to go.
        Fs::remove(me.logPath());
        auto w = me.open(0, 0);
        QSignalSpy finished(w.get(), &QDialog::finished);
        control<QCheckBox>(w.get(), QStringLiteral("chkReceive"))->setChecked(true);
        control<QCheckBox>(w.get(), QStringLiteral("chkLog"))->setChecked(true);
        click(w.get(), "cmdSend");
        // One box reports the missing log. The send still completes, and the log is not created by
        // it.
        QCOMPARE(me.box().shown().size(), 1);
        QCOMPARE(me.box().shown()[0].title, QStringLiteral("ファイルが見つかりません"));
        QVERIFY(me.box().shown()[0].text.startsWith(QStringLiteral("ログを書き込むファイルが見つかりません")));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!Fs::exists(me.logPath()));
        QCOMPARE(office.drops(), QStringList {kSato + QStringLiteral(".001")});
        // The ID advanced to 2 even without a log record, since a receipt copy went out.
        QCOMPARE(me.storedSetting(44), 2);
    }

    void logThatCannotBeWrittenStillUsesTheMailId()
    {
        Office office;
        Sender me(office);
        // Room for what the log holds and not one byte more.
        QByteArray big(64 * 1024, 'x');
        Fs::writeBytes(me.logPath(), big);
        auto w = me.open(0, 0);
        QSignalSpy finished(w.get(), &QDialog::finished);
        control<QCheckBox>(w.get(), QStringLiteral("chkReceive"))->setChecked(true);
        control<QCheckBox>(w.get(), QStringLiteral("chkLog"))->setChecked(true);
        {
            // The block scopes cap to the click, so the reads and settings checks below run
            // without it. active() must be true, or the failed write would never happen.
            FileSizeCap cap(rlim_t(big.size()));
            QVERIFY(cap.active());
            click(w.get(), "cmdSend");
        }

        QCOMPARE(me.box().shown().size(), 1);
        // The box names the send handler followed by the log path.
        QVERIFY(me.box().shown()[0].text.startsWith(QStringLiteral("(frmMailSend_cmdSend_Click)") + me.logPath()));
        // A full disk is a write error: the log was opened.
        QVERIFY2(me.box().shown()[0].text.contains(QStringLiteral(" write error! err code = ")),
                 qPrintable(me.box().shown()[0].text));
        // The log holds exactly its earlier bytes; no partial record is left behind.
        QCOMPARE(Fs::readBytes(me.logPath()), big);
        // The delivered copy stands, even though logging failed.
        QCOMPARE(office.drops(), QStringList {kSato + QStringLiteral(".001")});
        // The message went out with ID 1 and "RCV佐藤花子.1" waits for its receipt:
        // the next message must not reuse that ID, nor go out a second time.
        QCOMPARE(me.storedSetting(44), 2);
        // The window still closes: a log failure does not undo a delivered send.
        QCOMPARE(finished.size(), 1);
    }

    void layoutAndPresetsAreSavedOnClosing_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << false;
        // The maximized row expects fixed values in settings 30, 31, 53 and 54, not the geometry
        // the slot sets.
        QTest::newRow("maximized keeps the old size") << true;
    }
    void layoutAndPresetsAreSavedOnClosing()
    {
        QFETCH(bool, maximized);
        Office office;
        Sender me(office);
        {
            auto w = me.open();
            // Sizes are given in twips so settings 30 and 31 can be compared directly: height
            // 6000, width 9000.
            w->resize(Twips::toPixels(9000), Twips::toPixels(6000));
            // x 720 and y 1440 twips are expected back in settings 53 and 54.
            w->move(Twips::toPixels(720), Twips::toPixels(1440));
            if (maximized)
                w->setWindowState(Qt::WindowMaximized);
            control<QCheckBox>(w.get(), QStringLiteral("chkHide"))->setChecked(true);
            control<QCheckBox>(w.get(), QStringLiteral("chkLog"))->setChecked(true);
            // cmdCancel closes without sending; the settings checks below show that closing saves
            // the layout and the check-box presets.
            click(w.get(), "cmdCancel");
        }
        // Settings 34, 35 and 36 hold chkHide on, chkReceive off and chkLog on.
        QCOMPARE(me.storedSetting(34), 1);
        QCOMPARE(me.storedSetting(35), 0);
        QCOMPARE(me.storedSetting(36), 1);
        QCOMPARE(me.storedSetting(30), maximized ? 6105 : 6000);
        QCOMPARE(me.storedSetting(31), maximized ? 6705 : 9000);
        QCOMPARE(me.storedSetting(53), maximized ? 4000 : 720);
        QCOMPARE(me.storedSetting(54), maximized ? 1000 : 1440);

        // A fresh window reads the presets back, and also the size when it was not maximized.
        auto again = me.open();
        QVERIFY(control<QCheckBox>(again.get(), QStringLiteral("chkHide"))->isChecked());
        QVERIFY(!control<QCheckBox>(again.get(), QStringLiteral("chkReceive"))->isChecked());
        QVERIFY(control<QCheckBox>(again.get(), QStringLiteral("chkLog"))->isChecked());
        if (!maximized)
            QCOMPARE(again->size(), QSize(Twips::toPixels(9000), Twips::toPixels(6000)));
    }

    void mailButtonHandsAddressesAndTextToTheMailClient()
    {
        Office office;
        Sender me(office);
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
        auto w = me.open(0, 0);
        QSignalSpy finished(w.get(), &QDialog::finished);
        check(w.get(), 0, 1); // separator: no address
        check(w.get(), 0, 4); // no address on the board
        // kKobayashi has an address; with kSato, preselected from row 0, these are the only two
        // addresses among the checked rows.
        check(w.get(), 1, 1);
        // The '&' and the newline test escaping: the body must decode back intact, with CR LF.
        control<QPlainTextEdit>(w.get(), QStringLiteral("txtMemo"))->setPlainText(QStringLiteral("会議は15時から\n場所：A&B室"));
        click(w.get(), "cmdMail");
        // Unregistered before the checks so a failure cannot leave the handler in place.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));

        QCOMPARE(catcher.urls.size(), 1);
        const QUrl url = catcher.urls[0];
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        // The checked addresses in board order, joined by commas with no spaces.
        QCOMPARE(url.path(QUrl::FullyDecoded), QStringLiteral("sato@example.jp,kobayashi@example.jp"));
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 QStringLiteral("会議は15時から\r\n場所：A&B室"));
        QVERIFY(me.box().shown().isEmpty());
        // The mail button neither closes the window nor makes a copy in the mail place.
        QVERIFY(isOpen(finished));
        QVERIFY(office.drops().isEmpty());
    }

    void mainWindowMenuOpensTheWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mailPlace"); // "-" for the office's
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("line"); // empty: refused
        // Missing either the user name or the mail place refuses with one stop box and no window.
        QTest::newRow("no user name") << QString() << QStringLiteral("-") << false << QString();
        QTest::newRow("no mail place") << kMe << QString() << false << QString();
        // A grid double-click goes through the same refusal as the menu.
        QTest::newRow("grid double-click refused too") << QString() << QStringLiteral("-") << true << QString();
        QTest::newRow("menu") << kMe << QStringLiteral("-") << false << QStringLiteral("宛先：") + kSuzuki + u',';
        QTest::newRow("grid double-click") << kMe << QStringLiteral("-") << true
                                           << QStringLiteral("宛先：") + kSuzuki + u',';
    }
    void mainWindowMenuOpensTheWindow()
    {
        QFETCH(QString, name);
        QFETCH(QString, mailPlace);
        QFETCH(bool, doubleClick);
        QFETCH(QString, line);
        Office office;
        Sender me(office);
        me.ctx().iniFile().store(26, name);
        // "-" stands for the office's own mail place; an empty string leaves the setting empty.
        me.ctx().iniFile().store(29, mailPlace == u"-" ? office.mailPlace : mailPlace);
        frmMain main(me.ctx());
        main.Form_Load();
        // Form_Load starts Timer1, which the window must stop while it is up.
        QVERIFY(main.Timer1.isActive());
        auto* grid = control<QTableWidget>(&main, QStringLiteral("DataGrid1"));
        // Grid row 2 of the first board is kSuzuki, the expected addressee for both ways in.
        grid->setCurrentCell(2, 1);

        bool opened = false;
        QString shownLine;
        bool pollStopped = false;
        // Queued only when a window is expected. The zero-delay timer fires inside its modal loop,
        // inspects the modal widget and closes it.
        if (!line.isEmpty())
            QTimer::singleShot(0, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (auto* w = qobject_cast<frmMailSend*>(modal)) {
                    opened = true;
                    shownLine = atesaki(w);
                    // Records whether both Timer1 and Timer2 were stopped while the window was up.
                    pollStopped = !main.Timer1.isActive() && !main.Timer2.isActive();
                    click(w, "cmdCancel");
                } else if (modal) {
                    // Any other modal widget is closed so the loop cannot hang the test.
                    modal->close();
                }
            });
        if (doubleClick)
            Q_EMIT grid->cellDoubleClicked(2, 1);
        else
            control<QAction>(&main, QStringLiteral("mnuMassage"))->trigger();

        if (line.isEmpty()) {
            QCOMPARE(me.box().shown().size(), 1);
            const MsgBoxRequest r = me.box().shown()[0];
            QCOMPARE(r.text, QStringLiteral("ユーザ名もしくは、メールの置き場所が正しく設定されていません。"));
            QCOMPARE(r.title, QStringLiteral("メッセージ作成エラー"));
            QCOMPARE(r.icon, MsgIcon::Stop);
            QVERIFY(r.systemModal);
            return;
        }
        QVERIFY(opened);
        QCOMPARE(shownLine, line);
        QVERIFY(pollStopped);
        // Timer1 runs again once the window closes, and no box was shown.
        QVERIFY(main.Timer1.isActive());
        QVERIFY(me.box().shown().isEmpty());
    }

    // A box during the composing window's loading (here an unreadable template
    // list) lets window messages run: the poll and the mail mark are already
    // stopped then, so no message window opens over the loading.
    void messageTimersStopBeforeTheComposingWindowLoads()
    {
        Office office;
        Sender me(office);
        frmMain main(me.ctx());
        main.Form_Load();
        QVERIFY(main.Timer1.isActive());
        // Setting 39 on, followed by resumeMessageTimers, starts Timer2 too, so both timers run
        // before the menu is used.
        me.ctx().iniFile().store(39, QStringLiteral("1"));
        main.resumeMessageTimers();
        QVERIFY(main.Timer2.isActive());
        // A folder at the template path makes the loading show one error box.
        Fs::makeDir(me.path(QStringLiteral("template.ini")));
        int boxes = 0;
        bool timersStopped = true;
        // onShow runs as each box appears and notes whether both timers were already stopped at
        // that moment.
        me.box().onShow = [&](const MsgBoxRequest&) {
            ++boxes;
            timersStopped = timersStopped && !main.Timer1.isActive() && !main.Timer2.isActive();
        };
        // Closes the composing window once its modal loop has started.
        QTimer::singleShot(0, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        control<QAction>(&main, QStringLiteral("mnuMassage"))->trigger();
        // Cleared before the checks so that no later box calls a lambda holding references to
        // these locals.
        me.box().onShow = nullptr;
        QCOMPARE(boxes, 1);
        QVERIFY(timersStopped);
        QVERIFY(main.Timer1.isActive() && main.Timer2.isActive()); // started again after closing
    }
};

// Tests the window-free helpers: MailtoLink::build and ComposeSend::sendTimeDigits.
class ComposeLogicTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mailtoLink_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("decodedBody");
        // Japanese text must be percent-encoded so that the encoded URL is pure ASCII, and a lone
        // \n must come back as CR LF.
        QTest::newRow("two addresses, Japanese lines")
            << QStringList {QStringLiteral("sato@example.jp"), QStringLiteral("suzuki@example.jp")}
            << QStringLiteral("本文〜です\n二行目") << QStringLiteral("sato@example.jp,suzuki@example.jp")
            << QStringLiteral("本文〜です\r\n二行目");
        // '+', '&', '%', '#', '?' and '=' must survive in both address and body, not be taken as
        // separators.
        QTest::newRow("characters with a meaning in addresses")
            << QStringList {QStringLiteral("a+b@example.jp")} << QStringLiteral("1+1=2 & 50% #1 ?")
            << QStringLiteral("a+b@example.jp") << QStringLiteral("1+1=2 & 50% #1 ?");
        // An existing CR LF is not doubled, and a trailing \n also becomes CR LF.
        QTest::newRow("CR LF stays one break") << QStringList {QStringLiteral("x@example.jp")}
                                               << QStringLiteral("a\r\nb\n") << QStringLiteral("x@example.jp")
                                               << QStringLiteral("a\r\nb\r\n");
        // With no address the path is empty, but the body is still carried.
        QTest::newRow("no address") << QStringList {} << QStringLiteral("本文") << QString() << QStringLiteral("本文");
    }
    void mailtoLink()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QString, body);
        QFETCH(QString, to);
        QFETCH(QString, decodedBody);
        const QUrl url = MailtoLink::build(addresses, body);
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        QCOMPARE(url.path(QUrl::FullyDecoded), to);
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), decodedBody);
        // Every byte of the encoded form is below 0x80 and none is a space.
        const QByteArray encoded = url.toEncoded();
        for (char c : encoded)
            QVERIFY2(uchar(c) < 0x80 && c != ' ', encoded.constData());
        // A mail client that reads "+" as a blank must still see "+".
        QCOMPARE(encoded.mid(encoded.indexOf('?')).contains('+'), false);
    }

    void mailtoWithoutText()
    {
        // An empty body adds no query at all, so the encoded URL is just the scheme and the
        // address.
        const QUrl url = MailtoLink::build({QStringLiteral("x@example.jp")}, QString());
        QCOMPARE(url.toEncoded(), QByteArray("mailto:x@example.jp"));
    }

    void sendTimeDigits_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("digits");
        // Labels as shown give 14 digits, year through second.
        QTest::newRow("as shown") << QStringLiteral("2006/06/14") << QStringLiteral("09:05:07")
                                  << QStringLiteral("20060614090507");
        // One-digit parts are zero-padded: 6 becomes 06, 4 becomes 04, and 9:5:7 becomes 090507.
        QTest::newRow("one-digit parts") << QStringLiteral("2006/6/4") << QStringLiteral("9:5:7")
                                         << QStringLiteral("20060604090507");
        // Only field ranges are checked, not real calendar days, so day 31 in month 2 passes.
        QTest::newRow("31 February passes") << QStringLiteral("2006/02/31") << QStringLiteral("23:59:59")
                                            << QStringLiteral("20060231235959");
        // Every refused input gives an empty string: empty labels, month 13, hour 24, a non-digit,
        // or a missing seconds part.
        QTest::newRow("empty labels") << QString() << QString() << QString();
        QTest::newRow("month 13") << QStringLiteral("2006/13/01") << QStringLiteral("00:00:00") << QString();
        QTest::newRow("hour 24") << QStringLiteral("2006/06/14") << QStringLiteral("24:00:00") << QString();
        QTest::newRow("not digits") << QStringLiteral("2006/0x/14") << QStringLiteral("09:05:07") << QString();
        QTest::newRow("missing second") << QStringLiteral("2006/06/14") << QStringLiteral("09:05") << QString();
    }
    void sendTimeDigits()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, digits);
        QCOMPARE(ComposeSend::sendTimeDigits(date, time), digits);
    }
};

// Both test classes run from this one executable's entry point.
PORLUNE_TEST_MAIN(ComposeWindowTest, ComposeLogicTest)

#include "tst_compose.moc"
