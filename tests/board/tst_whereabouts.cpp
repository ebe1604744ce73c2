// Other people's whereabouts, the automatic input settings, start and exit
// whereabouts and the inactivity watch.
#include "BoardFixture.h"
#include "board/AbsenceWatch.h"
#include "board/BoardAccess.h"
#include "board/AutoInputSettings.h"
#include "board/OtherWhereabouts.h"
#include "board/frmAutoInput.h"
#include "board/frmIkisaki.h"
#include "app/frmMain.h"
#include "platform/FileOps.h"
#include "platform/SharedClaim.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "support/Controls.h"
#include "support/SharedPlace.h"
#include "support/TestContext.h"
#include "support/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <memory>

using namespace BoardFixture;

namespace {

// The user's own name: Desk stores it as the board user and puts it first on both boards, so the
// start, exit and absence changes act on the rows carrying it.
const QString kMe = QStringLiteral("山田太郎");

// One user in an office of two boards in a shared folder (local or on the SMB
// share): board 1 with a few colleagues and a separator, board 2 with the user
// alone. Both are shown and logged in to.
struct Desk {
    // Builds the office on disk before any window exists: two boards, the ban file listing them,
    // then the settings. The ini writes come after loadSettings, so they go into the loaded
    // settings of this context.
    explicit Desk(TestUser& u, const QString& folder) : user(u)
    {
        // The folder is either the test user's own folder or a path on the shared place, so the
        // same desk serves local and SMB runs.
        board1 = Paths::join(folder, QStringLiteral("soumu.iki"));
        board2 = Paths::join(folder, QStringLiteral("eigyo.iki"));
        // Board 1 row indices that the tests rely on: 0 is the user (login "0" on disk), 1 is 佐藤
        // (logged in), 2 is the separator, 3 is 鈴木 (logged out) and 4 is 田中 (logged in).
        writeRows(board1, {person(kMe, QStringLiteral("席にいます"), QStringLiteral("0")),
                           person(QStringLiteral("佐藤"), QStringLiteral("席にいます"), QStringLiteral("1")),
                           separator(),
                           person(QStringLiteral("鈴木"), QStringLiteral("会議"), QStringLiteral("0")),
                           person(QStringLiteral("田中"), QStringLiteral("外出"), QStringLiteral("1"))});
        // Board 2 holds only the user, so a test can check whether a change made through board 1
        // also reached, or left alone, the other shown board.
        writeRows(board2, {person(kMe, QStringLiteral("席にいます"), QStringLiteral("0"))});
        const QString ban = Paths::join(folder, QStringLiteral("ban.txt"));
        // Each ban line is number, quoted title and quoted board path, for example
        // 1,"総務部",".../soumu.iki"; storeBoardUser then points the ini at this file and the user's
        // name.
        TextFile::writeLines(ban, {QStringLiteral("1,\"総務部\",\"%1\"").arg(board1),
                                   QStringLiteral("2,\"営業部\",\"%1\"").arg(board2)});
        // The log file's path is only recorded here and the file is not created, so tests that set
        // whereabouts write it first; logErrorsNameTheWindow depends on its absence.
        golog = u.ctx().programPath(QStringLiteral("golog.txt"));
        u.loadSettings();
        IniFile& ini = u.ctx().iniFile();
        storeBoardUser(ini, ban, kMe);
        // Setting 33 is given the log path, which is where the set button's log lines are read
        // back from through logLines.
        ini.store(33, golog);
        ini.store(37, QStringLiteral("0"));
        ini.store(41, QStringLiteral("0"));
        ini.store(65, QStringLiteral("1"));
        // Replaces the board's wait with a call that returns at once, so no test sleeps while a
        // board is held; mainWindowTicks clears it where it needs a board held by another copy.
        u.ctx().board().waits.pause = [](int) {};
        // where.ini gets one entry; the auto input dialog offers it as the first item of its
        // destination lists, as dialogSavesAndSwitchesTheWatch checks.
        TextFile::writeLines(u.ctx().programPath(QStringLiteral("where.ini")), {QStringLiteral("会議室A")});
    }

    // Form_Load reads the ban file and the boards and logs the user in; the window is not shown,
    // so tests that click on the grid call show themselves.
    std::unique_ptr<frmMain> open()
    {
        auto w = std::make_unique<frmMain>(user.ctx());
        w->Form_Load();
        return w;
    }

    // Reads the log back line by line; a log that holds one empty line comes back as a list with
    // one empty string.
    QStringList logLines() const { return TextFile::readLines(golog).lines; }

    // Settings as a dialog saves them: number and stored text.
    void store(std::initializer_list<std::pair<int, const char*>> settings)
    {
        // Each pair becomes a stored ini text under its number, the way a settings dialog would
        // save it, for example {104, "5"} stores "5" under 104.
        for (const auto& [number, text] : settings)
            user.ctx().iniFile().store(number, QString::fromUtf8(text));
    }

