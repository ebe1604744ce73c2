// The board view alone: the group switch over a group box, the grid and the
// status line, with no main window around them; the grid's column settings;
// the user's own set across the boards logged in to.
#include "board/BoardAccess.h"
#include "board/BoardGrid.h"
#include "board/BoardView.h"
#include "board/OwnWhereabouts.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include "BoardFixture.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace BoardFixture;

namespace {

const QString kMe = QStringLiteral("山田太郎");

// Two boards in a folder, both shown and logged in to; the view over its own
// controls.
struct Office {
    Office()
        : user(quickUser())
    {
        board1 = Paths::join(dir.path(), QStringLiteral("soumu.iki"));
        board2 = Paths::join(dir.path(), QStringLiteral("eigyo.iki"));
        writeRows(board1, {person(kMe, QStringLiteral("席にいます")),
                           person(QStringLiteral("佐藤"), QStringLiteral("席にいます"), QStringLiteral("1")),
                           separator(), person(QStringLiteral("鈴木"), QStringLiteral("会議"))});
        writeRows(board2, {person(kMe, QStringLiteral("席にいます"))});
        const QString ban = Paths::join(dir.path(), QStringLiteral("ban.txt"));
        TextFile::writeLines(ban, {QStringLiteral("1,\"総務部\",\"%1\"").arg(board1),
                                   QStringLiteral("2,\"営業部\",\"%1\"").arg(board2)});
        user->loadSettings();
        storeBoardUser(user->ctx().iniFile(), ban, kMe);
        view = std::make_unique<BoardView>(user->ctx(), groups, grid, status);
        view->loadGroups();
    }

    AppContext& ctx() { return user->ctx(); }

    QTemporaryDir dir;
    std::unique_ptr<TestUser> user;
    QString board1, board2;
    QComboBox groups;
    BoardGrid grid;
    QLabel status;
    std::unique_ptr<BoardView> view;
};

} // namespace

