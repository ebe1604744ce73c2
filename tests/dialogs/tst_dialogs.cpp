/*
 * Drives the main window's settings dialogs end to end under Qt Test. Each slot builds a throwaway
 * shared folder holding a board list and two board files, a fresh TestUser program folder, and an
 * frmMain loaded from stored settings. It then fills dialog controls, clicks buttons, and checks
 * what follows in settings records, board files, message boxes and main-window widgets. The
 * helpers write board rows through QuotedCsv and read the login column back, so asserted login
 * state is what the board file holds. File-dialog paths and message-box answers must be queued on
 * the TestUser before the click that uses them.
 */
#include "board/BoardAccess.h"
#include "core/BoardState.h"
#include "app/frmMain.h"
#include "dialogs/frmFilePath.h"
#include "dialogs/frmFilePath2.h"
#include "dialogs/frmKeijiban.h"
#include "dialogs/frmKobetsu.h"
#include "dialogs/frmPass.h"
#include "dialogs/frmUser.h"
#include "platform/FileOps.h"
#include "platform/QuotedCsv.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "support/Controls.h"
#include "support/TestContext.h"
#include "support/TestMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>

#include <memory>

namespace {

// The user name the tests act as: board 1 carries a row for it, and tests that need the boards to
// know the user store it in settings record 26 first.
const QString kMe = QStringLiteral("山田太郎");

// Finds the QPushButton with this object name under w through control and clicks it synchronously,
// so the button's handler has finished before the caller's next check.
void click(QObject* w, const char* name)
{
    control<QPushButton>(w, QString::fromLatin1(name))->click();
}

// Builds one board row of seven CSV fields: the name first, the login flag third (index 2, which
// myLogin and the unload checks read back), then fixed status text, a time and three empty fields.
QString boardLine(const QString& name, const QString& login)
{
    return QuotedCsv::formatTextLine({name, QStringLiteral("帰宅しました"), login, QStringLiteral("12/09 18:00"),
                                      QString(), QString(), QString()});
}

// What an administrator prepared on the shared folder: a board list with two
// boards and common lists. The user's own program folder starts empty.
struct SharedFolder {
    // Removed with the struct, so each test slot works in its own folder and leaves nothing
    // behind.
    QTemporaryDir dir;
    QString banList, board1, board2, whereTxt;
    SharedFolder()
    {
        // Board 1 holds another user logged in ("1") and kMe logged out ("0"), so a login or
        // logout by kMe shows up as a change in that row alone.
        board1 = dir.filePath(QStringLiteral("soumu.iki"));
        board2 = dir.filePath(QStringLiteral("eigyo.iki"));
        TextFile::writeLines(board1, {boardLine(QStringLiteral("佐藤花子"), QStringLiteral("1")), boardLine(kMe, QStringLiteral("0"))});
        TextFile::writeLines(board2, {boardLine(QStringLiteral("中村翔太"), QStringLiteral("0"))});
        // Each list line is a board number, a quoted group name and the quoted absolute board
        // path; the numbers 1 and 2 are what the board choice shows zero-padded as lblID1 and
        // lblID2.
        banList = dir.filePath(QStringLiteral("ban.txt"));
        TextFile::writeLines(banList, {QStringLiteral("1,\"総務部\",\"%1\"").arg(board1),
                                       QStringLiteral("2,\"営業部\",\"%1\"").arg(board2)});
        // The trailing empty line is kept on purpose: after merging with the user's own list it
        // appears as a last, empty item in the destination box.
        whereTxt = dir.filePath(QStringLiteral("where.txt"));
        TextFile::writeLines(whereTxt, {QStringLiteral("会議室"), QString()});
    }
    // Scans board 1 for the row whose first field is kMe and returns its third field; with no such
    // row it returns an empty string, which fails every comparison against "0" or "1" instead of
    // passing.
    QString myLogin() const
    {
        for (const QString& line : TextFile::readLines(board1).lines) {
            const QStringList f = QuotedCsv::parseLine(line).fields;
            if (f.value(0) == kMe)
                return f.value(2);
        }
        return {};
    }
};

// A user whose settings already point at the shared folder and read board 1.
std::unique_ptr<frmMain> configuredMain(TestUser& u, const SharedFolder& shared, const QString& flags = QStringLiteral("22111111111111111111"))
{
    // Settings are loaded before the records are overwritten. Record 19 is the board list path; 23
    // and 24 take one character per board position, and in these tests '2' marks a board as chosen
    // and '1' as not.
    u.loadSettings();
    u.ctx().iniFile().store(19, shared.banList);
    u.ctx().iniFile().store(23, flags);
    u.ctx().iniFile().store(24, flags);
    // The window is built only after the records are stored, because Form_Load is what reads them,
    // opens the board list and logs in on the boards chosen there.
    auto w = std::make_unique<frmMain>(u.ctx());
    w->Form_Load();
    return w;
}

// Reads the raw bytes of one fixed 128-byte record of Porlune.INI, counted from 1: record 25 is
// bytes 3072 to 3199. Comparing these bytes proves a refused change left the file itself
// untouched, not only the cached text.
QByteArray settingRecord(const TestUser& u, int number)
{
    return Fs::readBytes(QDir(u.folder()).filePath(QStringLiteral("Porlune.INI"))).mid((number - 1) * 128, 128);
}

} // namespace