    // Held by reference, so a Desk must not outlive the TestUser it was built on.
    TestUser& user;
    QString board1, board2, golog;
};

// Rows written as "name/login" for the matching table; "-" is a separator.
QList<BoardRow> rowsFrom(const QStringList& rowTexts)
{
    // "佐藤/1" gives name 佐藤 and login "1", "高橋/" gives a blank login, and "-" gives a separator.
    // Every person gets destination "元", so a row apply changed is told apart by its new
    // destination.
    QList<BoardRow> rows;
    for (const QString& s : rowTexts)
        rows.append(s == QLatin1String("-") ? separator() : person(s.section(u'/', 0, 0), QStringLiteral("元"),
                                                                     s.section(u'/', 1, 1)));
    return rows;
}

// Each pick carries the list index, the name shown at that index and whether that row was not a
// person. For example, office with {0, 3} gives picks for 佐藤 at 0 and 田中 at 3, both flagged as
// people.
QList<OtherWhereabouts::Pick> picksOf(const QList<BoardRow>& shown, const QList<int>& indices)
{
    QList<OtherWhereabouts::Pick> picks;
    for (int k : indices)
        picks.append({k, shown[k].name, !OtherWhereabouts::isPerson(shown[k])});
    return picks;
}

// Runs fn against the dialog that the next modal loop shows.
template<typename Dialog>
void whenShown(const std::function<void(Dialog*)>& fn)
{
    // The zero-delay timer fires only once the caller has entered the dialog's modal loop, and
    // QTRY_VERIFY polls until the active modal widget is of the wanted type. Rejecting a dialog
    // that fn left open ends that loop, so the caller's exec returns.
    QTimer::singleShot(0, [fn] {
        Dialog* d = nullptr;
        QTRY_VERIFY((d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) != nullptr);
        fn(d);
        if (d->isVisible())
            d->reject();
    });
}

} // namespace

