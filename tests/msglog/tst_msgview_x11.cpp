// The message viewer on the demo office, on a real X display: the splitter
// dragged by X pointer events (xdotool) stops 100 twips from the edge, and the
// window with a quoted reply shown is saved as build/msgview-xvfb.png. A real
// click on the node already selected lists its records again after a search.
#include "msglog/frmMsgView.h"
#include "platform/Twips.h"
#include "support/Controls.h"
#include "support/FakeMainHost.h"
#include "support/TestContext.h"
#include "support/TestMain.h"
#include "support/XTool.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QProcess>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>

class TestMsgViewX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void demoOfficeViewer()
    {
        QTemporaryDir dir;
        QProcess demo;
        demo.start(QStringLiteral(PORLUNE_DEMO_TOOL), {dir.path()});
        QVERIFY(demo.waitForFinished(30000));
        QCOMPARE(demo.exitCode(), 0);
        TestUser user(dir.path());
        user.loadSettings();
        FakeMainHost host;
        QPointer<frmMsgView> w = new frmMsgView(user.ctx(), host);
        w->Form_Load();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(user.box().texts().isEmpty()); // the demo log reads cleanly
        QVERIFY(w->log().size() >= 30);

        // Drag the bar between the panes far to the left with the X pointer.
        auto* bar = control<QFrame>(w, "Image1");
        const QPoint from = bar->mapToGlobal(bar->rect().center());
        QVERIFY(xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"}));
        QTRY_VERIFY(control<QFrame>(w, "Picture1")->isVisible());
        QVERIFY(xdotool({"mousemove", "0", QString::number(from.y())}));
        QVERIFY(xdotool({"mouseup", "1"}));
        QTRY_COMPARE(bar->x(), Twips::toPixels(100));
        // And back to a comfortable width.
        const QPoint now = bar->mapToGlobal(bar->rect().center());
        QVERIFY(xdotool({"mousemove", QString::number(now.x()), QString::number(now.y()), "mousedown", "1",
                         "mousemove", QString::number(now.x() + Twips::toPixels(2500)), QString::number(now.y()),
                         "mouseup", "1"}));
        QTRY_VERIFY(bar->x() > Twips::toPixels(2000));

        // The newest day's reply that quotes two levels deep.
        auto* tree = control<QTreeWidget>(w, "TreeView1");
        QTreeWidgetItem* person = tree->findItems(QStringLiteral("小林恵"), Qt::MatchExactly | Qt::MatchRecursive).constLast();
        QVERIFY(person);
        tree->setCurrentItem(person);
        auto* grid = control<QTableView>(w, "DataGrid1");
        QVERIFY(grid->model()->rowCount() >= 3);
        grid->setCurrentIndex(grid->model()->index(2, 1));
        const QString text = control<QTextEdit>(w, "txtMsg")->toPlainText();
        QVERIFY2(text.contains(QStringLiteral(">>10:00 ミナト 森様")), qPrintable(text));
        QTest::qWait(200);

        const QRect frame = w->frameGeometry();
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QDir(QStringLiteral(PORLUNE_SHOT_DIR)).filePath(QStringLiteral("msgview-xvfb.png"))));

        // A press of the real pointer on the highlighted node lists it again
        // after a search left its own result in the grid: the trash, a person.
        const auto click = [&](QTreeWidgetItem* item) {
            tree->scrollToItem(item);
            const QPoint at = tree->viewport()->mapToGlobal(tree->visualItemRect(item).center());
            return xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        };
        QTreeWidgetItem* trash = tree->findItems(QStringLiteral("ごみ箱"), Qt::MatchExactly).value(0);
        QVERIFY(trash);
        for (QTreeWidgetItem* node : {trash, person}) {
            QVERIFY(click(node));
            QTRY_COMPARE(tree->currentItem(), node);
            QTRY_VERIFY(!w->currentNodeKey().isNone());
            const LogView::NodeKey key = w->currentNodeKey();
            const qsizetype rows = w->log().listed(key).size();
            QVERIFY2(rows > 0, qPrintable(node->text(0)));
            QTRY_COMPARE(grid->model()->rowCount(), int(rows));
            w->showSearchResult({}); // a search that found nothing
            QCOMPARE(grid->model()->rowCount(), 0);
            QVERIFY(w->currentNodeKey().isNone());
            QVERIFY(click(node));
            QTRY_COMPARE(grid->model()->rowCount(), int(rows));
            QVERIFY(w->currentNodeKey() == key);
            QCOMPARE(tree->currentItem(), node);
        }

        w->close();
    }
};

PORLUNE_TEST_MAIN(TestMsgViewX11)

#include "tst_msgview_x11.moc"