// Every private slot is a Qt Test case; a slot named with _data supplies the rows that the slot of
// the same name runs once each.
class TestDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Walks a fresh user through the board list, the board choice and the user dialog, then checks
    // the board row and the reloaded settings.
    void freshFolderConfiguredThroughTheDialogsEndsWithAWorkingBoard()
    {
        SharedFolder shared;
        TestUser u;
        u.loadSettings();
        // Record 37 nonzero makes Form_Load start the poll timers, so the test can see them stop
        // while a modal dialog is open and restart after it.
        u.ctx().iniFile().store(37, QStringLiteral("60")); // polling on: dialogs pause it
        frmMain w(u.ctx());
        w.Form_Load();
        // With no board list yet the group box holds a single empty item; it gains the group name
        // only after a board is chosen.
        auto* group = control<QComboBox>(&w, QStringLiteral("cboGroup"));
        QCOMPARE(group->count(), 1);
        QCOMPARE(group->itemText(0), QString());

        // The board list, through the menu: the dialog is modal and the
        // message poll is stopped while it is open.
        u.dialogs().queuePath(shared.banList);
        bool pollStoppedMeanwhile = false;
        // A zero-delay timer fires only once the event loop runs again, which happens inside the
        // modal dialog's own loop started by the trigger below, so the lambda finds that dialog as
        // the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<frmFilePath*>(QApplication::activeModalWidget());
            QVERIFY(d);
            // Both timers are sampled while the dialog is up; Timer1 active again after trigger
            // returns shows that closing the dialog resumed the poll.
            pollStoppedMeanwhile = !w.Timer1.isActive() && !w.Timer2.isActive();
            click(d, "cmdKeijiban");
            click(d, "cmdClose");
        });
        // Blocks until the lambda has clicked cmdClose and the dialog's loop ends.
        control<QAction>(&w, QStringLiteral("mnuKyoyu"))->trigger();
        QVERIFY(pollStoppedMeanwhile);
        QVERIFY(w.Timer1.isActive());
        // The chosen list lands in record 19, and the file dialog was asked with the board-list
        // title and a filter that admits only ban.txt.
        QCOMPARE(u.ctx().settings().text(19), shared.banList);
        QCOMPARE(u.dialogs().asked().last().title, QStringLiteral("掲示板リストの指定"));
        QCOMPARE(u.dialogs().asked().last().filter, QStringLiteral("掲示板リスト(ban.txt) (ban.txt)"));

        {
            // The constructor fills one row per board in the list: the group name as the login box
            // caption, the number padded to two digits, and any row past the last board hidden.
            frmKeijiban boards(u.ctx(), w);
            QCOMPARE(control<QCheckBox>(&boards, QStringLiteral("chkLogin1"))->text(), QStringLiteral("総務部"));
            QCOMPARE(control<QLabel>(&boards, QStringLiteral("lblID2"))->text(), QStringLiteral("02"));
            QVERIFY(control<QCheckBox>(&boards, QStringLiteral("chkRead3"))->isHidden());
            // From the empty state both boxes start unchecked; one click each checks them, and
            // cmdOK stores '2' in the first position of records 23 and 24, leaving the rest '1'.
            control<QCheckBox>(&boards, QStringLiteral("chkRead1"))->click();
            control<QCheckBox>(&boards, QStringLiteral("chkLogin1"))->click();
            click(&boards, "cmdOK");
        }
        // Accepting the board choice refills the main window's group box from the boards now read.
        QCOMPARE(group->itemText(0), QStringLiteral("総務部"));
        QCOMPARE(u.ctx().settings().text(23), QStringLiteral("21111111111111111111"));
        QCOMPARE(u.ctx().settings().text(24), QStringLiteral("21111111111111111111"));

        {
            // The name is typed with surrounding spaces; cmdSettei matches it against the rows of
            // board 1 after dropping them, logs in there and stores the trimmed name in record 26.
            frmUser user(u.ctx(), w);
            control<QLineEdit>(&user, QStringLiteral("txtName"))->setText(QStringLiteral(" 山田太郎 "));
            control<QLineEdit>(&user, QStringLiteral("txtNaisen"))->setText(QStringLiteral("101"));
            control<QLineEdit>(&user, QStringLiteral("txtMail"))->setText(QStringLiteral("yamada@example.jp"));
            click(&user, "cmdSettei");
            QCOMPARE(user.result(), int(QDialog::Accepted));
        }
        // The login flipped kMe's row in board 1 from "0" to "1".
        QCOMPARE(shared.myLogin(), QStringLiteral("1"));
        // kMe is the second row of board 1, so grid row 1; after the login its column 0 holds "*"
        // and column 5 the value typed into txtNaisen.
        auto* grid = control<QTableWidget>(&w, QStringLiteral("DataGrid1"));
        QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("*"));
        QCOMPARE(grid->item(1, 5)->text(), QStringLiteral("101"));
        QVERIFY(u.box().shown().isEmpty());

        // A second TestUser on the same folder reloads from disk, so records 26 and 27 are proven
        // written to the settings file, not only held in memory.
        TestUser again(u.folder());
        again.loadSettings();
        QCOMPARE(again.ctx().settings().text(26), kMe);
        QCOMPARE(again.ctx().settings().text(27), QStringLiteral("101"));
    }

    // A name found on no chosen board is refused: the dialog stays open with an error box and no
    // record changes.
    void refusedNameChangesNothing()
    {
        SharedFolder shared;
        TestUser u;
        auto w = configuredMain(u, shared);
        u.ctx().iniFile().store(26, QStringLiteral("佐藤花子"));
        u.ctx().iniFile().store(27, QStringLiteral("102"));
        // Records 25 to 28 are snapshotted as raw bytes after the name and extension are stored,
        // so the later compare covers every field the dialog could write.
        QByteArray before[4];
        for (int k = 0; k < 4; ++k)
            before[k] = settingRecord(u, 25 + k);

        frmUser user(u.ctx(), *w);
        control<QLineEdit>(&user, QStringLiteral("txtName"))->setText(QStringLiteral("知らない人"));
        control<QLineEdit>(&user, QStringLiteral("txtNaisen"))->setText(QStringLiteral("999"));
        click(&user, "cmdSettei");
        // The refusal leaves the dialog rejected, shows exactly one box with the stop icon, and
        // clears txtName for a new try.
        QCOMPARE(user.result(), int(QDialog::Rejected));
        QCOMPARE(u.box().shown().size(), 1);
        QCOMPARE(u.box().shown()[0].text, QStringLiteral("ログインに失敗しました。ユーザ名・掲示板のログインチェックが正しく入力されているか確認してください"));
        QCOMPARE(u.box().shown()[0].title, QStringLiteral("ログインエラー"));
        QCOMPARE(u.box().shown()[0].icon, MsgIcon::Stop);
        QCOMPARE(control<QLineEdit>(&user, QStringLiteral("txtName"))->text(), QString());
        // Byte-for-byte equal records show nothing was written, even a rewrite with the same text.
        for (int k = 0; k < 4; ++k)
            QCOMPARE(settingRecord(u, 25 + k), before[k]);
        QCOMPARE(u.ctx().settings().text(26), QStringLiteral("佐藤花子"));
        QCOMPARE(u.ctx().settings().text(27), QStringLiteral("102"));
    }

    // An empty name skips the board check entirely: the dialog accepts, no box appears and record
    // 26 becomes empty.
    void emptyNameIsStoredWithoutACheck()
    {
        SharedFolder shared;
        TestUser u;
        auto w = configuredMain(u, shared);
        u.ctx().iniFile().store(26, kMe);
        // The board's file stamp is taken before the dialog opens, so any write to board 1 during
        // cmdSettei would change it.
        const Fs::FileStamp board = Fs::stamp(shared.board1);
        frmUser user(u.ctx(), *w);
        control<QLineEdit>(&user, QStringLiteral("txtName"))->clear();
        click(&user, "cmdSettei");
        QCOMPARE(user.result(), int(QDialog::Accepted));
        QVERIFY(u.box().shown().isEmpty());
        QCOMPARE(Fs::stamp(shared.board1), board); // no login check wrote the board
        TestUser again(u.folder());
        again.loadSettings();
        QCOMPARE(again.ctx().settings().text(26), QString());
    }

    // Only ASCII spaces are cut from the ends: the extension keeps its ideographic spaces and
    // full-width digits, and the mail text keeps its leading tab while losing its trailing space.
    void typedTextsLoseOnlyHalfWidthBlanks()
    {
        SharedFolder shared;
        TestUser u;
        auto w = configuredMain(u, shared);
        frmUser user(u.ctx(), *w);
        control<QLineEdit>(&user, QStringLiteral("txtName"))->clear();
        control<QLineEdit>(&user, QStringLiteral("txtNaisen"))->setText(QStringLiteral(" \u3000１０２\u3000 "));
        control<QLineEdit>(&user, QStringLiteral("txtMail"))->setText(QStringLiteral("\ttaro@example.jp "));
        click(&user, "cmdSettei");
        QCOMPARE(user.result(), int(QDialog::Accepted));
        TestUser again(u.folder());
        again.loadSettings();
        QCOMPARE(again.ctx().settings().text(27), QStringLiteral("\u3000１０２\u3000"));
        QCOMPARE(again.ctx().settings().text(28), QStringLiteral("\ttaro@example.jp"));
    }

    // Sets a first password through frmPass, stores it with the user dialog, then checks that
    // changing it demands the current one.
    void passwordDialog()
    {
        SharedFolder shared;
        TestUser u;
        auto w = configuredMain(u, shared);
        frmUser user(u.ctx(), *w);
        {
            frmPass pass(u.ctx(), user);
            // With no stored password the field for the current one is hidden, so only the new
            // password and its confirmation are asked.
            QVERIFY(control<QLineEdit>(&pass, QStringLiteral("txtPass0"))->isHidden()); // no password yet
            control<QLineEdit>(&pass, QStringLiteral("txtPass1"))->setText(QStringLiteral("abc123"));
            control<QLineEdit>(&pass, QStringLiteral("txtPass2"))->setText(QStringLiteral("abc124"));
            // A confirmation that differs shows a box, empties the first field and leaves the
            // dialog rejected, so the user types both again.
            click(&pass, "cmdHenko");
            QCOMPARE(u.box().shown().last().title, QStringLiteral("確認用パスワードが違います"));
            QCOMPARE(control<QLineEdit>(&pass, QStringLiteral("txtPass1"))->text(), QString());
            QCOMPARE(pass.result(), int(QDialog::Rejected));
            control<QLineEdit>(&pass, QStringLiteral("txtPass1"))->setText(QStringLiteral("abc123"));
            // The trailing space is dropped before comparing, so "abc123 " matches "abc123" and
            // the dialog accepts; input is capped at 8 characters.
            control<QLineEdit>(&pass, QStringLiteral("txtPass2"))->setText(QStringLiteral("abc123 "));
            click(&pass, "cmdHenko");
            QCOMPARE(pass.result(), int(QDialog::Accepted));
            QCOMPARE(control<QLineEdit>(&pass, QStringLiteral("txtPass1"))->maxLength(), 8);
        }
        // The accepted password is handed to frmUser's txtPass, which echoes one asterisk per
        // character; the settings file is not touched until cmdSettei.
        QCOMPARE(control<QLineEdit>(&user, QStringLiteral("txtPass"))->text(), QStringLiteral("abc123"));
        QCOMPARE(control<QLineEdit>(&user, QStringLiteral("txtPass"))->displayText(), QStringLiteral("******"));
        QCOMPARE(u.ctx().settings().text(25), QString()); // stored only with 設定
        // The name is cleared so cmdSettei stores without a board check and cannot be refused.
        control<QLineEdit>(&user, QStringLiteral("txtName"))->clear();
        click(&user, "cmdSettei");
        // Record 25 holds the password from byte offset 4 as the Shift-JIS encoding of StrShift
        // applied with "SET", not the plain text; reloading gives the plain password back.
        QCOMPARE(Sjis::decode(settingRecord(u, 25).mid(4, 6)), StrShift(QStringLiteral("SET"), QStringLiteral("abc123")));
        TestUser again(u.folder());
        again.loadSettings();
        QCOMPARE(again.ctx().settings().text(25), QStringLiteral("abc123"));

        // With a password set, the current one must be given.
        frmPass pass(u.ctx(), user);
        // Once a password is stored the current-password field is shown and echoes asterisks like
        // the others.
        QVERIFY(!control<QLineEdit>(&pass, QStringLiteral("txtPass0"))->isHidden());
        control<QLineEdit>(&pass, QStringLiteral("txtPass0"))->setText(QStringLiteral("wrong"));
        QCOMPARE(control<QLineEdit>(&pass, QStringLiteral("txtPass0"))->displayText(), QStringLiteral("*****"));
        // A wrong current password shows a box and keeps the dialog rejected, so the stored
        // password stays as it was.
        click(&pass, "cmdHenko");
        QCOMPARE(u.box().shown().last().text, QStringLiteral("元のパスワードに正しいパスワードを入力してください"));
        QCOMPARE(u.box().shown().last().title, QStringLiteral("パスワードが違います"));
        QCOMPARE(pass.result(), int(QDialog::Rejected));
    }

    // Each box stands under its heading and the group name under "掲示板名".
    void boardChoiceHeadings()
    {
        // The dialog is shown and exposed first, because widget geometry is settled only after
        // layout on a real window.
        SharedFolder shared;
        TestUser u;
        auto w = configuredMain(u, shared);
        frmKeijiban boards(u.ctx(), *w);
        boards.show();
        QVERIFY(QTest::qWaitForWindowExposed(&boards));
        // The rectangle the style gives for the tick square of a check box, mapped into the
        // dialog's coordinates so widgets in different parents compare directly.
        auto indicator = [&](QCheckBox* box) {
            QStyleOptionButton opt;
            opt.initFrom(box);
            const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
            return QRect(box->mapTo(&boards, r.topLeft()), r.size());
        };
        // The same for the caption area, where the group name is drawn beside the login tick
        // square.
        auto caption = [&](QCheckBox* box) {
            QStyleOptionButton opt;
            opt.initFrom(box);
            const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
            return QRect(box->mapTo(&boards, r.topLeft()), r.size());
        };
        // A heading label's rectangle in the dialog's coordinates.
        auto placed = [&](const char* name) {
            QWidget* label = control<QLabel>(&boards, QString::fromLatin1(name));
            return QRect(label->mapTo(&boards, QPoint(0, 0)), label->size());
        };
        // For both board rows: each heading centred within 2 pixels over its tick square, the name
        // heading starting past the login tick square and within 4 pixels of the caption, and the
        // read heading to the right of the caption's start.
        for (int n : {1, 2}) {
            auto* login = control<QCheckBox>(&boards, QStringLiteral("chkLogin%1").arg(n));
            auto* read = control<QCheckBox>(&boards, QStringLiteral("chkRead%1").arg(n));
            QVERIFY(qAbs(placed("lblLoginHeading").center().x() - indicator(login).center().x()) <= 2);
            QVERIFY(qAbs(placed("lblReadHeading").center().x() - indicator(read).center().x()) <= 2);
            QVERIFY(placed("lblNameHeading").left() >= indicator(login).right());
            QVERIFY(qAbs(placed("lblNameHeading").left() - caption(login).left()) <= 4);
            QVERIFY(placed("lblReadHeading").left() > caption(login).left());
        }
    }

    // A read-only board cannot be logged in on, and a board not read keeps its login box checked
    // but greyed and stores login as off.
    void boardChoice()
    {
        SharedFolder shared;
        TestUser u;
        auto w = configuredMain(u, shared, QStringLiteral("22111111111111111111"));
        // Fs::setReadOnly returns 0 on success; board 2 must be read-only before the dialog is
        // built, since the constructor marks it.
        QCOMPARE(Fs::setReadOnly(shared.board2, true), 0);
        frmKeijiban boards(u.ctx(), *w);
        auto* read1 = control<QCheckBox>(&boards, QStringLiteral("chkRead1"));
        auto* login1 = control<QCheckBox>(&boards, QStringLiteral("chkLogin1"));
        auto* login2 = control<QCheckBox>(&boards, QStringLiteral("chkLogin2"));
        // Flags "22..." make board 1 read and logged in with its login box enabled; board 2's
        // caption gains the read-only suffix.
        QVERIFY(read1->isChecked() && login1->isChecked() && login1->isEnabled());
        QCOMPARE(login2->text(), QStringLiteral("営業部(読み取り専用)"));
        // Stored as logged in, shown as it is: a read-only board takes no login.
        QVERIFY(!login2->isChecked());

        // The read-only board refuses a login.
        login2->click();
        // Clicking the read-only board's login box is undone at once and explained in a box titled
        // as a refused login.
        QVERIFY(!login2->isChecked());
        QCOMPARE(u.box().shown().last().text, QStringLiteral("この掲示板ファイルは、読み取り専用ファイルのため、\nログインすることは出来ません"));
        QCOMPARE(u.box().shown().last().title, QStringLiteral("ログイン出来ません"));

        // Not read: login greyed and stored as off although it stayed checked.
        read1->click();
        // Unchecking read greys the login box without unchecking it. Traced on OK: record 23 goes
        // "221" to "121", and record 24 goes "221" to "111" because board 1 is not read and board
        // 2 is read-only.
        QVERIFY(!login1->isEnabled());
        QVERIFY(login1->isChecked());
        click(&boards, "cmdOK");
        QCOMPARE(u.ctx().settings().text(23).left(3), QStringLiteral("121"));
        QCOMPARE(u.ctx().settings().text(24).left(3), QStringLiteral("111"));
        TestUser again(u.folder());
        again.loadSettings();
        // After reloading, record 24 is all '1': no board is stored as logged in.
        QCOMPARE(again.ctx().settings().text(24), QStringLiteral("11111111111111111111"));
    }

    // Each row gives a board path template, the reason expected under board 2, and whether board 2
    // can still be chosen for reading.
    void boardChoiceTellsWhyABoardIsNotUsed_data()
    {
        QTest::addColumn<QString>("path"); // %S: the shared folder, %O: a folder beside it
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("choosable");

        // Inside the list's folder no reason shows. Elsewhere it shows the not-accepted text but
        // stays choosable. A path climbing out with "..", by slash or by backslash, is refused and
        // not choosable. A file holding no board rows gets the not-a-board text.
        QTest::newRow("in the board list's folder") << "%S/eigyo.iki" << QString() << true;
        QTest::newRow("elsewhere, not accepted") << "%O/private.iki" << frmKeijiban::notAcceptedText() << true;
        QTest::newRow("climbing with ..") << "%S/../private.iki" << frmKeijiban::refusedText() << false;
        QTest::newRow("climbing with ..\\") << "%S\\..\\other\\private.iki" << frmKeijiban::refusedText() << false;
        QTest::newRow("no board file") << "%S/notes.txt" << frmKeijiban::notBoardText() << true;
    }

    void boardChoiceTellsWhyABoardIsNotUsed()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QFETCH(bool, choosable);
        SharedFolder shared;
        QTemporaryDir other;
        const QString privateFile = other.filePath(QStringLiteral("private.iki"));
        QCOMPARE(TextFile::writeLines(privateFile, {boardLine(kMe, QStringLiteral("0"))}), 0);
        QCOMPARE(TextFile::writeLines(shared.dir.filePath(QStringLiteral("notes.txt")), {QStringLiteral("メモ")}), 0);
        // The placeholders are replaced on a copy of the row's path, turning the template into a
        // real path for this run's folders.
        const QString board = QString(path)
                                  .replace(QStringLiteral("%S"), shared.dir.path())
                                  .replace(QStringLiteral("%O"), other.path());
        // The list is rewritten so board 2 points at the row's path; board 1 stays the ordinary
        // board in the shared folder.
        QCOMPARE(TextFile::writeLines(shared.banList, {QStringLiteral("1,\"総務部\",\"%1\"").arg(shared.board1),
                                                       QStringLiteral("2,\"個人\",\"%1\"").arg(board)}),
                 0);
        // The outside board's bytes are kept to prove that neither loading nor building the dialog
        // wrote to it.
        const QByteArray before = Fs::readBytes(privateFile);
        TestUser u;
        // A No is queued in case loading asks about the outside board; shown() is not checked
        // here, so the row passes either way.
        u.box().queueAnswer(MsgResult::No); // the box about a board elsewhere, if one comes
        auto w = configuredMain(u, shared, QStringLiteral("22111111111111111111"));
        frmKeijiban boards(u.ctx(), *w);
        auto* label = control<QLabel>(&boards, QStringLiteral("lblReason2"));
        // The reason label is visible and board 1's reason stays empty, so only the odd board is
        // flagged.
        QCOMPARE(label->text(), reason);
        QVERIFY(label->isVisibleTo(&boards));
        QCOMPARE(control<QCheckBox>(&boards, QStringLiteral("chkRead2"))->isEnabled(), choosable);
        QCOMPARE(control<QLabel>(&boards, QStringLiteral("lblReason1"))->text(), QString());
        QCOMPARE(Fs::readBytes(privateFile), before);
    }

    // Whether the user accepts the box about the board outside the list's folder.
    void boardElsewhereTakenUpThroughTheBoardChoice_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("accepted") << int(MsgResult::Yes);
        QTest::newRow("not accepted") << int(MsgResult::No);
    }

    void boardElsewhereTakenUpThroughTheBoardChoice()
    {
        // Board 2 lies outside the board list's folder and is not read at
        // start: no box then. Chosen in the board choice, the box names it.
        QFETCH(int, answer);
        // The enum travels through the data table as an int and is cast back when queued.
        const bool accepted = answer == int(MsgResult::Yes);
        SharedFolder shared;
        QTemporaryDir other;
        const QString privateFile = other.filePath(QStringLiteral("private.iki"));
        QCOMPARE(TextFile::writeLines(privateFile, {boardLine(kMe, QStringLiteral("0"))}), 0);
        // Owner-only permissions are set so the later checks show that writes to the board and its
        // backup keep mode 0600.
        QVERIFY(QFile::setPermissions(privateFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(TextFile::writeLines(shared.banList, {QStringLiteral("1,\"総務部\",\"%1\"").arg(shared.board1),
                                                       QStringLiteral("2,\"個人\",\"%1\"").arg(privateFile)}),
                 0);
        const QByteArray before = Fs::readBytes(privateFile);
        TestUser u;
        u.loadSettings();
        u.ctx().iniFile().store(26, kMe);
        // Flags "21..." read board 1 only, so the outside board is not touched at start and no box
        // is shown.
        auto w = configuredMain(u, shared, QStringLiteral("21111111111111111111"));
        QVERIFY2(u.box().shown().isEmpty(), qPrintable(u.box().texts().join(u'|')));
        {
            frmKeijiban boards(u.ctx(), *w);
            QCOMPARE(control<QLabel>(&boards, QStringLiteral("lblReason2"))->text(), frmKeijiban::notAcceptedText());
            // Reading is switched on with a click; the login box is set directly, so it is checked
            // when OK is pressed.
            control<QCheckBox>(&boards, QStringLiteral("chkRead2"))->click();
            control<QCheckBox>(&boards, QStringLiteral("chkLogin2"))->setChecked(true);
            // The answer is queued just before OK, the click that raises the box about the outside
            // board.
            u.box().queueAnswer(MsgResult(answer));
            click(&boards, "cmdOK");
        }
        // Exactly one box came, naming the outside path; the entry becomes Usable only on Yes, and
        // only then is boardpaths.txt written in the program folder.
        QCOMPARE(u.box().shown().size(), 1);
        QVERIFY(u.box().shown()[0].text.contains(privateFile));
        QCOMPARE(u.ctx().board().entries[1].use, accepted ? BoardPathUse::Usable : BoardPathUse::NotAccepted);
        QCOMPARE(QFileInfo::exists(QDir(u.folder()).filePath(QStringLiteral("boardpaths.txt"))), accepted);
        QCOMPARE(Fs::modeOf(privateFile), 0600);
        // Declined: the board's bytes are unchanged, its folder holds no backup or other new file,
        // and a new board choice shows the not-accepted reason again.
        if (!accepted) {
            QCOMPARE(Fs::readBytes(privateFile), before);
            QCOMPARE(QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList {QStringLiteral("private.iki")});
            frmKeijiban again(u.ctx(), *w);
            QCOMPARE(control<QLabel>(&again, QStringLiteral("lblReason2"))->text(), frmKeijiban::notAcceptedText());
            return;
        }
        // In use from now on: the exit logs the user out there too.
        w->unload();
        // After unload kMe's only row reads "0" again, yet the file bytes differ from the
        // snapshot, so the board was written while in use; its .bak copy keeps mode 0600.
        QCOMPARE(QuotedCsv::parseLine(TextFile::readLines(privateFile).lines.value(0)).fields.value(2), QStringLiteral("0"));
        QVERIFY(Fs::readBytes(privateFile) != before);
        QCOMPARE(Fs::modeOf(privateFile + QStringLiteral(".bak")), 0600);
    }

    // The three ways a user stops using board 1 while the program runs.
    void boardLeftWhileRunningIsLoggedOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("login cleared") << "login";
        QTest::newRow("board no longer read") << "read";
        QTest::newRow("another board list") << "list";
    }

    void boardLeftWhileRunningIsLoggedOut()
    {
        // Logged in on board 1 at start, the user stops using it while the
        // program runs: the row must not stay logged in after the exit, whose
        // logout walks only the boards chosen then.
        QFETCH(QString, how);
        // With record 26 set to kMe and flags "22...", Form_Load logs kMe in on board 1 before the
        // test starts.
        SharedFolder shared;
        TestUser u;
        u.loadSettings();
        u.ctx().iniFile().store(26, kMe);
        auto w = configuredMain(u, shared, QStringLiteral("22111111111111111111"));
        QCOMPARE(shared.myLogin(), QStringLiteral("1"));
        // A new list holding only board 2 replaces record 19, and reloadBoards rereads it, so
        // board 1 drops out of the chosen boards.
        if (how == QLatin1String("list")) {
            const QString other = shared.dir.filePath(QStringLiteral("ban2.txt"));
            QCOMPARE(TextFile::writeLines(other, {QStringLiteral("2,\"営業部\",\"%1\"").arg(shared.board2)}), 0);
            u.ctx().iniFile().store(19, other);
            w->reloadBoards();
        } else {
            // Otherwise one click in the board choice clears either the login box or the read box
            // of board 1, and OK applies it.
            frmKeijiban boards(u.ctx(), *w);
            control<QCheckBox>(&boards, how == QLatin1String("login") ? QStringLiteral("chkLogin1")
                                                                      : QStringLiteral("chkRead1"))
                ->click();
            click(&boards, "cmdOK");
        }
        // Each way logs out on board 1 at once, and the exit's logout does not log back in; the
        // other user's row keeps its "1" and no box appears.
        QCOMPARE(shared.myLogin(), QStringLiteral("0"));
        w->unload();
        QCOMPARE(shared.myLogin(), QStringLiteral("0"));
        const QStringList others = TextFile::readLines(shared.board1).lines;
        QCOMPARE(QuotedCsv::parseLine(others.value(0)).fields.value(2), QStringLiteral("1")); // 佐藤花子 untouched
        QVERIFY2(u.box().shown().isEmpty(), qPrintable(u.box().texts().join(u'|')));
    }

    // The mail folder may not be the program folder itself; a chosen folder is stored without its
    // trailing separator, except a root.
    void mailPlaceFolder()
    {
        SharedFolder shared;
        TestUser u;
        auto w = configuredMain(u, shared);
        frmFilePath d(u.ctx(), *w);
        // The program folder, given with a trailing slash, is still recognised and refused; record
        // 29 and the label stay empty.
        u.dialogs().queuePath(u.folder() + QStringLiteral("/"));
        click(&d, "cmdMail");
        QCOMPARE(u.box().shown().last().text, QStringLiteral("Porluneのインストール先と同じフォルダは選択出来ません"));
        QCOMPARE(u.box().shown().last().title, QStringLiteral("フォルダ指定エラー"));
        QCOMPARE(u.ctx().settings().text(29), QString());
        QCOMPARE(control<QLabel>(&d, QStringLiteral("lblMail"))->text(), QString());

        const QString mail = shared.dir.filePath(QStringLiteral("mail"));
        QDir().mkpath(mail);
        // The trailing slash is dropped, so record 29 stores the folder path as QTemporaryDir
        // gives it.
        u.dialogs().queuePath(mail + QStringLiteral("/"));
        click(&d, "cmdMail");
        QCOMPARE(u.ctx().settings().text(29), mail);
        u.dialogs().queuePath(QStringLiteral("/"));
        click(&d, "cmdMail");
        QCOMPARE(u.ctx().settings().text(29), QStringLiteral("/")); // a root keeps its separator
        // No path is queued, so the file dialog behaves as cancelled and record 29 keeps "/".
        click(&d, "cmdMail"); // cancelled: unchanged
        QCOMPARE(u.ctx().settings().text(29), QStringLiteral("/"));
    }

    // A shared destination list must exist before it is stored, and storing it refills the main
    // window's destination box.
    void sharedListsMustExistAndRefillTheBoxes()
    {
        SharedFolder shared;
        TestUser u;
        // The user's own destination list is written before the window loads so it fills the box
        // first.
        TextFile::writeLines(QDir(u.folder()).filePath(QStringLiteral("where.ini")), {QStringLiteral("郵便局")});
        auto w = configuredMain(u, shared);
        frmFilePath d(u.ctx(), *w);
        // A missing file is refused with a box and record 20 stays empty.
        u.dialogs().queuePath(shared.dir.filePath(QStringLiteral("none.txt")));
        click(&d, "cmdIkisaki");
        QCOMPARE(u.box().shown().last().text, QStringLiteral("指定されたファイルは存在しませんでした"));
        QCOMPARE(u.ctx().settings().text(20), QString());
        // The dialog started in the board list's folder with the standard name.
        QCOMPARE(u.dialogs().asked().last().dir, shared.dir.filePath(QStringLiteral("where.txt")));

        // Once stored, cboIkisaki is rebuilt with the user's own entries first, then the shared
        // list's lines, including its trailing empty line as an item.
        u.dialogs().queuePath(shared.whereTxt);
        click(&d, "cmdIkisaki");
        QCOMPARE(u.ctx().settings().text(20), shared.whereTxt);
        auto* box = control<QComboBox>(w.get(), QStringLiteral("cboIkisaki"));
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->itemText(0), QStringLiteral("郵便局"));
        QCOMPARE(box->itemText(1), QStringLiteral("会議室"));
        QCOMPARE(box->itemText(2), QString());
    }

    // Own files picked in frmFilePath2 are created empty when missing; a path whose folder is
    // missing fails to open.
    void ownFilesAreCreatedWhenMissing()
    {
        SharedFolder shared;
        TestUser u;
        auto w = configuredMain(u, shared);
        frmFilePath2 d(u.ctx(), *w);
        const QString ftp = shared.dir.filePath(QStringLiteral("ftpset.txt"));
        u.dialogs().queuePath(ftp);
        // The FTP settings file did not exist: it now exists with length 0, and record 81 and
        // lblFTP both show it.
        click(&d, "cmdFTP");
        // Asked with a dialog that takes a new name (an open dialog refuses one).
        QCOMPARE(u.dialogs().asked().last().kind, QueuedFileDialog::Kind::ToUse);
        QVERIFY(Fs::isFile(ftp));
        QCOMPARE(Fs::length(ftp), 0);
        QCOMPARE(u.ctx().settings().text(81), ftp);
        QCOMPARE(control<QLabel>(&d, QStringLiteral("lblFTP"))->text(), ftp);

        // The logs folder does not exist, so opening the log file fails with error code 2 in the
        // box.
        const QString log = shared.dir.filePath(QStringLiteral("logs/msglog.txt")); // folder missing
        u.dialogs().queuePath(log);
        click(&d, "cmdMsg");
        QCOMPARE(u.box().shown().last().text, QStringLiteral("(frmFilePath2_cmdMsg_Click)") + log
                                                 + QStringLiteral(" open error! err code = 2"));
        // Record 32 then holds msglog.txt in the program folder, not the chosen path.
        QCOMPARE(u.ctx().settings().text(32), QDir(u.folder()).filePath(QStringLiteral("msglog.txt")));
    }

    // Each row names the button, the record it writes, its label, a folder name the settings file
    // cannot store, an optional file name and the expected error code.
    void pathTheSettingsFileCannotHoldChangesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QString>("fileName"); // empty: the folder itself is chosen
        QTest::addColumn<int>("error");
        QTest::newRow("board list, a letter Shift-JIS lacks")
            << QStringLiteral("cmdKeijiban") << 19 << QStringLiteral("lblKeijiban") << QStringLiteral("café")
            << QStringLiteral("ban.txt") << EILSEQ;
        QTest::newRow("own file, wave dash typed on Linux")
            << QStringLiteral("cmdFTP") << 81 << QStringLiteral("lblFTP") << QStringLiteral("本社〜支社")
            << QStringLiteral("ftpset.txt") << EILSEQ;
        // Sixty kanji take 120 bytes in Shift-JIS at 2 bytes each; with the temporary folder's
        // path and a separator added, the stored path passes 124 bytes.
        QTest::newRow("mail place over 124 bytes")
            << QStringLiteral("cmdMail") << 29 << QStringLiteral("lblMail") << QString(60, QChar(u'郵'))
            << QString() << EOVERFLOW;
    }

    void pathTheSettingsFileCannotHoldChangesNothing()
    {
        QFETCH(QString, button);
        QFETCH(int, setting);
        QFETCH(QString, label);
        QFETCH(QString, folderName);
        QFETCH(QString, fileName);
        QFETCH(int, error);
        SharedFolder shared;
        TestUser u;
        auto w = configuredMain(u, shared);
        const QString folder = shared.dir.filePath(folderName);
        QVERIFY(QDir().mkpath(folder));
        // With a file name the chosen path is that file inside the folder; the board list is
        // copied there, because a shared list that does not exist is refused before any write.
        QString chosen = folder;
        if (!fileName.isEmpty()) {
            chosen = QDir(folder).filePath(fileName);
            if (setting == 19)
                QVERIFY(QFile::copy(shared.banList, chosen)); // a shared list must exist
        }
        // Whether the path existed, the cached text, the raw record and the label are all taken
        // before the click for the unchanged checks below.
        const bool existed = Fs::exists(chosen);
        const QString before = u.ctx().settings().text(setting);
        const QByteArray record = settingRecord(u, setting);

        std::unique_ptr<QDialog> d;
        // Record 81 belongs to frmFilePath2; records 19 and 29 belong to frmFilePath.
        if (setting == 81)
            d = std::make_unique<frmFilePath2>(u.ctx(), *w);
        else
            d = std::make_unique<frmFilePath>(u.ctx(), *w);
        const QString shownBefore = control<QLabel>(d.get(), label)->text();
        const qsizetype boxes = u.box().shown().size();
        u.dialogs().queuePath(chosen);
        click(d.get(), button.toLatin1().constData());

        // Exactly one new box appears, the settings write error carrying the row's code, and
        // nothing else changes: record text, raw bytes, label and the chosen file's existence.
        QCOMPARE(u.box().texts().mid(boxes),
                 QStringList {QStringLiteral("(Inifile_Write)") + u.ctx().settingsPath()
                              + QStringLiteral(" write error! err code = ") + QString::number(error)});
        QCOMPARE(u.ctx().settings().text(setting), before);
        QCOMPARE(settingRecord(u, setting), record);
        QCOMPARE(control<QLabel>(d.get(), label)->text(), shownBefore);
        QCOMPARE(Fs::exists(chosen), existed); // an own file is not created either
    }

    // Edits the user's own lists tab by tab, writing Shift-JIS with CRLF line ends, and refuses to
    // write a list that could not be read.
    void personalLists()
    {
        SharedFolder shared;
        TestUser u;
        auto w = configuredMain(u, shared);
        frmKobetsu d(u.ctx(), *w);
        const QString where = QDir(u.folder()).filePath(QStringLiteral("where.ini"));
        // Opening the dialog creates the first tab's list empty when it is missing.
        QVERIFY(Fs::isFile(where)); // the first tab's file is created empty
        auto* memo = control<QPlainTextEdit>(&d, QStringLiteral("txtMemo"));
        memo->setPlainText(QStringLiteral("郵便局\n銀行\n"));
        // Traced: "郵便局\n銀行\n" splits into three lines, the last empty, and each is written with
        // CRLF, giving the bytes compared below; the first tab then shows an information box.
        click(&d, "cmdWrite");
        QCOMPARE(Fs::readBytes(where), Sjis::encode(QStringLiteral("郵便局\r\n銀行\r\n\r\n")));
        QCOMPARE(u.box().shown().last().text, QStringLiteral("書き込まれた内容は、次回起動時より反映されます"));
        QCOMPARE(u.box().shown().last().icon, MsgIcon::Information);

        auto* tabs = control<QTabBar>(&d, QStringLiteral("TabStrip1"));
        // Tab 2 holds the templates; writing it adds no box, and one line gets one CRLF.
        tabs->setCurrentIndex(2);
        memo->setPlainText(QStringLiteral("お疲れ様です。"));
        const qsizetype boxes = u.box().shown().size();
        click(&d, "cmdWrite");
        QCOMPARE(u.box().shown().size(), boxes); // templates: no message
        QCOMPARE(Fs::readBytes(QDir(u.folder()).filePath(QStringLiteral("template.ini"))),
                 Sjis::encode(QStringLiteral("お疲れ様です。\r\n")));
        tabs->setCurrentIndex(0);
        // Switching back rereads the file, so the empty third line returns as a trailing "\n".
        QCOMPARE(memo->toPlainText(), QStringLiteral("郵便局\n銀行\n\n"));

        // A list that cannot be read shows an empty box; writing it would
        // replace the list with nothing, so writing is refused.
        const QString ret = QDir(u.folder()).filePath(QStringLiteral("return.ini"));
        // A relative link to its own name cannot be opened: switching to tab 1 shows an open error
        // with ELOOP, and the edit box is left empty.
        QVERIFY(QFile::link(QStringLiteral("return.ini"), ret)); // a link to itself: ELOOP
        tabs->setCurrentIndex(1);
        QCOMPARE(u.box().shown().last().text,
                 QStringLiteral("(frmKobetsu_TabStrip1_Click") + ret + QStringLiteral(" open error! err code = ")
                     + QString::number(ELOOP));
        memo->setPlainText(QStringLiteral("すぐ戻ります"));
        // Writing after the failed read is refused with the same error, and the link still points
        // at itself, so the list file was not replaced.
        click(&d, "cmdWrite");
        QCOMPARE(u.box().shown().last().text,
                 QStringLiteral("(frmKobetsu_cmdWrite_Click") + ret + QStringLiteral(" open error! err code = ")
                     + QString::number(ELOOP));
        QCOMPARE(QFileInfo(ret).symLinkTarget(), QDir(u.folder()).filePath(QStringLiteral("return.ini")));

        // A list whose file cannot be opened for output is an open error, not a
        // write error (here a folder took the file's name after it was read).
        tabs->setCurrentIndex(0);
        // A folder now takes the list's name, so opening it for output fails with EISDIR and is
        // reported as an open error from cmdWrite.
        QVERIFY(QFile::remove(where) && QDir().mkdir(where));
        click(&d, "cmdWrite");
        QCOMPARE(u.box().shown().last().text,
                 QStringLiteral("(frmKobetsu_cmdWrite_Click") + where + QStringLiteral(" open error! err code = ")
                     + QString::number(EISDIR));
    }
};

PORLUNE_TEST_MAIN(TestDialogs)

#include "tst_dialogs.moc"