class TestBoardView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void switchShowsTheSelectedBoard()
    {
        Office o;
        QCOMPARE(o.groups.count(), 2);
        QSignalSpy taken(o.view.get(), &BoardView::taken);
        o.view->switchGroup();
        QCOMPARE(taken.count(), 1);
        QCOMPARE(o.grid.rowCount(), 4);
        QCOMPARE(o.grid.cellText(1, 0), QStringLiteral("*"));
        QCOMPARE(o.grid.cellText(1, 1), QStringLiteral("佐藤"));
        QCOMPARE(o.grid.cellText(2, 2), QString(57, u'-')); // the separator fills every cell
        QCOMPARE(o.ctx().board().shownPath, o.board1);

        QVERIFY(o.view->selectGroup(1));
        QCOMPARE(o.view->selectedBoardIndex(), 1);
        QCOMPARE(o.grid.rowCount(), 1);
        QCOMPARE(o.ctx().board().shownPath, o.board2);
        QVERIFY(!o.view->selectGroup(2)); // no third group
        QCOMPARE(o.ctx().board().shownPath, o.board2);
    }

    // An unchanged board is not filled again (the grid keeps the user's
    // selection and scroll); a forced redraw or another copy's change is.
    void onlyAChangedOrForcedBoardIsFilledAgain()
    {
        Office o;
        o.view->switchGroup();
        o.grid.item(0, 2)->setText(QStringLiteral("印"));
        o.view->switchGroup();
        QCOMPARE(o.grid.cellText(0, 2), QStringLiteral("印"));
        o.view->redraw();
        QCOMPARE(o.grid.cellText(0, 2), QStringLiteral("席にいます"));

        o.grid.item(0, 2)->setText(QStringLiteral("印"));
        QTest::qWait(20); // a new stamp even on a coarse clock
        writeRows(o.board1, {person(kMe, QStringLiteral("出張"))});
        o.view->switchGroup();
        QCOMPARE(o.grid.rowCount(), 1);
        QCOMPARE(o.grid.cellText(0, 2), QStringLiteral("出張"));
    }

    void readOnlyBoardIsMarkedAndMissingBoardShowsNoRows()
    {
        Office o;
        QSignalSpy readOnly(o.view.get(), &BoardView::readOnlyChanged);
        QCOMPARE(Fs::setReadOnly(o.board1, true), 0);
        o.view->switchGroup();
        Fs::setReadOnly(o.board1, false);
        QVERIFY(o.view->currentReadOnly());
        QVERIFY(o.groups.itemText(0).endsWith(QStringLiteral("(読み取り専用)")));
        QVERIFY(!readOnly.isEmpty());
        QCOMPARE(readOnly.last().at(0).toBool(), true);

        QVERIFY(o.view->selectGroup(1));
        QVERIFY(QFile::remove(o.board2));
        o.view->switchGroup();
        QCOMPARE(o.grid.rowCount(), 0);
        QVERIFY(o.ctx().board().shownPath.isEmpty());
    }

    // A board the user is logged in on and that a new choice leaves out is
    // logged out of at once; a choice of none empties the grid.
    void reloadLogsOutOfBoardsLeftOut()
    {
        Office o;
        Ikifile_Login(o.ctx());
        QCOMPARE(rowsOf(o.board2).at(0).login, QStringLiteral("1"));
        o.view->switchGroup();
        o.ctx().iniFile().store(23, QStringLiteral("21111111111111111111"));
        o.view->reloadBoards();
        QCOMPARE(o.groups.count(), 1);
        QCOMPARE(rowsOf(o.board2).at(0).login, QStringLiteral("0"));
        QCOMPARE(rowsOf(o.board1).at(0).login, QStringLiteral("1"));

        o.ctx().iniFile().store(23, QStringLiteral("11111111111111111111"));
        o.view->reloadBoards();
        QVERIFY(!o.view->hasBoard());
        QCOMPARE(o.grid.rowCount(), 0);
        QCOMPARE(rowsOf(o.board1).at(0).login, QStringLiteral("0"));
    }

    // The set goes to every board logged in to; a board whose folder is away
    // keeps it for later, and the log line is still the set's.
    void ownSetReachesEveryBoardOrIsKept()
    {
        Office o;
        Ikifile_Login(o.ctx());
        QString line = OwnWhereabouts::set(o.ctx(), QStringLiteral("会議室A"), QStringLiteral("15:00"));
        for (const QString& board : {o.board1, o.board2}) {
            const BoardRow me = rowsOf(board).at(0);
            QCOMPARE(me.destination, QStringLiteral("会議室A"));
            QCOMPARE(me.expectedReturn, QStringLiteral("15:00"));
            QCOMPARE(me.extension, QStringLiteral("101"));
        }
        QVERIFY(line.contains(QStringLiteral("会議室A")));

        // Both boards' folder goes away: nothing is written, the change waits.
        const QString away = o.dir.path() + QStringLiteral(".away");
        QVERIFY(QDir().rename(o.dir.path(), away));
        line = OwnWhereabouts::set(o.ctx(), QStringLiteral("外出"), QStringLiteral("17:00"));
        QVERIFY(QDir().rename(away, o.dir.path()));
        QVERIFY(line.contains(QStringLiteral("外出")));
        QVERIFY(pendingChangeCount(o.ctx()) > 0);
        QCOMPARE(rowsOf(o.board1).at(0).destination, QStringLiteral("会議室A"));
        o.view->refresh(); // the refresh writes what was kept
        QCOMPARE(pendingChangeCount(o.ctx()), 0);
        QCOMPARE(rowsOf(o.board1).at(0).destination, QStringLiteral("外出"));
    }

    void columnSettingsShowHideAndSave()
    {
        Office o;
        Settings& s = o.ctx().settings();
        o.grid.applySettings(s);
        QVERIFY(!o.grid.isColumnHidden(5));
        o.grid.setColumnShown(5, false, s, o.ctx().iniFile());
        QVERIFY(o.grid.isColumnHidden(5));
        QCOMPARE(s.intValue(BoardGrid::column(5).shownSetting), 0);
        o.user->loadSettings(); // as the next start reads it
        QCOMPARE(o.ctx().settings().intValue(BoardGrid::column(5).shownSetting), 0);

        o.grid.setColumnWidth(1, 200);
        o.grid.saveColumnWidths(o.ctx().settings(), o.ctx().iniFile());
        o.user->loadSettings();
        BoardGrid again;
        again.applySettings(o.ctx().settings());
        QCOMPARE(again.columnWidth(1), 200);
        QVERIFY(again.isColumnHidden(5));
    }
};

PORLUNE_TEST_MAIN(TestBoardView)
#include "tst_boardview.moc"
