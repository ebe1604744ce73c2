// On a real display with a window manager (tools/xvfb-run-test.sh starts
// Xvfb and openbox around it): help asked for from a modal window comes to
// the front and takes the real pointer and keys while that window stays open,
// and every window that keeps its place gives back exactly what it read,
// however often it is opened and closed.
#include "app/frmMain.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "msglog/frmMsgView.h"
#include "msglog/frmPrint.h"
#include "platform/QuotedCsv.h"
#include "platform/TextFile.h"
#include "support/MessagePolls.h"
#include "support/TestContext.h"
#include "support/TestMain.h"
#include "support/XTool.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

namespace {

const QString kMe = QStringLiteral("山田太郎");

// Window ids of the managed windows from bottom to top.
QList<WId> stackingOrder()
{
    QProcess p;
    p.start(QStringLiteral("xprop"),
        { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING") });
    p.waitForFinished(15000);
    QList<WId> ids;
    const QRegularExpression re(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = re.globalMatch(QString::fromLatin1(p.readAllStandardOutput())); it.hasNext();)
        ids.append(it.next().captured(0).toULong(nullptr, 16));
    return ids;
}

bool above(const QWidget* upper, const QWidget* lower)
{
    const QList<WId> order = stackingOrder();
    const qsizetype u = order.indexOf(upper->winId()), l = order.indexOf(lower->winId());
    return u >= 0 && l >= 0 && u > l;
}

// The window manager has framed the window and Qt knows the frame.
bool framed(const QWidget* w)
{
    return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed()
        && w->frameGeometry().top() < w->geometry().top();
}

QWidget* helpWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"frmHelp" && w->isVisible())
            return w;
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == u"frmHelp" && w->isVisible())
            return w;
    return nullptr;
}

// An office of one: a board, a mail place, an empty message log and the help
// file in the program folder.
struct Office
{
    explicit Office(TestUser& u)
        : user(u)
    {
        const QString share = QDir(u.folder()).filePath(QStringLiteral("share"));
        QDir().mkpath(share);
        QDir().mkpath(QDir(share).filePath(QStringLiteral("mail")));
        for (const char* sub : { "TMP", "TIM", "RCV" })
            QDir(u.folder()).mkpath(QString::fromLatin1(sub));
        const QString board = QDir(share).filePath(QStringLiteral("soumu.iki"));
        TextFile::writeLines(board,
            { QuotedCsv::formatTextLine({ kMe, QStringLiteral("在席"), QStringLiteral("1"),
                QStringLiteral("12/09 18:00"), QString(), QString(), QString() }) });
        const QString ban = QDir(share).filePath(QStringLiteral("ban.txt"));
        TextFile::writeLines(ban, { QStringLiteral("1,\"総務部\",\"%1\"").arg(board) });
        QFile::copy(QStringLiteral(PORLUNE_HELP_FILE),
            QDir(u.folder()).filePath(QStringLiteral("Porlune.HLP")));
        u.loadSettings();
        IniFile& ini = u.ctx().iniFile();
        ini.store(19, ban);
        ini.store(23, QStringLiteral("20000000000000000000"));
        ini.store(24, QStringLiteral("20000000000000000000"));
        ini.store(26, kMe);
        ini.store(29, QDir(share).filePath(QStringLiteral("mail")));
        ini.store(37, QStringLiteral("0"));
        ini.store(41, QStringLiteral("0"));
        ini.store(102, QStringLiteral("0")); // the date memo without its banner
        TextFile::writeLines(u.ctx().settings().text(32), {}); // an empty message log
    }

    std::unique_ptr<frmMain> open()
    {
        auto w = std::make_unique<frmMain>(user.ctx());
        w->Form_Load();
        waitForMessagePoll(*w);
        return w;
    }

    TestUser& user;
};

QAction* action(const QObject* w, const QString& name)
{
    auto* a = w->findChild<QAction*>(name);
    if (!a)
        qFatal("action %s not found", qPrintable(name));
    return a;
}