// Tests for setting other people's whereabouts: the list texts and the matching of picks to rows
// on their own, then the frmIkisaki dialog opened from the main window on a Desk.
class TestOtherWhereabouts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Closing a test's dialogs and windows must not end the application before the remaining test
    // functions run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void itemTexts()
    {
        // The login field is read as a number: a blank one is 0, a person.
        const QList<BoardRow> rows = {person(QStringLiteral("佐藤"), QString(), QStringLiteral("1")),
                                      person(QStringLiteral("鈴木"), QString(), QStringLiteral("0")),
                                      person(QStringLiteral("高橋"), QString(), QString()),
                                      separator(QStringLiteral("9")), separator(QStringLiteral("2")),
                                      separator(QStringLiteral("x"))};
        // Every separator shows as 28 dashes, whatever its login field holds. A person shows '*'
        // when logged in ("1") and a space otherwise, and a blank login reads as 0.
        const QString line(28, u'-');
        QCOMPARE(OtherWhereabouts::itemTexts(rows),
                 QStringList({QStringLiteral("*佐藤"), QStringLiteral(" 鈴木"), QStringLiteral(" 高橋"), line, line, line}));
    }

    // How a selection made on the rows the list showed lands on the rows of
    // the board as it is when the set button is pressed.
    void selectionLandsOnTheNamedRows_data()
    {
        QTest::addColumn<QStringList>("shown");     // rows when the list was filled
        QTest::addColumn<QList<int>>("selected");   // list items selected
        QTest::addColumn<QStringList>("now");       // rows at the set
        QTest::addColumn<QStringList>("changed");   // names whose rows changed, in row order
        QTest::addColumn<QStringList>("notChanged");

        // Indices in office are 0 佐藤, 1 separator, 2 鈴木, 3 田中; the selections in the rows below
        // refer to these.
        const QStringList office = {"佐藤/1", "-", "鈴木/0", "田中/1"};
        QTest::newRow("board unchanged") << office << QList<int>{0, 3} << office
                                         << QStringList{"佐藤", "田中"} << QStringList{};
        QTest::newRow("nothing selected") << office << QList<int>{} << office << QStringList{} << QStringList{};
        QTest::newRow("separator selected") << office << QList<int>{1} << office << QStringList{} << QStringList{};
        // A blank login counts as a person, so selecting 高橋 changes its row just as a "0" login
        // would.
        QTest::newRow("blank login is a person") << QStringList{"佐藤/1", "高橋/"} << QList<int>{1}
                                                 << QStringList{"佐藤/1", "高橋/"} << QStringList{"高橋"}
                                                 << QStringList{};
        // Selected 0 and 2 are 佐藤 and 鈴木; with two rows inserted above they sit at 2 and 4, and
        // the change follows the names there, not the old indices.
        QTest::newRow("rows inserted above") << office << QList<int>{0, 2}
                                             << QStringList{"新人/0", "-", "佐藤/1", "-", "鈴木/0", "田中/1"}
                                             << QStringList{"佐藤", "鈴木"} << QStringList{};
        // Shown index 2 was 鈴木, but the board no longer has 鈴木, so it is reported; 田中, selected at
        // 3, is found at its new index 2.
        QTest::newRow("row removed") << office << QList<int>{2, 3} << QStringList{"佐藤/1", "-", "田中/1"}
                                     << QStringList{"田中"} << QStringList{"鈴木"};
        // 佐藤 moved from 0 to 3; 田中, now at 0, was not selected and keeps its row.
        QTest::newRow("rows reordered") << office << QList<int>{0} << QStringList{"田中/1", "-", "鈴木/0", "佐藤/1"}
                                        << QStringList{"佐藤"} << QStringList{};
        // 鈴木 was picked at 1, but index 1 now holds 佐藤 and 鈴木 appears twice elsewhere. Neither
        // copy can be chosen, so nothing changes and 鈴木 is reported.
        QTest::newRow("name twice, not at its place") << QStringList{"佐藤/1", "鈴木/0"} << QList<int>{1}
                                                      << QStringList{"鈴木/1", "佐藤/1", "鈴木/0"}
                                                      << QStringList{} << QStringList{"鈴木"};
        // The name appears twice, but index 1 still holds 鈴木, so the row at the picked place is
        // the one changed.
        QTest::newRow("name twice, at its place") << QStringList{"鈴木/1", "鈴木/0"} << QList<int>{1}
                                                  << QStringList{"鈴木/1", "鈴木/0"} << QStringList{"鈴木"}
                                                  << QStringList{};
        // A separator now sits where 佐藤 was; 佐藤 is found one row down at index 1.
        QTest::newRow("separator now where a person was") << office << QList<int>{0}
                                                          << QStringList{"-", "佐藤/1", "鈴木/0", "田中/1"}
                                                          << QStringList{"佐藤"} << QStringList{};
    }

    // Applies the picks to a copy of the board as it is now and checks every row: changed rows
    // carry the three new fields and nothing else differs, and unchanged rows are identical.
    void selectionLandsOnTheNamedRows()
    {
        QFETCH(QStringList, shown);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, now);
        QFETCH(QStringList, changed);
        QFETCH(QStringList, notChanged);
        const QList<BoardRow> before = rowsFrom(now);
        QList<BoardRow> rows = before;
        const OtherWhereabouts::Outcome out = OtherWhereabouts::apply(
            rows, picksOf(rowsFrom(shown), selected), QStringLiteral("外出"), QStringLiteral("15:00"),
            QStringLiteral("06/14 09:05"));
        QStringList got;
        for (int k = 0; k < rows.size(); ++k) {
            BoardRow expected = before[k];
            if (rows[k].destination == QStringLiteral("外出")) {
                got.append(rows[k].name);
                expected.destination = QStringLiteral("外出");
                expected.expectedReturn = QStringLiteral("15:00");
                expected.setTime = QStringLiteral("06/14 09:05");
                // Each changed row's index must not exceed lastChanged, the value the set button
                // uses to pick the row named in its log line.
                QCOMPARE(out.lastChanged >= k, true);
            }
            // Comparing all fields, not just the three set, proves name, login, extension and mail
            // are untouched.
            QCOMPARE(rows[k].fields(), expected.fields()); // name, login, extension and mail stay
        }
        QCOMPARE(got, changed);
        QCOMPARE(out.changed, changed.size());
        QCOMPARE(out.notChanged, notChanged);
        // With no row changed, lastChanged stays at -1.
        if (changed.isEmpty())
            QCOMPARE(out.lastChanged, -1);
    }

    // A right-click on a person's row preselects that person, on the header
    // nobody; the window opens at the click.
    void rightClickPreselects_data()
    {
        // Grid rows follow board rows: 1 is 佐藤, 2 is the separator.
        QTest::addColumn<int>("gridRow"); // -1: the header
        QTest::addColumn<bool>("rowAddedMeanwhile");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("person") << 1 << false << QStringList{QStringLiteral("*佐藤")};
        QTest::newRow("person, row added above meanwhile") << 1 << true << QStringList{QStringLiteral("*佐藤")};
        QTest::newRow("header") << -1 << false << QStringList{};
        QTest::newRow("separator") << 2 << false << QStringList{};
    }

    // Right-clicks a grid cell or the header, opens the set dialog through the menu action and
    // records, from inside the modal loop, what was preselected and where the window was placed.
    void rightClickPreselects()
    {
        QFETCH(int, gridRow);
        QFETCH(bool, rowAddedMeanwhile);
        QFETCH(QStringList, selected);
        TestUser u;
        Desk desk(u, u.folder());
        u.ctx().iniFile().store(37, QStringLiteral("30"));
        auto w = desk.open();
        w->show();
        auto* grid = control<QTableWidget>(w.get(), "DataGrid1");
        // A header click has to go to the header's viewport; a row click goes to the centre of
        // that row's cell in column 1.
        QWidget* target = gridRow < 0 ? grid->horizontalHeader()->viewport() : grid->viewport();
        const QPoint at = gridRow < 0 ? QPoint(20, 5) : grid->visualItemRect(grid->item(gridRow, 1)).center();
        QTest::mousePress(target, Qt::RightButton, {}, at);
        QTest::mouseRelease(target, Qt::RightButton, {}, at);
        auto* menu = control<QAction>(w.get(), "mnuHokaSet");
        QVERIFY(menu->isEnabled());
        // The board changes on disk after the right-click but before the dialog opens; 佐藤 moves
        // from row 1 to row 2, and the preselection still lands on 佐藤.
        if (rowAddedMeanwhile) {
            QList<BoardRow> rows = rowsOf(desk.board1);
            rows.insert(0, person(QStringLiteral("新人"), QString(), QStringLiteral("1")));
            writeRows(desk.board1, rows);
        }

        QStringList got;
        QPoint placed;
        whenShown<frmIkisaki>([&](frmIkisaki* d) {
            for (QListWidgetItem* item : control<QListWidget>(d, "lstName")->selectedItems())
                got.append(item->text());
            placed = d->pos();
            QVERIFY(!w->Timer1.isActive());
        });
        menu->trigger();
        QCOMPARE(got, selected);
        QVERIFY(w->Timer1.isActive());
        const QPoint click = target->mapToGlobal(at);
        // A two-pixel tolerance covers rounding of the placed position. A window that would run
        // off the screen is moved up instead, so a y above the click is accepted too.
        QVERIFY2((placed - click).manhattanLength() <= 2 || placed.y() < click.y(),
                 "the window opens at the click (or moved up onto the screen)");
    }

    // Builds the dialog on a board row index to preselect, checks how the two check boxes change
    // the selection, then checks the window's size rules.
    void checkBoxesSelect()
    {
        TestUser u;
        Desk desk(u, u.folder());
        auto w = desk.open();
        frmIkisaki d(u.ctx(), *w, 0, 3, QPoint(10, 10)); // preselected: 鈴木 (logged out)
        auto* list = control<QListWidget>(&d, "lstName");
        auto selectedTexts = [&] {
            QStringList out;
            for (int k = 0; k < list->count(); ++k)
                if (list->item(k)->isSelected())
                    out.append(list->item(k)->text());
            return out;
        };
        // Five items: the four people and the separator line.
        QCOMPARE(list->count(), 5);
        QCOMPARE(selectedTexts(), QStringList{QStringLiteral(" 鈴木")});

        auto* logAll = control<QCheckBox>(&d, "chkLogAll");
        // Checking chkLogAll selects every logged-in person. The user counts as logged in because
        // opening the main window logged them in, although the file had "0".
        logAll->click();
        QCOMPARE(selectedTexts(), (QStringList{QStringLiteral("*") + kMe, QStringLiteral("*佐藤"), QStringLiteral("*田中")}));
        logAll->click();
        // Unchecking restores the preselection, not an empty selection.
        QCOMPARE(selectedTexts(), QStringList{QStringLiteral(" 鈴木")});

        auto* all = control<QCheckBox>(&d, "chkAll");
        all->click();
        QCOMPARE(selectedTexts(), (QStringList{QStringLiteral("*") + kMe, QStringLiteral("*佐藤"),
                                               QStringLiteral(" 鈴木"), QStringLiteral("*田中")}));
        all->click();
        QCOMPARE(selectedTexts(), QStringList{QStringLiteral(" 鈴木")});

        // The window keeps its width and a least height; the list fills it less the foot.
        QCOMPARE(d.width(), 320);
        d.show();
        // A height of 50 is below the least height, so the window stays at 131 or more.
        d.resize(320, 50);
        QVERIFY(d.height() >= 131);
        d.resize(320, 400);
        // At 400 pixels the list ends 28 pixels above the window's bottom, the height of the foot
        // with the buttons.
        QCOMPARE(list->geometry().bottom() + 1, 400 - 28);
    }

    // A row whose login field is blank is somebody: listed by name, chosen and set.
    void blankLoginIsAPerson()
    {
        // 高橋 is appended as row 5, after 田中. The log is created empty so the set succeeds without
        // the missing-file box.
        TestUser u;
        Desk desk(u, u.folder());
        QList<BoardRow> rows = rowsOf(desk.board1);
        rows.append(person(QStringLiteral("高橋"), QStringLiteral("席にいます"), QString()));
        writeRows(desk.board1, rows);
        TextFile::writeLines(desk.golog, {});
        auto w = desk.open();
        frmIkisaki d(u.ctx(), *w, 0, 5, QPoint(10, 10)); // preselected: 高橋
        auto* list = control<QListWidget>(&d, "lstName");
        QCOMPARE(list->count(), 6);
        QCOMPARE(list->item(5)->text(), QStringLiteral(" 高橋"));
        QVERIFY(list->item(5)->flags() & Qt::ItemIsSelectable);
        QCOMPARE(list->selectedItems().value(0), list->item(5));
        control<QComboBox>(&d, "cboIkisaki")->setEditText(QStringLiteral("来客"));
        control<QPushButton>(&d, "cmdSettei")->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const QList<BoardRow> after = rowsOf(desk.board1);
        QCOMPARE(after[5].destination, QStringLiteral("来客"));
        // The blank login is written back blank rather than as "0".
        QCOMPARE(after[5].login, QString());
        QVERIFY2(u.box().shown().isEmpty(), qPrintable(u.box().texts().join(u'|')));
    }

    // Everybody set at once: separators stay, the log keeps the last changed
    // row's short line, the grid shows the change.
    void setEverybody()
    {
        // The clock is fixed so the board's set time and the log line can be compared exactly.
        TestUser u;
        Desk desk(u, u.folder());
        TextFile::writeLines(desk.golog, {});
        auto w = desk.open();
        const QList<BoardRow> before = rowsOf(desk.board1);
        u.clock().set(QDateTime(QDate(2026, 12, 10), QTime(14, 30, 5)));
        // A row of -1 opens the dialog with nobody preselected, so chkAll alone decides the
        // selection.
        frmIkisaki d(u.ctx(), *w, 0, -1, QPoint(10, 10));
        control<QCheckBox>(&d, "chkAll")->click();
        // The destination holds a comma and a space; it must survive the board file round trip and
        // appears unchanged in the log.
        control<QComboBox>(&d, "cboIkisaki")->setEditText(QStringLiteral("全体会議, 5F"));
        control<QComboBox>(&d, "cboModori")->setEditText(QStringLiteral("16:00"));
        control<QPushButton>(&d, "cmdSettei")->click();

        QCOMPARE(d.result(), int(QDialog::Accepted));
        const QList<BoardRow> after = rowsOf(desk.board1);
        QCOMPARE(after.size(), before.size());
        for (int k = 0; k < after.size(); ++k) {
            BoardRow expected = before[k];
            if (!expected.isSeparator()) {
                expected.destination = QStringLiteral("全体会議, 5F");
                expected.expectedReturn = QStringLiteral("16:00");
                // The board keeps the set time as MM/dd HH:mm, so 2026-12-10 14:30:05 becomes
                // "12/10 14:30"; the log line below keeps the full date and seconds.
                expected.setTime = QStringLiteral("12/10 14:30");
            }
            QCOMPARE(after[k], expected);
        }
        QCOMPARE(rowsOf(desk.board2).first().destination, QStringLiteral("席にいます")); // other board alone
        // Only one line is logged, naming 田中 at row 4, the highest changed row; destination and
        // return are joined by a comma.
        QCOMPARE(desk.logLines(), QStringList{QStringLiteral(
                                      "設定日時(2026/12/10 14:30:05) 名前：田中 行き先：全体会議, 5F,16:00")});
        auto* grid = control<QTableWidget>(w.get(), "DataGrid1");
        // Grid row 3 is 鈴木; it shows the new destination without any refresh by the test.
        QCOMPARE(grid->item(3, 2)->text(), QStringLiteral("全体会議, 5F"));
        QVERIFY(u.box().shown().isEmpty());
    }

    // With nothing selected the set still rewrites the board, byte for byte the same, and adds an
    // empty log line.
    void nothingSelectedRewritesUnchanged()
    {
        TestUser u;
        Desk desk(u, u.folder());
        TextFile::writeLines(desk.golog, {QStringLiteral("前の行")});
        auto w = desk.open();
        const QByteArray before = Fs::readBytes(desk.board1);
        // The backup is removed first, so its presence afterwards proves the board file was
        // written again.
        Fs::remove(desk.board1 + QStringLiteral(".bak"));
        frmIkisaki d(u.ctx(), *w, 0, -1, QPoint(10, 10));
        control<QPushButton>(&d, "cmdSettei")->click();
        QCOMPARE(Fs::readBytes(desk.board1), before);
        QVERIFY(Fs::exists(desk.board1 + QStringLiteral(".bak"))); // it was written
        QCOMPARE(desk.logLines(), (QStringList{QStringLiteral("前の行"), QString()}));
        QVERIFY(u.box().shown().isEmpty());
    }

    // Another copy inserts and removes rows between opening and setting: the
    // change lands on the people chosen, the one gone is reported.
    void rowsChangedByAnotherCopy_data()
    {
        QTest::addColumn<int>("place");
        QTest::newRow("local") << int(SharedPlace::Local);
        QTest::newRow("smb share") << int(SharedPlace::Share);
    }

    void rowsChangedByAnotherCopy()
    {
        QFETCH(int, place);
        // SHARED_PLACE supplies the folder for the chosen kind, so the same steps run on a local
        // folder and on the SMB share.
        SHARED_PLACE(share, SharedPlace::Kind(place));
        TestUser u;
        Desk desk(u, share.path());
        TextFile::writeLines(desk.golog, {});
        auto w = desk.open();
        // Selection is 佐藤 (1), 鈴木 (3) and 田中 (4), made on the rows as they were when the dialog
        // filled its list.
        frmIkisaki d(u.ctx(), *w, 0, 1, QPoint(10, 10)); // 佐藤 preselected
        auto* list = control<QListWidget>(&d, "lstName");
        list->item(3)->setSelected(true); // 鈴木
        list->item(4)->setSelected(true); // 田中

        // The other copy: a newcomer above everybody, 田中 gone.
        QList<BoardRow> rows = rowsOf(desk.board1);
        // Index 4 is 田中; removing it before inserting keeps that index right.
        rows.removeAt(4);
        rows.insert(0, person(QStringLiteral("新人"), QStringLiteral("研修"), QStringLiteral("1")));
        writeRows(desk.board1, rows);

        control<QComboBox>(&d, "cboIkisaki")->setEditText(QStringLiteral("出張"));
        control<QPushButton>(&d, "cmdSettei")->click();
        const QList<BoardRow> after = rowsOf(desk.board1);
        // The board ends with five rows: 新人 inserted and 田中 gone. 佐藤 and 鈴木 are changed at their
        // new indices 2 and 4, and the newcomer keeps 研修.
        QCOMPARE(after.size(), 5);
        QStringList destinations;
        for (const BoardRow& r : after)
            destinations.append(r.name + u':' + r.destination);
        QCOMPARE(destinations, (QStringList{QStringLiteral("新人:研修"), kMe + QStringLiteral(":席にいます"),
                                            QStringLiteral("佐藤:出張"), QStringLiteral("区切り線:"),
                                            QStringLiteral("鈴木:出張")}));
        QCOMPARE(d.notChanged(), QStringList{QStringLiteral("田中")});
        // The missing 田中 is reported in exactly one message box.
        QCOMPARE(u.box().shown().size(), 1);
        QVERIFY(u.box().shown().first().text.contains(QStringLiteral("田中")));
    }

    void readOnlyBoardOffersNoSet()
    {
        TestUser u;
        Desk desk(u, u.folder());
        // 0 means the read-only flag was set; it is cleared again at the end so the temporary
        // folder can be removed.
        QCOMPARE(Fs::setReadOnly(desk.board1, true), 0);
        auto w = desk.open();
        auto* grid = control<QTableWidget>(w.get(), "DataGrid1");
        const QPoint at = grid->visualItemRect(grid->item(1, 1)).center();
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
        // On a read-only board the right-click leaves the set action disabled.
        QVERIFY(!control<QAction>(w.get(), "mnuHokaSet")->isEnabled());
        Fs::setReadOnly(desk.board1, false);
    }

    void logErrorsNameTheWindow()
    {
        TestUser u;
        Desk desk(u, u.folder());
        // Desk never creates the log, so the set has no log file to append to.
        auto w = desk.open(); // no log file
        frmIkisaki d(u.ctx(), *w, 0, 1, QPoint(10, 10));
        // Only 佐藤 is preselected, so this click sets one row and then tries to log it.
        control<QPushButton>(&d, "cmdSettei")->click();
        QCOMPARE(u.box().shown().size(), 1);
        // The single error box is titled as a missing file, which shows which window raised it.
        QCOMPARE(u.box().shown().first().title, QStringLiteral("ファイルが見つかりません"));
        // The board change was written before the log error was reported and is not undone.
        QCOMPARE(rowsOf(desk.board1)[1].setTime, QStringLiteral("06/14 09:05")); // still set
    }
};

