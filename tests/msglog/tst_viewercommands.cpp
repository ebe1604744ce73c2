// The viewer's commands as the user gives them: trash, restore and purge from
// the keys and the popup menu, lock and unlock from the menu, the settings
// window and printing (the reading window's print goes through the real
// printing service into a PDF file, read back with pdftotext).
#include "common/TextScramble.h"
#include "messaging/MessageFile.h"
#include "messaging/frmMessage.h"
#include "msglog/MessageLog.h"
#include "msglog/ViewerCommands.h"
#include "msglog/ViewerSettings.h"
#include "msglog/frmMsgView.h"
#include "msglog/frmPass2.h"
#include "msglog/frmPrint.h"
#include "msglog/frmVHSettei.h"
#include "platform/FileOps.h"
#include "platform/Printing.h"
#include "platform/SystemColors.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "core/IniFile.h"
#include "support/Controls.h"
#include "support/FakeMainHost.h"
#include "support/TestContext.h"
#include "support/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Passed as the own name to every record built below, and stored under ini key 26 wherever a
// viewer or reading window is opened, so those windows take it as the user's own name.
const QString kOwn = QStringLiteral("山田太郎");

// Builds sent record k with the body "本文k" and the time "2006/06/14 09:0k:00". For example, k = 3
// gives "本文3" at 09:03:00. Only k from 1 to 9 keeps the minutes two digits. With trash set, the
// last line becomes the trash separator, so a trashed record differs from its live form only in
// that line.
QStringList record(int k, bool trash = false)
{
    QStringList l = MessageLog::sentRecord({QStringLiteral("Taro")}, QStringLiteral("本文") + QString::number(k), kOwn,
                                           QStringLiteral("2006/06/14 09:0%1:00").arg(k));
    // Expected bytes after Delete or Backspace are built this way, by swapping record n for
    // record(n, true), rather than by reading anything back from the viewer.
    if (trash)
        l.last() = MessageLog::trashSeparator();
    return l;
}

// Concatenates the records' lines in order and joins them with TextFile::joinLines. Both the
// seeded log file and every expected file content come from here, so the comparisons below are
// byte-for-byte.
QByteArray logOf(const QList<QStringList>& records)
{
    QStringList lines;
    for (const QStringList& r : records)
        lines += r;
    return TextFile::joinLines(lines);
}

// Looks up a menu action by object name through the same control<> lookup used for widgets.
QAction* action(QWidget* w, const char* name)
{
    return control<QAction>(w, name);
}

// A viewer over a log in a program folder, with its commands attached as the
// main window attaches them.
struct Viewer {
    // Owns the program folder and its settings; the log file and ini entries written below live
    // there.
    TestUser user;
    FakeMainHost host;
    // Held as a QPointer so the destructor sees null if the window was already destroyed. Deleting
    // a null pointer does nothing.
    QPointer<frmMsgView> w;
    // Full path of msglog.txt in the user's folder; bytes() rereads it on every call.
    QString path;