// Asks for help by the window's own help button or help menu item.
void askHelp(QWidget* w)
{
    if (auto* b = w->findChild<QAbstractButton*>(QStringLiteral("cmdHelp")))
        return b->click();
    action(w, QStringLiteral("mnuHelp"))->trigger();
}

// The help window over `owner` takes the real pointer and keys: it is in
// front, a click makes it the active window, Page Down and Page Up scroll
// it, Escape closes it, and `owner` stays open. Empty when all held.
QString helpIsUsable(QWidget* owner)
{
    QWidget* help = nullptr;
    if (!QTest::qWaitFor([&] { return (help = helpWindow()) && framed(help); }, 10000))
        return QStringLiteral("no help window came up");
    if (!QTest::qWaitFor([&] { return above(help, owner); }, 5000))
        return QStringLiteral("the help window is not in front of ") + owner->objectName();
    auto* text = help->findChild<QTextBrowser*>(QStringLiteral("txtHelp"));
    QScrollBar* bar = text->verticalScrollBar();
    if (bar->maximum() <= 0)
        return QStringLiteral("the help text does not scroll");
    const QPoint centre = text->viewport()->mapToGlobal(text->viewport()->rect().center());
    xdotool({ QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
        QStringLiteral("click"), QStringLiteral("1") });
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == help; }, 5000))
        return QStringLiteral("a click on the help window does not make it active");
    bar->setValue(0);
    xdotool({ QStringLiteral("key"), QStringLiteral("Next") });
    if (!QTest::qWaitFor([&] { return bar->value() > 0; }, 5000))
        return QStringLiteral("Page Down did not reach the help window");
    const int down = bar->value();
    xdotool({ QStringLiteral("key"), QStringLiteral("Prior") });
    if (!QTest::qWaitFor([&] { return bar->value() < down; }, 5000))
        return QStringLiteral("Page Up did not reach the help window");
    xdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
    if (!QTest::qWaitFor([&] { return helpWindow() == nullptr; }, 5000))
        return QStringLiteral("Escape did not close the help window");
    if (!owner->isVisible())
        return owner->objectName() + QStringLiteral(" closed with the help window");
    return QString();
}

// Once the next modal window is up: act on it, then close it whatever
// happened, so the test goes on. What went wrong lands in *failure.
void onNextModal(QString* failure, const std::function<QString(QWidget*)>& act)
{
    QTimer::singleShot(0, [failure, act] {
        QWidget* modal = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (modal = QApplication::activeModalWidget()) && framed(modal); },
                10000)) {
            *failure = QStringLiteral("the modal window did not open");
            if (modal)
                modal->close();
            return;
        }
        *failure = act(modal);
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        else
            modal->close();
        if (modal->isVisible()) // refused to close: hidden, its exec() ends
            modal->hide();
    });
}

} // namespace