// Tests for the automatic input settings: the minutes parser, the frmAutoInput dialog with Timer6,
// and the start and exit whereabouts written by the main window.
class TestAutoInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void minutes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("minutes"); // -1: refused
        QTest::newRow("five") << "5" << 5;
        // Accepted values are whole numbers from 0 to 499 after trimming blanks. Full-width digits
        // and the ideographic space are read too, while a sign, a fraction or an empty text are
        // refused.
        QTest::newRow("blanks around") << " 30 " << 30;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("top") << "499" << 499;
        QTest::newRow("above") << "500" << -1;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("fraction") << "2.5" << -1;
        QTest::newRow("wide digits") << "５" << 5;
        QTest::newRow("wide digits, blanks around") << "　１２０ " << 120;
    }

    void minutes()
    {
        QFETCH(QString, typed);
        QFETCH(int, minutes);
        const std::optional<int> got = AutoInputSettings::parseMinutes(typed);
        // A refused text gives an empty optional, which value_or turns into the -1 the table uses.
        QCOMPARE(got.value_or(-1), minutes);
    }

    // The dialog shows the settings, refuses bad minutes, saves everything and
    // starts or stops Timer6 at once.
    void dialogSavesAndSwitchesTheWatch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("timer6");
        // Refused minutes leave Timer6 as it was: running, because setting 104 starts at 5
        // minutes.
        QTest::newRow("abc refused") << "abc" << false << true;
        QTest::newRow("500 refused") << "500" << false << true;
        QTest::newRow("0 stops the watch") << "0" << true << false;
        QTest::newRow("7 minutes") << "7" << true << true;
    }

    void dialogSavesAndSwitchesTheWatch()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(bool, timer6);
        TestUser u;
        Desk desk(u, u.folder());
        // Setting 104 is stored as "5" in the ini and shows as 5 in txtFuzaiTime, yet is read back
        // as 300 (seconds) further down.
        desk.store({{104, "5"}, {58, "席にいます"}, {107, "席にいます"}, {105, "離席中"}});
        auto w = desk.open();
        QVERIFY(w->Timer6.isActive());

        frmAutoInput d(u.ctx(), *w);
        QCOMPARE(control<QComboBox>(&d, "cboIkisaki0")->currentText(), QStringLiteral("席にいます"));
        QCOMPARE(control<QComboBox>(&d, "cboIkisaki3")->currentText(), QStringLiteral("離席中"));
        // The first item of cboIkisaki4 comes from where.ini, written by Desk.
        QCOMPARE(control<QComboBox>(&d, "cboIkisaki4")->itemText(0), QStringLiteral("会議室A")); // the lists
        QCOMPARE(control<QLineEdit>(&d, "txtFuzaiTime")->text(), QStringLiteral("5"));
        QVERIFY(!control<QCheckBox>(&d, "chkStart")->isChecked());
        QVERIFY(control<QLabel>(&d, "lblWatch")->isHidden());

        control<QCheckBox>(&d, "chkStart")->setChecked(true);
        control<QCheckBox>(&d, "chkSetIn")->setChecked(true);
        control<QComboBox>(&d, "cboIkisaki1")->setEditText(QStringLiteral("帰宅しました"));
        control<QComboBox>(&d, "cboModori1")->setEditText(QStringLiteral("明日"));
        control<QComboBox>(&d, "cboModori2")->setEditText(QStringLiteral("未定"));
        control<QLineEdit>(&d, "txtFuzaiTime")->setText(typed);
        control<QPushButton>(&d, "cmdOK")->click();

        // Only valid minutes close the dialog with Accepted; the two refused rows leave it open
        // behind the error box.
        QCOMPARE(d.result() == QDialog::Accepted, accepted);
        QCOMPARE(w->Timer6.isActive(), timer6);
        // A second user on the same folder loads the settings from disk, so the checks below see
        // only what the dialog actually saved.
        TestUser reread(u.folder());
        reread.loadSettings();
        const Settings& s = reread.ctx().settings();
        if (!accepted) {
            QCOMPARE(u.box().texts(), QStringList{QStringLiteral("操作監視時間を正しく入力してください")});
            QCOMPARE(u.box().shown().first().title, QStringLiteral("入力エラー"));
            // On refusal nothing is saved: 56, ticked through chkStart, stays 0, and 104 stays at
            // 300.
            QCOMPARE(s.intValue(56), 0);
            QCOMPARE(s.intValue(104), 300);
            return;
        }
        QVERIFY(u.box().shown().isEmpty());
        // The checks pair controls with settings: chkStart gives 56, chkSetIn 66, cboIkisaki1 59,
        // cboModori1 61 and cboModori2 68.
        QCOMPARE(s.intValue(56), 1);
        QCOMPARE(s.intValue(66), 1);
        QCOMPARE(s.text(59), QStringLiteral("帰宅しました"));
        QCOMPARE(s.text(61), QStringLiteral("明日"));
        QCOMPARE(s.text(68), QStringLiteral("未定"));
        // Minutes are saved as seconds, for example 7 becomes 420 and 0 stays 0. The running
        // context gets the same value, so Timer6 follows at once.
        QCOMPARE(s.intValue(104), typed.toInt() * 60);
        QCOMPARE(u.ctx().settings().intValue(104), typed.toInt() * 60);
    }

    void dialogSaysWhenTheWatchIsNotAvailable()
    {
        TestUser u;
        Desk desk(u, u.folder());
        // With the activity source unavailable, the dialog shows lblWatch instead of hiding it.
        u.activity().setAvailable(false);
        auto w = desk.open();
        frmAutoInput d(u.ctx(), *w);
        QVERIFY(!control<QLabel>(&d, "lblWatch")->isHidden());
    }

    // Start and exit through the main window: the own rows on every shown
    // board carry the start whereabouts while logged in, the exit ones after;
    // with "今日は終了時に自動入力しない" ticked the exit leaves them.
    void startAndExit_data()
    {
        QTest::addColumn<bool>("notToday");
        QTest::newRow("exit whereabouts") << false;
        QTest::newRow("not today") << true;
    }

    void startAndExit()
    {
        QFETCH(bool, notToday);
        TestUser u;
        Desk desk(u, u.folder());
        // Both 56 and 57 are set to "1", with 出社/終日 as one destination and return pair and 帰宅/明朝
        // as the other.
        desk.store({{56, "1"}, {57, "1"}, {58, "出社"}, {60, "終日"}, {59, "帰宅"}, {61, "明朝"}});
        auto w = desk.open();
        for (const QString& board : {desk.board1, desk.board2}) {
            const BoardRow mine = rowsOf(board).first();
            // Joining login, destination and return lets one comparison check all three fields,
            // for example "1" + "出社" + "終日".
            QCOMPARE(mine.login + mine.destination + mine.expectedReturn, QStringLiteral("1出社終日"));
        }
        if (notToday)
            control<QAction>(w.get(), "mnuEndSet2")->trigger();
        QCOMPARE(control<QAction>(w.get(), "mnuEndSet")->isChecked(), notToday);
        // Unloading logs the user out on both boards, so the login becomes "0" in either case;
        // only the whereabouts depend on the menu check.
        w->unload();
        for (const QString& board : {desk.board1, desk.board2}) {
            const BoardRow mine = rowsOf(board).first();
            QCOMPARE(mine.login + mine.destination + mine.expectedReturn,
                     notToday ? QStringLiteral("0出社終日") : QStringLiteral("0帰宅明朝"));
        }
    }
};

