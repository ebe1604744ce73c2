// The display settings dialog: colours and font stored as chosen, the row
// height checked on every way of closing, the start-up switches.
#include "dialogs/DisplaySettings.h"
#include "dialogs/frmHSettei.h"
#include "msglog/frmVHSettei.h"
#include "platform/Fonts.h"
#include "platform/SystemColors.h"
#include "core/IniFile.h"
#include "support/Controls.h"
#include "support/FakeMainHost.h"
#include "support/RecordingHost.h"
#include "support/TestContext.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

namespace DS = DisplaySettings;

// What the settings file holds now, read by a fresh copy.
Settings storedSettings(TestUser& u)
{
    // The test reads the file itself: a fresh Settings filled by a new IniFile on the settings
    // path shows what was written to disk, not what the dialog left in the shared context.
    Settings fresh;
    IniFile ini(u.ctx().settingsPath(), u.folder(), fresh, u.box());
    ini.Inifile_Read();
    return fresh;
}

// The button is looked up by its object name in w's children. A click runs its handler at once.
void click(QObject* w, const QString& name)
{
    control<QPushButton>(w, name)->click();
}

} // namespace

// Each test builds an frmHSettei over a freshly loaded TestUser and a RecordingHost. The host
// counts redraws, program ends, main-window font updates and help requests, so the tests can check
// what the dialog asked of the main window.
class TestHSettei : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "グリッドの高さ" by every way of closing: a usable height is stored × 10;
    // anything else is replaced by "22" with its message and the dialog stays
    // open, so the next close stores 220.
    void rowHeightOnClosing_data()
    {
        // In every row the number is trimmed and then multiplied by 10. " 7 " gives 70 and the top
        // value 9999 gives 99990. Text that is not a whole number gets "正しい値を入力してください". A number
        // that is out of range gets "入力エラー": 12000, -5, and digits too long for an int.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("title"); // of the message; empty: none
        QTest::addColumn<int>("stored");
        QTest::newRow("45, close button") << "45" << "button" << "" << 450;
        QTest::newRow("blanks around, Esc") << " 7 " << "escape" << "" << 70;
        QTest::newRow("0, title bar") << "0" << "titlebar" << "" << 0;
        QTest::newRow("9999") << "9999" << "button" << "" << 99990;
        QTest::newRow("abc, close button") << "abc" << "button" << "正しい値を入力してください" << 220;
        QTest::newRow("abc, Esc") << "abc" << "escape" << "正しい値を入力してください" << 220;
        QTest::newRow("abc, title bar") << "abc" << "titlebar" << "正しい値を入力してください" << 220;
        QTest::newRow("empty") << "" << "button" << "正しい値を入力してください" << 220;
        QTest::newRow("decimal") << "22.5" << "button" << "正しい値を入力してください" << 220;
        QTest::newRow("12000") << "12000" << "button" << "入力エラー" << 220;
        QTest::newRow("12000, title bar") << "12000" << "titlebar" << "入力エラー" << 220;
        QTest::newRow("negative") << "-5" << "escape" << "入力エラー" << 220;
        QTest::newRow("huge") << "99999999999999999999" << "button" << "入力エラー" << 220;
    }
    void rowHeightOnClosing()
    {
        QFETCH(QString, text);
        QFETCH(QString, way);
        QFETCH(QString, title);
        QFETCH(int, stored);
        TestUser u;
        u.loadSettings();
        RecordingHost host;
        frmHSettei w(u.ctx(), host);
        w.show();
        auto* txtGrid = control<QLineEdit>(&w, "txtGrid");
        QCOMPARE(txtGrid->text(), QStringLiteral("22")); // a stored 225 shows as 22
        txtGrid->setText(text);
        // Three ways of closing are tried: the cmdClose button, the Escape key, and close(), which
        // is what the title bar's close box sends. Each must run the same check.
        auto closeIt = [&] {
            if (way == QLatin1String("button"))
                click(&w, QStringLiteral("cmdClose"));
            else if (way == QLatin1String("escape"))
                QTest::keyClick(&w, Qt::Key_Escape);
            else
                w.close();
        };
        closeIt();
        // On a refused text the first close shows exactly one system-modal message with the Stop
        // icon. It puts "22" back in the box, keeps the dialog open and does not redraw. The
        // second close then goes through with that "22", which is why every refused row stores
        // 220.
        if (!title.isEmpty()) {
            QCOMPARE(u.box().shown().size(), 1);
            QCOMPARE(u.box().shown()[0].title, title);
            QCOMPARE(u.box().shown()[0].icon, MsgIcon::Stop);
            QVERIFY(u.box().shown()[0].systemModal);
            QVERIFY(w.isVisible());
            QCOMPARE(txtGrid->text(), QStringLiteral("22"));
            QCOMPARE(host.redraws, 0);
            closeIt();
        }
        // Whatever the row, the dialog ends hidden, and the first message is the only one.
        QVERIFY(!w.isVisible());
        QCOMPARE(u.box().shown().size(), title.isEmpty() ? 0 : 1);
        // The value is checked twice: in the shared settings, which the main window reads, and in
        // the file read afresh.
        QCOMPARE(u.ctx().settings().intValue(DS::RowHeight), stored);
        QCOMPARE(storedSettings(u).intValue(DS::RowHeight), stored);
        // The main window is redrawn once per successful close. Refused attempts add nothing.
        QCOMPARE(host.redraws, 1);
    }

    // The board's and the viewer's settings windows show one stored row
    // height as one text, and the font chooser left as it started keeps the
    // stored (Windows) face name and size in both.
    void bothSettingsWindowsAgree_data()
    {
        // The shown text is the stored number divided by 10 with the remainder dropped. 225 and
        // 220 both show "22", 15 shows "1", and 99990 shows "9999".
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("225, the default of a file without it") << 225 << "22";
        QTest::newRow("220") << 220 << "22";
        QTest::newRow("0") << 0 << "0";
        QTest::newRow("15") << 15 << "1";
        QTest::newRow("99990") << 99990 << "9999";
    }
    void bothSettingsWindowsAgree()
    {
        QFETCH(int, stored);
        QFETCH(QString, shown);
        TestUser u;
        u.loadSettings();
        IniFile& ini = u.ctx().iniFile();
        // The same number is stored under DS::RowHeight and under setting 100, and both windows
        // must turn it into the same text.
        ini.store(DS::RowHeight, QString::number(stored));
        ini.store(100, QString::number(stored));
        RecordingHost host;
        FakeMainHost viewerHost;
        frmHSettei board(u.ctx(), host);
        frmVHSettei viewer(u.ctx(), viewerHost, {}, nullptr);
        QCOMPARE(control<QLineEdit>(&board, "txtGrid")->text(), shown);
        QCOMPARE(control<QLineEdit>(&viewer, "txtGrid")->text(), shown);

        // Each window has its own font settings: the board uses DS::FontName and the viewer uses
        // 98. In both, the size is read from the setting after the name.
        for (QDialog* w : {static_cast<QDialog*>(&board), static_cast<QDialog*>(&viewer)}) {
            const int name = w == &board ? DS::FontName : 98;
            const QString before = u.ctx().settings().text(name);
            QCOMPARE(before, QStringLiteral("ＭＳ ゴシック"));
            QueuedColorFontDialogs& dialogs = u.colorFont();
            // The count of chooser requests is taken before the click, so each window must ask
            // exactly one more time.
            const qsizetype asked = dialogs.asked().size();
            // The chooser returns without a change. The stored face name "ＭＳ ゴシック" and size 10
            // must survive rather than being replaced by the face actually drawn.
            dialogs.queueFontUnchanged();
            click(w, QStringLiteral("cmdFont"));
            QCOMPARE(dialogs.asked().size(), asked + 1);
            QCOMPARE(storedSettings(u).text(name), before);
            QCOMPARE(storedSettings(u).realValue(name + 1), 10.0);
        }
        QVERIFY(u.box().shown().isEmpty());
    }

    // Turning the memo window off turns the banner off and greys it; turning
    // it on again leaves the banner off but usable. Both stored on closing.
    void startWindowsSwitches()
    {
        TestUser u;
        u.loadSettings();
        RecordingHost host;
        {
            // The first dialog lives only inside this block. It is destroyed before the file is
            // read back and before the second dialog is built.
            frmHSettei w(u.ctx(), host);
            auto* chkNani = control<QCheckBox>(&w, "chkNani");
            auto* chkKoukoku = control<QCheckBox>(&w, "chkKoukoku");
            QVERIFY(chkNani->isChecked() && chkKoukoku->isChecked() && chkKoukoku->isEnabled());
            // Sequence of the three clicks: off clears the banner box and greys it; on enables the
            // box again but leaves it clear; a third click turns the memo window off once more, so
            // closing stores 0 for both.
            chkNani->click();
            QVERIFY(!chkKoukoku->isChecked());
            QVERIFY(!chkKoukoku->isEnabled());
            chkNani->click();
            QVERIFY(!chkKoukoku->isChecked());
            QVERIFY(chkKoukoku->isEnabled());
            chkNani->click();
            click(&w, QStringLiteral("cmdClose"));
        }
        QCOMPARE(storedSettings(u).intValue(DS::ShowMemo), 0);
        QCOMPARE(storedSettings(u).intValue(DS::ShowBanner), 0);

        // Loaded with the memo window off, the banner box is cleared and grey
        // whatever setting 102 holds.
        u.ctx().settings().setInt(DS::ShowBanner, 1);
        // The shared settings, not the file, are what a new dialog reads at construction. Setting
        // the banner to 1 here shows that the memo switch overrides it when the dialog loads.
        frmHSettei again(u.ctx(), host);
        QVERIFY(!control<QCheckBox>(&again, "chkKoukoku")->isChecked());
        QVERIFY(!control<QCheckBox>(&again, "chkKoukoku")->isEnabled());
    }

    // A colour is stored as soon as it is chosen; cancelling changes nothing;
    // a chooser that fails ends the program after its message.
    void colours_data()
    {
        // DS::colorSetting maps each button index to its own setting number. Index 4 is the one
        // the row name ties to setting 77.
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("outcome"); // ChoiceOutcome
        QTest::newRow("background of logged-in, chosen") << 0 << int(ChoiceOutcome::Chosen);
        QTest::newRow("text of logged-out, chosen") << 3 << int(ChoiceOutcome::Chosen);
        QTest::newRow("cancelled") << 1 << int(ChoiceOutcome::Cancelled);
        QTest::newRow("failed") << 2 << int(ChoiceOutcome::Failed);
        QTest::newRow("overdue return (setting 77), chosen") << 4 << int(ChoiceOutcome::Chosen);
    }
    void colours()
    {
        QFETCH(int, index);
        QFETCH(int, outcome);
        TestUser u;
        u.loadSettings();
        RecordingHost host;
        frmHSettei w(u.ctx(), host);
        w.show();
        const QColor pick(12, 200, 90);
        // The current value is taken first. The chooser must start from it, and a cancelled or
        // failed choice must leave it in the file unchanged.
        const qint32 before = u.ctx().settings().intValue(DS::colorSetting(index));
        if (ChoiceOutcome(outcome) == ChoiceOutcome::Chosen)
            u.colorFont().queueColor(pick);
        else
            u.colorFont().queueColorOutcome(ChoiceOutcome(outcome));
        // The button for colour n is named cmdColor followed by n, and its sample frame is named
        // speColor followed by n.
        click(&w, QStringLiteral("cmdColor%1").arg(index));

        QCOMPARE(u.colorFont().asked().size(), 1);
        QCOMPARE(u.colorFont().asked()[0].title, QStringLiteral("色の指定"));
        QCOMPARE(u.colorFont().asked()[0].initial.value<QColor>(), SystemColors::fromSetting(before));
        // A choice is stored converted with SystemColors::toSetting. The picked (12, 200, 90) must
        // come back as the same stored integer, and the sample shows fromSetting of that value.
        const qint32 expected = ChoiceOutcome(outcome) == ChoiceOutcome::Chosen ? SystemColors::toSetting(pick) : before;
        QCOMPARE(storedSettings(u).intValue(DS::colorSetting(index)), expected);
        // A failing chooser shows one "致命的エラー" message and asks the host once to end the program.
        // The dialog is hidden, and no sample is checked after that.
        if (ChoiceOutcome(outcome) == ChoiceOutcome::Failed) {
            QCOMPARE(u.box().texts(), QStringList {QStringLiteral("致命的エラー")});
            QCOMPARE(host.programEnds, 1);
            QVERIFY(!w.isVisible());
            return;
        }
        QCOMPARE(host.programEnds, 0);
        QCOMPARE(control<QFrame>(&w, QStringLiteral("speColor%1").arg(index))->palette().color(QPalette::Window),
                 SystemColors::fromSetting(expected));
    }

    // The font goes to the settings, the labels and the main window's boxes at
    // once; "初期値に戻す" then closing gives every default back, 220 as the
    // row height.
    void fontThenDefaults()
    {
        TestUser u;
        u.loadSettings();
        RecordingHost host;
        frmHSettei w(u.ctx(), host);
        w.show();
        // The chosen face and size go to the file, the two labels and the main window at the
        // click, before the dialog is closed.
        QFont chosen(QStringLiteral("Noto Sans CJK JP"));
        chosen.setPointSizeF(12);
        u.colorFont().queueFont(chosen);
        click(&w, QStringLiteral("cmdFont"));
        QCOMPARE(u.colorFont().asked()[0].title, QStringLiteral("表示フォントの設定"));
        // The chooser starts at the face drawn for the stored Windows name.
        QCOMPARE(u.colorFont().asked()[0].initial.value<QFont>().family(), Fonts::faceUsed(DS::defaultFontName()));
        QCOMPARE(u.colorFont().asked()[0].initial.value<QFont>().pointSizeF(), DS::DefaultFontSize);
        QCOMPARE(storedSettings(u).text(DS::FontName), QStringLiteral("Noto Sans CJK JP"));
        QCOMPARE(storedSettings(u).realValue(DS::FontSize), 12.0);
        QCOMPARE(control<QLabel>(&w, "lblFont")->text(), QStringLiteral("Noto Sans CJK JP"));
        QCOMPARE(control<QLabel>(&w, "lblFontSize")->text(), QStringLiteral("12"));
        // boxFonts counts requests to refresh the main window's boxes: one for the chosen font
        // here, and a second when the defaults are closed with.
        QCOMPARE(host.boxFonts, 1);

        // Before the defaults are asked for, two colours, the row height and the memo switch are
        // changed. This shows that cmdDefault resets every kind of setting, not only the font.
        u.colorFont().queueColor(Qt::red);
        click(&w, QStringLiteral("cmdColor1"));
        u.colorFont().queueColor(Qt::blue);
        click(&w, QStringLiteral("cmdColor4"));
        control<QLineEdit>(&w, "txtGrid")->setText(QStringLiteral("40"));
        control<QCheckBox>(&w, "chkNani")->click();
        click(&w, QStringLiteral("cmdDefault"));
        // cmdDefault only refills the controls. The row height box shows "22", so closing stores
        // 220 rather than the file default 225. Both start-up boxes come back checked and enabled.
        QCOMPARE(control<QLineEdit>(&w, "txtGrid")->text(), QStringLiteral("22"));
        QVERIFY(control<QCheckBox>(&w, "chkNani")->isChecked());
        QVERIFY(control<QCheckBox>(&w, "chkKoukoku")->isChecked());
        QVERIFY(control<QCheckBox>(&w, "chkKoukoku")->isEnabled());
        click(&w, QStringLiteral("cmdClose"));

        const Settings s = storedSettings(u);
        // Each of the DS::ColorCount colour settings must equal its entry in DS::defaultColors.
        for (int i = 0; i < DS::ColorCount; ++i)
            QCOMPARE(s.intValue(DS::colorSetting(i)), DS::defaultColors()[std::size_t(i)]);
        QCOMPARE(s.text(DS::FontName), DS::defaultFontName());
        QCOMPARE(s.realValue(DS::FontSize), DS::DefaultFontSize);
        QCOMPARE(s.intValue(DS::RowHeight), 220);
        QCOMPARE(s.intValue(DS::ShowMemo), 1);
        QCOMPARE(s.intValue(DS::ShowBanner), 1);
        QCOMPARE(host.boxFonts, 2);
        QVERIFY(u.box().shown().isEmpty());
    }

    // Leaving the row height box checks it too.
    void rowHeightOnLeavingTheBox()
    {
        TestUser u;
        u.loadSettings();
        RecordingHost host;
        frmHSettei w(u.ctx(), host);
        w.show();
        // The window must really be active, or the focus changes below produce no focus-out on the
        // row height box.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* txtGrid = control<QLineEdit>(&w, "txtGrid");
        txtGrid->setFocus();
        // Focus arrives through the event loop, so QTRY polls until it is there.
        QTRY_VERIFY(txtGrid->hasFocus());
        txtGrid->setText(QStringLiteral("x1"));
        // Moving focus to the memo box leaves the row height box, and that runs the same check as
        // closing.
        control<QCheckBox>(&w, "chkNani")->setFocus();
        QTRY_COMPARE(u.box().shown().size(), 1);
        QCOMPARE(u.box().shown()[0].title, QStringLiteral("正しい値を入力してください"));
        QCOMPARE(txtGrid->text(), QStringLiteral("22"));
        // After the message, focus is put back into the row height box with its text reset to
        // "22".
        QTRY_VERIFY(txtGrid->hasFocus());
        // Help is asked for only on the button, with context 16. Leaving the box does not ask for
        // it.
        QCOMPARE(host.helpContexts, QList<int>());
        click(&w, QStringLiteral("cmdHelp"));
        QCOMPARE(host.helpContexts, QList<int> {16});
    }
};

PORLUNE_TEST_MAIN(TestHSettei)

#include "tst_hsettei.moc"