    // Order matters: settings are loaded, then the own name and log path are stored and the file
    // is written. Only after that is the viewer built and Form_Load called, so the load reads this
    // file. ViewerCommands is attached before Form_Load, as the main window attaches it.
    explicit Viewer(const QByteArray& bytes)
    {
        user.loadSettings();
        user.ctx().iniFile().store(26, kOwn);
        path = QDir(user.folder()).filePath(QStringLiteral("msglog.txt"));
        Fs::writeBytes(path, bytes);
        user.ctx().iniFile().store(32, path);
        w = new frmMsgView(user.ctx(), host);
        new ViewerCommands(user.ctx(), host, *w);
        w->Form_Load();
        w->show();
    }
    // Deletes the viewer explicitly, which also takes the ViewerCommands object created in the
    // constructor only if it is parented to the viewer.
    ~Viewer() { delete w.data(); }
    // Selects the first exact match anywhere in the tree, which makes the viewer list that node. A
    // failed QVERIFY2 here returns from this helper only.
    void click(const QString& text) const
    {
        auto* tree = control<QTreeWidget>(w, "TreeView1");
        const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY2(!found.isEmpty(), qPrintable(text));
        tree->setCurrentItem(found.first());
    }
    QTableView* grid() const { return control<QTableView>(w, "DataGrid1"); }
    // Selects these grid rows (the first becomes the current one).
    void selectRows(const QList<int>& rows) const
    {
        // rows must not be empty, since rows.first() is read. The first row becomes current
        // through column 1. Each row is then added with Select | Rows, so rows need not be
        // adjacent.
        QTableView* g = grid();
        g->setCurrentIndex(g->model()->index(rows.first(), 1));
        for (int r : rows)
            g->selectionModel()->select(g->model()->index(r, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The key goes to the grid widget, so Delete and Backspace act on the grid's selection.
    void key(Qt::Key k) const { QTest::keyClick(grid(), k); }
    QByteArray bytes() const { return Fs::readBytes(path); }
    QString pane() const { return control<QTextEdit>(w, "txtMsg")->toPlainText(); }
};

// Text of a PDF file as pdftotext gives it; false when the tool is missing or
// cannot read the file.
bool pdfText(const QString& pdf, QString* text)
{
    // Runs pdftotext with -layout and "-" as output, so the text arrives on standard output. A
    // timeout after 30 s, a crash or a non-zero exit returns false and leaves *text untouched.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    *text = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

// Some fonts share one glyph between an ideograph and its radical (子 and ⼦),
// and a full-width colon comes back as a plain one: texts read back from a PDF
// are compared in the compatibility form.
QStringList normalized(QStringList lines)
{
    // NFKC maps the radical ⼦ to 子 and the full-width colon "：" to ":". It is applied to both the
    // PDF text and the expected lines, so either form matches.
    for (QString& l : lines)
        l = l.normalized(QString::NormalizationForm_KC);
    return lines;
}

} // namespace

// Each slot builds its own TestUser and folder, so no state passes between tests.
class TestViewerCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two non-adjacent records to the trash by the Delete key, back by
    // Backspace in the trash node, then one purged after the confirmation.
    void trashRestorePurgeFromTheKeys()
    {
        const QList<QStringList> live {record(1), record(2), record(3)};
        // Kept to compare with the .bak file after the first Delete, and with the whole log after
        // Backspace.
        const QByteArray before = logOf(live);
        Viewer v(before);
        v.click(QStringLiteral("Taro"));
        const LogView::NodeKey taro = v.w->currentNodeKey();
        QCOMPARE(v.w->grid().rowCount(), 3);
        v.selectRows({0, 2});
        // Returns 1-based record numbers in the log, so rows 0 and 2 under Taro give records 1 and
        // 3. That is why expected[n - 1] is marked below.
        const QList<qint64> picked = v.w->selectedRecords();
        QCOMPARE(picked.size(), 2);
        v.key(Qt::Key_Delete);
        QList<QStringList> expected = live;
        for (qint64 n : picked)
            expected[n - 1] = record(int(n), true);
        const QByteArray trashed = logOf(expected);
        // The log is rewritten in place, and the previous content goes to a .bak file next to it.
        QCOMPARE(v.bytes(), trashed);
        QCOMPARE(Fs::readBytes(v.path + QStringLiteral(".bak")), before);
        // The rebuild reselects the node, which now lists one record.
        QCOMPARE(v.w->currentNodeKey().text(), taro.text());
        // Only record 2 is still live under Taro.
        QCOMPARE(v.w->grid().rowCount(), 1);

        v.click(QStringLiteral("ごみ箱"));
        // Both trashed records are listed in the trash node.
        QCOMPARE(v.w->grid().rowCount(), 2);
        v.selectRows({0, 1});
        v.key(Qt::Key_Backspace);
        // Restoring both gives back the original bytes. The .bak now holds the state just before
        // the restore, the trashed file.
        QCOMPARE(v.bytes(), before);
        QCOMPARE(Fs::readBytes(v.path + QStringLiteral(".bak")), trashed);

        // Purge: No (the default) keeps everything, Yes removes the record.
        v.click(QStringLiteral("Taro"));
        v.selectRows({1});
        v.key(Qt::Key_Delete);
        v.click(QStringLiteral("ごみ箱"));
        v.selectRows({0});
        // The record number in the trash, kept to know which record the purge removes.
        const qint64 gone = v.w->selectedRecords().value(0);
        QVERIFY(gone > 0);
        const QByteArray oneTrashed = v.bytes();
        // Cleared so the title check below sees only the confirmation from this Delete.
        v.user.box().clear();
        // No answer is queued, so the confirmation box gets its default, which leaves the file
        // unchanged.
        v.key(Qt::Key_Delete);
        QCOMPARE(v.user.box().titles(), QStringList {QStringLiteral("削除の確認")});
        QCOMPARE(v.bytes(), oneTrashed);
        // With Yes queued, the next Delete in the trash removes the record from the file instead
        // of marking it.
        v.user.box().queueAnswer(MsgResult::Yes);
        v.key(Qt::Key_Delete);
        QList<QStringList> left = live;
        // The purged record disappears entirely; the other two stay live and keep their order.
        left.removeAt(gone - 1);
        QCOMPARE(v.bytes(), logOf(left));
        QCOMPARE(v.w->log().size(), 2);
    }

    // An append after loading: the date error, Yes reloads, No does nothing;
    // the log is never rewritten.
    void changedLogGivesTheDateError_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("text");
        // Two messages: one for a trash or purge attempt, one for a restore. The row chooses which
        // is expected.
        const QString del = QStringLiteral("メッセージログの内容が変更されたので削除処理出来ません。\nメッセージログを再読込しますか？");
        const QString ret = QStringLiteral("メッセージログの内容が変更されたので元に戻す処理が出来ません。\nメッセージログを再読込しますか？");
        QTest::newRow("move, no") << int(MsgResult::No) << false << del;
        QTest::newRow("move, yes") << int(MsgResult::Yes) << false << del;
        QTest::newRow("restore, yes") << int(MsgResult::Yes) << true << ret;
    }
    void changedLogGivesTheDateError()
    {
        QFETCH(int, answer);
        QFETCH(bool, restore);
        QFETCH(QString, text);
        // For a restore, record 1 starts trashed so the trash node has a row to select.
        Viewer v(logOf({record(1, restore), record(2)}));
        v.click(restore ? QStringLiteral("ごみ箱") : QStringLiteral("Taro"));
        v.selectRows({0});
        const QByteArray appended = logOf({record(1, restore), record(2), record(3)});
        // The append changes the file after the viewer loaded it, which the next command detects.
        QVERIFY(MessageLog::appendRecord(v.user.ctx(), record(3), QStringLiteral("(test")));
        v.user.box().queueAnswer(MsgResult(answer));
        v.key(restore ? Qt::Key_Backspace : Qt::Key_Delete);
        QCOMPARE(v.user.box().texts(), QStringList {text});
        QCOMPARE(v.user.box().titles(), QStringList {QStringLiteral("ファイル日付エラー")});
        // Whatever the answer, the file keeps the appended content, and no .bak is written.
        QCOMPARE(v.bytes(), appended);
        QVERIFY(!Fs::exists(v.path + QStringLiteral(".bak")));
        // Yes reloads and shows three records; No leaves the two loaded at start.
        QCOMPARE(v.w->log().size(), answer == int(MsgResult::Yes) ? 3 : 2);
    }

    // Lock from the menu, a message appended while locked, a wrong password
    // at unlock, then unlock: the log is the old one plus the new record.
    void lockAppendUnlock()
    {
        const QByteArray before = logOf({record(1), record(2)});
        Viewer v(before);
        QVERIFY(action(v.w, "mnuLock")->isEnabled());
        QVERIFY(!action(v.w, "mnuUnlock")->isEnabled());
        // The handler is registered before the trigger, because the trigger blocks in the modal
        // password dialog until the handler clicks OK. The same password goes into both fields.
        const ModalWait lockPass = whenModal<frmPass2>([](frmPass2* p) {
            control<QLineEdit>(p, "txtPass1")->setText(QStringLiteral("pw"));
            control<QLineEdit>(p, "txtPass2")->setText(QStringLiteral("pw"));
            control<QPushButton>(p, "cmdOK")->click();
        });
        action(v.w, "mnuLock")->trigger();
        QVERIFY(MessageLog::isLocked(v.path));
        // The body is checked against its Shift-JIS bytes, so a locked file must not contain it in
        // that plain form.
        QVERIFY(!v.bytes().contains(Sjis::encode(QStringLiteral("本文1"))));
        QCOMPARE(v.w->windowTitle(), QStringLiteral("メッセージビューワ（暗号化ファイル）"));
        QVERIFY(!action(v.w, "mnuLock")->isEnabled());
        QVERIFY(action(v.w, "mnuUnlock")->isEnabled());
        // The log stays loaded after locking, with no password box and no message box.
        QCOMPARE(v.w->log().size(), 2); // not asked again for the password just set
        QVERIFY(v.user.box().shown().isEmpty());

        // A record appended to a locked log, to check that unlock keeps it.
        QVERIFY(MessageLog::appendRecord(v.user.ctx(), record(3), QStringLiteral("(test")));
        const QByteArray locked = v.bytes();
        // The file stamp is taken so a failed unlock can be shown to leave the file untouched.
        const Fs::FileStamp stamp = Fs::stamp(v.path);
        // Only the first field is filled at unlock.
        const ModalWait wrongPass = whenModal<frmPass2>([](frmPass2* p) {
            control<QLineEdit>(p, "txtPass1")->setText(QStringLiteral("px"));
            control<QPushButton>(p, "cmdOK")->click();
        });
        action(v.w, "mnuUnlock")->trigger();
        QCOMPARE(v.user.box().titles(), QStringList {QStringLiteral("復元エラー")});
        QCOMPARE(v.bytes(), locked);
        // A wrong password leaves the file's bytes and stamp unchanged, and no .tmp file behind.
        QVERIFY(Fs::stamp(v.path) == stamp);
        QVERIFY(!Fs::exists(v.path + QStringLiteral(".tmp")));

        const ModalWait rightPass = whenModal<frmPass2>([](frmPass2* p) {
            control<QLineEdit>(p, "txtPass1")->setText(QStringLiteral("pw"));
            control<QPushButton>(p, "cmdOK")->click();
        });
        action(v.w, "mnuUnlock")->trigger();
        // The unlocked file is the two plain records plus the one appended while locked.
        QCOMPARE(v.bytes(), logOf({record(1), record(2), record(3)}));
        QCOMPARE(v.w->windowTitle(), QStringLiteral("メッセージビューワ"));
        QVERIFY(action(v.w, "mnuLock")->isEnabled());
        QCOMPARE(v.w->log().size(), 3);
        // After unlock the tree sort combo is back at index 0.
        QCOMPARE(control<QComboBox>(v.w, "cboTVSort")->currentIndex(), 0);
    }

    // The row height as typed, and each way of closing the settings window.
    void settingsRowHeight_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("boxTitle"); // empty: accepted
        // The stored value is the typed value times ten: 35 gives 350 and 9999 gives 99990.
        // Refused rows keep the starting 225.
        QTest::addColumn<int>("stored");
        QTest::newRow("0 by 閉じる") << "0" << "close button" << "" << 0;
        QTest::newRow("35 by Esc") << "35" << "escape" << "" << 350;
        QTest::newRow("9999 by the frame") << "9999" << "frame" << "" << 99990;
        QTest::newRow("10000 refused") << "10000" << "close button" << "入力エラー" << 225;
        QTest::newRow("-1 refused by the frame") << "-1" << "frame" << "入力エラー" << 225;
        QTest::newRow("text refused by Esc") << "abc" << "escape" << "正しい値を入力してください" << 225;
        // Whole numbers only, as the board's settings take them: a tenth
        // could not be shown again.
        QTest::newRow("a tenth refused") << "22.5" << "close button" << "正しい値を入力してください" << 225;
    }
    void settingsRowHeight()
    {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(QString, boxTitle);
        QFETCH(int, stored);
        TestUser u;
        u.loadSettings();
        FakeMainHost host;
        int looks = 0;
        // The callback counts how often the window reports a change in appearance.
        frmVHSettei w(u.ctx(), host, [&looks] { ++looks; }, nullptr);
        w.show();
        QCOMPARE(control<QLineEdit>(&w, "txtGrid")->text(), QStringLiteral("22")); // a stored 225, as 表示設定 shows it
        control<QLineEdit>(&w, "txtGrid")->setText(typed);
        if (how == u"close button")
            control<QPushButton>(&w, "cmdClose")->click();
        else if (how == u"escape")
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            w.close();
        QCOMPARE(u.ctx().settings().intValue(100), stored);
        // A refused value keeps the window open; an accepted one closes it on any of the three
        // ways.
        QCOMPARE(w.isVisible(), !boxTitle.isEmpty());
        QCOMPARE(u.box().titles(), boxTitle.isEmpty() ? QStringList() : QStringList {boxTitle});
        // The callback runs once on acceptance and never on refusal.
        QCOMPARE(looks, boxTitle.isEmpty() ? 1 : 0);
        // A refusal puts the field back to the stored value's display, "22".
        if (!boxTitle.isEmpty())
            QCOMPARE(control<QLineEdit>(&w, "txtGrid")->text(), QStringLiteral("22"));
        // The stored value is what the file holds.
        u.loadSettings();
        QCOMPARE(u.ctx().settings().intValue(100), stored);
    }