// Tests for the inactivity watch: counting idle time per tick, the one-time change of the own
// rows, the matching condition, the counter's range, and Timer6 in the main window.
class TestAbsence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Setting 104 at 5 minutes: the row changes once after 310 idle seconds,
    // then not again until the machine was used.
    void idleTimeChangesTheRowOnce()
    {
        TestUser u;
        Desk desk(u, u.folder());
        // 104 at "5" is a 300-second limit. The own row changes only while it shows 席にいます with
        // return 17:00, and then gets 離席中 with すぐ戻ります.
        desk.store({{104, "5"}, {107, "席にいます"}, {108, "17:00"}, {105, "離席中"}, {106, "すぐ戻ります"}});
        const QList<BoardRow> others = rowsOf(desk.board1).mid(1);
        // Loads the board entries into the context, so the watch can reach both boards without a
        // main window.
        Banfile_Read(u.ctx());
        AbsenceWatch watch(u.ctx());
        u.activity().press(); // before the start: does not count
        watch.start();
        auto mine = [&] { return rowsOf(desk.board1).first().destination; };
        int changedAt = -1;
        // Each tick adds 10 idle seconds: tick 30 reaches 300, which is not beyond the limit, and
        // tick 31 reaches 310, which is the only tick that changes the row.
        for (int tick = 1; tick <= 36; ++tick) { // six minutes
            const bool ran = watch.tick();
            if (ran) {
                QCOMPARE(changedAt, -1);
                changedAt = tick;
            }
        }
        QCOMPARE(changedAt, 31);
        // After the change the counter is pushed down to -30000 and still climbs by 10 for ticks
        // 32 to 36, giving -30000 + 50.
        QCOMPARE(watch.counter(), qint16(-30000 + 50));
        const BoardRow row = rowsOf(desk.board1).first();
        QCOMPARE(row.destination + u'|' + row.expectedReturn + u'|' + row.login + u'|' + row.extension,
                 QStringLiteral("離席中|すぐ戻ります|1|101"));
        QCOMPARE(rowsOf(desk.board2).first().destination, QStringLiteral("離席中"));
        // Every other row on board 1 is exactly as it was before the watch ran.
        QCOMPARE(rowsOf(desk.board1).mid(1), others);

        // The row shows the condition again (set back by hand), but without use
        // in between another hour changes nothing.
        for (const QString& board : {desk.board1, desk.board2}) {
            QList<BoardRow> rows = rowsOf(board);
            rows[0].destination = QStringLiteral("席にいます");
            rows[0].expectedReturn = QStringLiteral("17:00");
            writeRows(board, rows);
        }
        // An hour of ticks takes the counter only from -29950 to -26350, still far below the
        // limit, so even a row matching the condition again is left alone.
        for (int tick = 0; tick < 360; ++tick)
            QVERIFY(!watch.tick());
        QCOMPARE(mine(), QStringLiteral("席にいます"));

        u.activity().press();
        // The first tick after a key press resets the counter to 0 and changes nothing.
        QVERIFY(!watch.tick());
        QCOMPARE(watch.counter(), qint16(0));
        // From 0 it takes ticks 1 to 30 to reach 300 without a change; the 31st, at 310, changes
        // the row again.
        for (int tick = 1; tick <= 30; ++tick)
            QVERIFY(!watch.tick());
        QVERIFY(watch.tick());
        QCOMPARE(mine(), QStringLiteral("離席中"));
    }

    // Which rows the absence change takes.
    void conditionMatch_data()
    {
        QTest::addColumn<QString>("condDest");
        QTest::addColumn<QString>("condReturn");
        QTest::addColumn<QString>("rowDest");
        QTest::addColumn<QString>("rowReturn");
        QTest::addColumn<bool>("changed");
        // A row changes only when both its destination and its return equal the conditions in 107
        // and 108, and an empty condition matches only an empty field.
        QTest::newRow("equal") << "席にいます" << "" << "席にいます" << "" << true;
        QTest::newRow("another destination") << "席にいます" << "" << "会議" << "" << false;
        QTest::newRow("another return") << "席にいます" << "" << "席にいます" << "15:00" << false;
        QTest::newRow("empty conditions, empty row") << "" << "" << "" << "" << true;
        QTest::newRow("empty conditions, destination set") << "" << "" << "会議" << "" << false;
        QTest::newRow("empty conditions, return set") << "" << "" << "" << "15:00" << false;
        // The wave dash in the condition and the full-width tilde in the row compare equal.
        QTest::newRow("typed JIS form") << "席〜" << "" << "席～" << "" << true;
    }

    void conditionMatch()
    {
        QFETCH(QString, condDest);
        QFETCH(QString, condReturn);
        QFETCH(QString, rowDest);
        QFETCH(QString, rowReturn);
        QFETCH(bool, changed);
        // Each row builds a single board by hand instead of a Desk: entry 0 gets number 1 and is
        // shown and logged in, so absenceChange looks at exactly one board.
        auto u = quickUser();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.iki"));
        BoardRow mine = person(kMe, rowDest, QStringLiteral("0"));
        mine.expectedReturn = rowReturn;
        const BoardRow other = person(QStringLiteral("佐藤"), rowDest, QStringLiteral("0"));
        writeRows(path, {mine, separator(), other});
        BoardEntry& e = u->ctx().board().entries[0];
        e.number = 1;
        e.path = path;
        e.shown = e.loggedIn = true;
        Settings& s = u->ctx().settings();
        // Setting 26 holds the user's name; 佐藤 has the same destination, but only the row named
        // kMe may change.
        s.setText(26, kMe);
        s.setText(107, condDest);
        s.setText(108, condReturn);
        s.setText(105, QStringLiteral("不在"));
        s.setText(106, QStringLiteral("未定"));
        // absenceChange returns how many rows it changed, here 1 or 0.
        QCOMPARE(absenceChange(u->ctx()), changed ? 1 : 0);
        const QList<BoardRow> after = rowsOf(path);
        QCOMPARE(after[0].destination, changed ? QStringLiteral("不在") : rowDest);
        // A changed row also gets login "1"; an unchanged one keeps "0".
        QCOMPARE(after[0].login, changed ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(after[1], separator());
        QCOMPARE(after[2], other);
    }

    // A limit beyond the counter's range keeps the counter at its top.
    void counterDoesNotOverflow()
    {
        auto u = quickUser();
        // 40000 seconds is beyond qint16's top of 32767, so the counter can never reach the limit.
        u->ctx().settings().setInt(104, 40000);
        AbsenceWatch watch(u->ctx());
        watch.start();
        // 3300 ticks of 10 seconds would add up to 33000 and pass 32767; the counter must stop at
        // the top rather than wrap negative, and no tick may change anything.
        for (int tick = 0; tick < 3300; ++tick)
            QVERIFY(!watch.tick());
        QCOMPARE(watch.counter(), qint16(32767));
    }

    // Timer6 through the main window: a tick redraws the grid after the
    // change; a tick that comes while the set button's change waits for a
    // board held by another copy is skipped, and so is Timer4's.
    void mainWindowTicks()
    {
        TestUser u;
        Desk desk(u, u.folder());
        // 104 at "1" is a 60-second limit, so the seventh tick (70 seconds) is the first that
        // changes the own row.
        desk.store({{104, "1"}, {107, "席にいます"}, {108, "17:00"}, {105, "離席中"}, {41, "1"}});
        auto w = desk.open();
        QVERIFY(w->Timer6.isActive());
        auto* grid = control<QTableWidget>(w.get(), "DataGrid1");
        for (int tick = 0; tick < 7; ++tick)
            w->Timer6_Timer();
        // Grid row 0 is the user's row; the tick redrew the grid after writing the boards.
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("離席中"));

        // Another copy holds board 1 and changes it; the set button waits.
        u.ctx().board().waits.pause = {};
        QList<BoardRow> rows = rowsOf(desk.board1);
        rows[1].destination = QStringLiteral("昼食");
        writeRows(desk.board1, rows);
        // The claim taken here stands for another copy holding board 1. acquire returns 0 when the
        // lock was taken, and it is released after 400 ms.
        SharedClaim other(SharedClaim::lockPathFor(desk.board1));
        QCOMPARE(other.acquire(), 0);
        const int pollsBefore = u.activity().polls();
        bool ticked = false;
        int pollsInside = -1;
        QString shownInside;
        // Fires at 100 ms, while cmdSettei_Click is still waiting for the claim, and calls the
        // timer handlers from inside that wait.
        QTimer::singleShot(100, [&] {
            QVERIFY(w->sharedWorkUnderWay());
            // Another copy changed board 1 meanwhile: a refresh would show it.
            w->Timer6_Timer();
            w->Timer4_Timer();
            w->Timer4_Timer();
            // An unchanged poll count shows that Timer6 did not poll activity, and the grid still
            // showing 席にいます instead of 昼食 shows that Timer4 did not refresh.
            pollsInside = u.activity().polls();
            shownInside = grid->item(1, 2)->text();
            ticked = true;
        });
        QTimer::singleShot(400, [&] { other.release(); });
        control<QComboBox>(w.get(), "cboIkisaki")->setEditText(QStringLiteral("会議"));
        // The click returns only after the claim is released at 400 ms; the queued timers run
        // while it waits, which is why ticked is true afterwards.
        w->cmdSettei_Click();
        QVERIFY(ticked);
        QCOMPARE(pollsInside, pollsBefore);
        QCOMPARE(shownInside, QStringLiteral("席にいます"));
        QVERIFY(!w->sharedWorkUnderWay());
        QCOMPARE(rowsOf(desk.board1).first().destination, QStringLiteral("会議"));
        w->Timer6_Timer();
        // Once the shared work is over, a Timer6 tick polls activity exactly once again.
        QCOMPARE(u.activity().polls(), pollsBefore + 1);
    }
};

PORLUNE_TEST_MAIN(TestOtherWhereabouts, TestAutoInput, TestAbsence)

#include "tst_whereabouts.moc"