class TestWindowsX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    // Every modal window with a help button or menu item, opened as the user
    // opens it; the help it asks for is usable while it stays open.
    void helpFromModalWindows_data()
    {
        QTest::addColumn<QString>("menu"); // the main window's item that opens it
        QTest::addColumn<QString>("viewer"); // or the viewer's
        QTest::addColumn<bool>("helpOpen"); // the main menu's help already open
        QTest::newRow("表示設定") << "mnuHyojiS"
                                  << "" << false;
        QTest::newRow("表示設定, help already open") << "mnuHyojiS"
                                                     << "" << true;
        QTest::newRow("今日は何の日") << "mnuNani"
                                      << "" << false;
        QTest::newRow("今日は何の日, help already open") << "mnuNani"
                                                         << "" << true;
        QTest::newRow("掲示板ファイルエディタ") << "mnuIkisakiEdit"
                                                << "" << false;
        QTest::newRow("掲示板リストエディタ") << "mnuKeijibanEdit"
                                              << "" << false;
        QTest::newRow("FTPリストエディタ") << "mnuFtpEdit"
                                           << "" << false;
        QTest::newRow("検索") << ""
                              << "mnuKensaku" << false;
        QTest::newRow("メッセージビューワ設定") << ""
                                                << "mnuSettei" << false;
        QTest::newRow("印刷の設定") << ""
                                    << "mnuPrint" << false;
    }
    void helpFromModalWindows()
    {
        QFETCH(QString, menu);
        QFETCH(QString, viewer);
        QFETCH(bool, helpOpen);
        TestUser u;
        Office office(u);
        auto w = office.open();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        if (helpOpen) {
            action(w.get(), QStringLiteral("mnuMokuji"))->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(helpWindow() && framed(helpWindow()), 10000);
        }
        QString failure = QStringLiteral("nothing ran");
        const auto useHelp = [](QWidget* modal) {
            askHelp(modal);
            return helpIsUsable(modal);
        };
        if (!menu.isEmpty()) {
            onNextModal(&failure, useHelp);
            action(w.get(), menu)->trigger();
        } else {
            action(w.get(), QStringLiteral("mnuMview"))->trigger();
            frmMsgView* v = w->viewer();
            QVERIFY(v);
            QTRY_VERIFY_WITH_TIMEOUT(framed(v), 10000);
            onNextModal(&failure, useHelp);
            if (viewer == u"mnuPrint") { // as the viewer opens it for a message shown
                frmPrint print(u.ctx(), *w, QStringLiteral("会議は十時からです"), v);
                print.exec();
            } else {
                action(v, viewer)->trigger();
            }
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        w->unload();
    }

    // The main window's own help item: the help comes over it and is usable.
    void helpFromTheMainMenu()
    {
        TestUser u;
        Office office(u);
        auto w = office.open();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        action(w.get(), QStringLiteral("mnuMokuji"))->trigger();
        const QString failure = helpIsUsable(w.get());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        w->unload();
    }

    // Each window that keeps its place, opened and closed several times by
    // the user's way, gives back the settings it read.
    void placesComeBackAsStored_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QList<int>>("numbers"); // height, width, left, top
        QTest::addColumn<QStringList>("values");
        QTest::newRow("メイン") << "main" << QList<int> { 1, 2, 3, 4 }
                                << QStringList { "5415", "5565", "4065", "1005" };
        QTest::newRow("メッセージ作成") << "compose" << QList<int> { 30, 31, 53, 54 }
                                        << QStringList { "6105", "6705", "4065", "2205" };
        QTest::newRow("メッセージビューワ") << "viewer" << QList<int> { 87, 88, 89, 90 }
                                            << QStringList { "6015", "9990", "2985", "3015" };
    }
    void placesComeBackAsStored()
    {
        QFETCH(QString, window);
        QFETCH(QList<int>, numbers);
        QFETCH(QStringList, values);
        TestUser u;
        Office office(u);
        for (int k = 0; k < 4; ++k)
            u.ctx().iniFile().store(numbers[k], values[k]);
        auto stored = [&] { // what the settings file holds, read afresh
            Settings fresh;
            IniFile ini(u.ctx().settingsPath(), u.folder(), fresh, u.box());
            ini.Inifile_Read();
            QStringList now;
            for (int n : numbers)
                now.append(QString::number(fresh.intValue(n)));
            return now;
        };
        for (int round = 1; round <= 3; ++round) {
            auto w = office.open();
            QTRY_VERIFY_WITH_TIMEOUT(framed(w.get()), 10000);
            if (window == u"compose") {
                QString failure = QStringLiteral("nothing ran");
                onNextModal(&failure, [](QWidget*) { return QString(); });
                action(w.get(), QStringLiteral("mnuMassage"))->trigger();
                QVERIFY2(failure.isEmpty(), qPrintable(failure));
            } else if (window == u"viewer") {
                action(w.get(), QStringLiteral("mnuMview"))->trigger();
                QPointer<frmMsgView> v = w->viewer();
                QVERIFY(v);
                QTRY_VERIFY_WITH_TIMEOUT(framed(v), 10000);
                action(v, QStringLiteral("mnuEnd"))->trigger();
                QTRY_VERIFY(!v || !v->isVisible());
            }
            w->unload();
            QCOMPARE(stored(), values);
        }
    }
};

PORLUNE_TEST_MAIN(TestWindowsX11)

#include "tst_windows_x11.moc"