    // Leaving the font button for another control checks the row height.
    void leavingTheFontButtonChecksTheRowHeight()
    {
        TestUser u;
        u.loadSettings();
        FakeMainHost host;
        frmVHSettei w(u.ctx(), host, {}, nullptr);
        w.show();
        w.activateWindow();
        // The window must be active for the focus change below to produce focus events on its
        // controls.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        control<QLineEdit>(&w, "txtGrid")->setText(QStringLiteral("x"));
        control<QPushButton>(&w, "cmdFont")->setFocus(Qt::OtherFocusReason);
        // Moving focus from the font button to another control with a Tab reason triggers the row
        // height check. "x" is refused, and the field is reset.
        control<QPushButton>(&w, "cmdClose")->setFocus(Qt::TabFocusReason);
        QCOMPARE(u.box().titles(), QStringList {QStringLiteral("正しい値を入力してください")});
        QCOMPARE(control<QLineEdit>(&w, "txtGrid")->text(), QStringLiteral("22"));
    }

    // A colour chosen, cancelled or failing; then "初期値に戻す" and "閉じる".
    void coloursFontAndDefaults_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::newRow("chosen") << int(ChoiceOutcome::Chosen);
        QTest::newRow("cancelled") << int(ChoiceOutcome::Cancelled);
        QTest::newRow("failed") << int(ChoiceOutcome::Failed);
    }
    void coloursFontAndDefaults()
    {
        QFETCH(int, outcome);
        TestUser u;
        u.loadSettings();
        FakeMainHost host;
        // The colour under key 96 before any choice, expected back unless a colour is chosen.
        const int before = u.ctx().settings().intValue(96);
        frmVHSettei w(u.ctx(), host, {}, nullptr);
        w.show();
        if (outcome == int(ChoiceOutcome::Chosen)) {
            // Answers are queued for the colour dialog and the font dialog, in the order the two
            // buttons are clicked below.
            u.colorFont().queueColor(QColor(255, 0, 0));
            u.colorFont().queueFont(QFont(QStringLiteral("Noto Sans CJK JP"), 14));
        } else {
            u.colorFont().queueColorOutcome(ChoiceOutcome(outcome));
            u.colorFont().queueFontOutcome(ChoiceOutcome(outcome));
        }
        control<QPushButton>(&w, "cmdOddColor")->click();
        control<QPushButton>(&w, "cmdFont")->click();
        // Each button asks once: first for a colour, starting from blue (0, 0, 255), then for a
        // font.
        QCOMPARE(u.colorFont().asked().size(), 2);
        QCOMPARE(u.colorFont().asked()[0].title, QStringLiteral("色の指定"));
        QCOMPARE(u.colorFont().asked()[0].initial.value<QColor>(), QColor(0, 0, 255));
        QCOMPARE(u.colorFont().asked()[1].title, QStringLiteral("表示フォントの設定"));
        const bool chosen = outcome == int(ChoiceOutcome::Chosen);
        QCOMPARE(u.ctx().settings().intValue(96), chosen ? SystemColors::toSetting(QColor(255, 0, 0)) : before);
        QCOMPARE(u.ctx().settings().text(98), chosen ? QStringLiteral("Noto Sans CJK JP") : QStringLiteral("ＭＳ ゴシック"));
        QCOMPARE(u.ctx().settings().realValue(99), chosen ? 14.0 : 10.0);
        // A failed dialog shows one 致命的エラー box per dialog, so two boxes.
        const QStringList fatal {QStringLiteral("致命的エラー"), QStringLiteral("致命的エラー")};
        QCOMPARE(u.box().texts(), outcome == int(ChoiceOutcome::Failed) ? fatal : QStringList());

        // The defaults reset the row height field to "22". Closing then stores 22 × 10 = 220, not
        // the 225 the window started with.
        control<QPushButton>(&w, "cmdDefault")->click();
        QCOMPARE(control<QLineEdit>(&w, "txtGrid")->text(), QStringLiteral("22"));
        control<QPushButton>(&w, "cmdClose")->click();
        u.loadSettings();
        // After a reload, every colour setting holds its default text read as an integer.
        for (int number : ViewerSettings::ColorSettings)
            QCOMPARE(u.ctx().settings().intValue(number), ViewerSettings::defaultText(number).toInt());
        QCOMPARE(u.ctx().settings().text(98), QStringLiteral("ＭＳ ゴシック"));
        QCOMPARE(u.ctx().settings().realValue(99), 10.0);
        QCOMPARE(u.ctx().settings().intValue(100), 220);
    }

    // The settings window from the viewer's menu: a new header colour shows
    // on the message already shown once the window closes.
    void colourChangeRedrawsTheShownMessage()
    {
        Viewer v(logOf({record(1)}));
        v.click(QStringLiteral("Taro"));
        v.selectRows({0});
        // Record 1 is shown in the pane.
        QCOMPARE(v.w->shownRecord(), 1);
        // Reads the foreground of the first fragment in the pane's first block, where the header
        // starts.
        const auto headerColour = [&v] {
            QTextDocument* doc = control<QTextEdit>(v.w, "txtMsg")->document();
            return doc->begin().begin().fragment().charFormat().foreground().color();
        };
        // The header is drawn in green (0, 128, 0) before any change.
        QCOMPARE(headerColour(), QColor(0, 128, 0));
        // Queued before the menu opens, so the header colour button picks it up inside the modal
        // window.
        v.user.colorFont().queueColor(QColor(200, 0, 0));
        const ModalWait settings = whenModal<frmVHSettei>([](frmVHSettei* s) {
            control<QPushButton>(s, "cmdHeaderColor")->click();
            control<QPushButton>(s, "cmdClose")->click();
        });
        QVERIFY(action(v.w, "mnuSettei")->isEnabled());
        action(v.w, "mnuSettei")->trigger();
        // Closing the settings window redraws the shown message in the new colour and keeps record
        // 1 shown.
        QCOMPARE(headerColour(), QColor(200, 0, 0));
        QCOMPARE(v.w->shownRecord(), 1);
    }

    void printWithAnEmptyPaneIsRefused()
    {
        // No node or row is selected, so the pane is empty when Print is triggered.
        Viewer v(logOf({record(1)}));
        QVERIFY(action(v.w, "mnuPrint")->isEnabled());
        action(v.w, "mnuPrint")->trigger();
        QCOMPARE(v.user.box().texts(), QStringList {QStringLiteral("メッセージが選択されていません")});
        QCOMPARE(v.user.box().titles(), QStringList {QStringLiteral("印刷エラー")});
    }

    // The reading window's print: refused under a closed seal; else through
    // the real printing service into a PDF file (the list's only entry on a
    // machine without printers, the last one elsewhere), and a failed print
    // is reported with the window left open.
    void readingWindowPrints_data()
    {
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<bool>("goodPath");
        QTest::newRow("printed into a PDF file") << false << true;
        QTest::newRow("PDF file in a missing folder") << false << false;
        QTest::newRow("closed seal") << true << true;
    }
    void readingWindowPrints()
    {
        QFETCH(bool, sealed);
        QFETCH(bool, goodPath);
        TestUser u;
        u.loadSettings();
        u.ctx().iniFile().store(26, kOwn);
        // Ini key 25 is given "pw" for this user.
        u.ctx().iniFile().store(25, QStringLiteral("pw"));
        FakeMainHost host;
        MessageFile m;
        m.addressees = MessageFile::addresseeLine({kOwn});
        m.sender = QStringLiteral("花子");
        m.sentAt = QStringLiteral("2006/06/14 09:06:00");
        m.sealed = sealed ? QStringLiteral("1") : QStringLiteral("0");
        m.setText(QStringLiteral("会議は三時から\r\n第二会議室です"));
        // writeBytes returns 0 on success. The message is stored under the program path by name,
        // and the reading window is opened by that name.
        QCOMPARE(Fs::writeBytes(u.ctx().programPath(QStringLiteral("山田太郎.001")), MessageFormat::encode(m)), 0);
        frmMessage w(u.ctx(), host, QStringLiteral("山田太郎.001"));
        w.show();
        QVERIFY(action(&w, "mnuPrint")->isEnabled());
        // The folder "no" is not created, so writing the PDF there fails.
        const QString pdf = QDir(u.folder()).filePath(goodPath ? QStringLiteral("out.pdf") : QStringLiteral("no/out.pdf"));
        // The queued path answers the file dialog that asks where the PDF goes.
        u.dialogs().queuePath(pdf);
        // A closed seal refuses printing before the print window opens, and no PDF is written.
        if (sealed) {
            action(&w, "mnuPrint")->trigger();
            QCOMPARE(u.box().titles(), QStringList {QStringLiteral("印刷エラー")});
            QVERIFY(!Fs::exists(pdf));
            return;
        }
        bool stayedOpen = false;
        // The PDF entry is always the last in the list. With no printers it is also the one
        // already selected.
        const ModalWait print = whenModal<frmPrint>([&](frmPrint* p) {
            auto* list = control<QComboBox>(p, "Combo1");
            QCOMPARE(list->itemText(list->count() - 1), frmPrint::pdfEntry());
            if (u.ctx().printing().printerNames().isEmpty())
                QCOMPARE(list->currentText(), frmPrint::pdfEntry());
            list->setCurrentIndex(list->count() - 1);
            // With the PDF entry chosen, the printer settings button is disabled.
            QVERIFY(!control<QPushButton>(p, "cmdPrinter")->isEnabled());
            control<QPushButton>(p, "cmdPrint")->click();
            // Visibility right after the print click shows whether the print succeeded and closed
            // the window. reject() then closes it either way.
            stayedOpen = p->isVisible();
            p->reject();
        });
        action(&w, "mnuPrint")->trigger();
        QVERIFY2(print.opened(), "the print window did not open");
        // A good path closes the print window; a failed write leaves it open and shows 印刷エラー.
        QCOMPARE(stayedOpen, !goodPath);
        if (!goodPath) {
            QCOMPARE(u.box().titles(), QStringList {QStringLiteral("印刷エラー")});
            QVERIFY(!Fs::exists(pdf));
            return;
        }
        QVERIFY(u.box().shown().isEmpty());
        QVERIFY2(Fs::isFile(pdf), "no PDF was written");
        QString text;
        QVERIFY2(pdfText(pdf, &text), "pdftotext (poppler-utils, installed by tools/install-deps.sh) did not read the PDF");
        // The text is split into lines, trimmed, and normalized. Trailing blank lines and the page
        // feed that pdftotext ends pages with are dropped.
        QStringList lines = text.split(u'\n');
        for (QString& l : lines)
            l = l.trimmed();
        lines = normalized(lines);
        while (!lines.isEmpty() && (lines.last().isEmpty() || lines.last() == u"\f"))
            lines.removeLast();
        // Expected page: the sender line with the sent time, a blank line, the two body lines, a
        // blank line, and the addressee line.
        QCOMPARE(lines, normalized(QStringList {QStringLiteral("送信者：花子(2006/06/14 09:06:00)"), QString(),
                                      QStringLiteral("会議は三時から"), QStringLiteral("第二会議室です"), QString(),
                                      QStringLiteral("宛先：山田太郎")}));
    }
};

// Expands to the test program's main function for this class.
PORLUNE_TEST_MAIN(TestViewerCommands)

#include "tst_viewercommands.moc"
