/*
 * Builds the display settings dialog: a row per colour setting with a swatch and a button, the
 * board font, the grid row height and two start-up switches, all filled from the shared settings
 * when it is constructed. Colour and font choices are written to the settings and back to the ini
 * file as soon as they are picked. The height and the two switches are stored only in done, which
 * every way of closing passes through. A failing colour or font chooser ends the program through
 * fatalError, and its m_fatal flag makes the focus check and done step aside.
 */
#include "dialogs/frmHSettei.h"

#include "core/MainHost.h"
#include "core/ButtonRow.h"
#include "dialogs/DisplaySettings.h"
#include "core/RowHeight.h"
#include "platform/ColorFontDialogs.h"
#include "platform/MessageBox.h"
#include "platform/SystemColors.h"
#include "platform/Twips.h"
#include "core/AppContext.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace DS = DisplaySettings;

frmHSettei::frmHSettei(AppContext& ctx, MainHost& main)
    : QDialog(main.hostWidget()), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("frmHSettei"));
    setWindowTitle(QStringLiteral("表示設定"));

    auto* colors = new QGroupBox(QStringLiteral("掲示板の表示"), this);
    auto* grid = new QGridLayout(colors);
    const QString colorLabels[] = {QStringLiteral("ログインしている人の背景色"), QStringLiteral("ログインしている人の文字色"),
                                   QStringLiteral("ログアウトしている人の背景色"), QStringLiteral("ログアウトしている人の文字色"),
                                   QStringLiteral("戻り予定を過ぎた人の背景色")};
    // Each row i gets a swatch kept in speColor[i] and a button whose lambda captures i, so one
    // handler serves every colour; the font and height rows follow at grid rows 5 and 6.
    for (int i = 0; i < DS::ColorCount; ++i) {
        grid->addWidget(new QLabel(colorLabels[i], colors), i, 0);
        auto* swatch = new QFrame(colors);
        swatch->setObjectName(QStringLiteral("speColor%1").arg(i));
        swatch->setFrameShape(QFrame::Box);
        swatch->setAutoFillBackground(true);
        swatch->setFixedSize(48, 20);
        // showColor repaints this frame later; autoFillBackground makes it paint the Window colour
        // of its palette.
        speColor[std::size_t(i)] = swatch;
        grid->addWidget(swatch, i, 1);
        auto* button = new QPushButton(QStringLiteral("設定"), colors);
        button->setObjectName(QStringLiteral("cmdColor%1").arg(i));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] { cmdColor_Click(i); });
        grid->addWidget(button, i, 2);
    }
    grid->addWidget(new QLabel(QStringLiteral("表示フォント"), colors), 5, 0);
    auto* fontRow = new QHBoxLayout;
    lblFont = new QLabel(colors);
    lblFont->setObjectName(QStringLiteral("lblFont"));
    lblFontSize = new QLabel(colors);
    lblFontSize->setObjectName(QStringLiteral("lblFontSize"));
    fontRow->addWidget(lblFont);
    fontRow->addWidget(lblFontSize);
    fontRow->addStretch();
    grid->addLayout(fontRow, 5, 1);
    auto* cmdFont = new QPushButton(QStringLiteral("設定"), colors);
    cmdFont->setObjectName(QStringLiteral("cmdFont"));
    cmdFont->setAutoDefault(false);
    grid->addWidget(cmdFont, 5, 2);
    grid->addWidget(new QLabel(QStringLiteral("グリッドの高さ"), colors), 6, 0);
    txtGrid = new QLineEdit(colors);
    txtGrid->setObjectName(QStringLiteral("txtGrid"));
    txtGrid->setMaximumWidth(80);
    // The dialog watches this box's focus events itself; see eventFilter.
    txtGrid->installEventFilter(this);
    grid->addWidget(txtGrid, 6, 1);

    chkNani = new QCheckBox(QStringLiteral("起動時に｢今日は何の日?」を表示"), this);
    chkNani->setObjectName(QStringLiteral("chkNani"));
    chkKoukoku = new QCheckBox(QStringLiteral("起動時に広告を表示"), this);
    chkKoukoku->setObjectName(QStringLiteral("chkKoukoku"));

    const ButtonRow buttons = makeButtonRow(this, {{"cmdDefault", QStringLiteral("初期値に戻す")},
                                                   {"cmdClose", QStringLiteral("閉じる")},
                                                   {"cmdHelp", QStringLiteral("ヘルプ")}},
                                            false);
    auto* v = new QVBoxLayout(this);
    v->addWidget(colors);
    v->addWidget(chkNani);
    v->addWidget(chkKoukoku);
    v->addLayout(buttons.layout);

    connect(cmdFont, &QPushButton::clicked, this, &frmHSettei::cmdFont_Click);
    connect(buttons[0], &QPushButton::clicked, this, &frmHSettei::cmdDefault_Click);
    connect(buttons[1], &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons[2], &QPushButton::clicked, this, [this] { m_main.showHelp(16); });
    connect(chkNani, &QCheckBox::clicked, this, &frmHSettei::chkNani_Click);

    const Settings& s = ctx.settings();
    for (int i = 0; i < DS::ColorCount; ++i)
        showColor(i);
    showFont();
    // The stored height is shown through RowHeight::text and turned back with RowHeight::toStored
    // in done, so the box never holds the stored form itself.
    txtGrid->setText(RowHeight::text(s.intValue(DS::RowHeight)));
    chkNani->setChecked(s.intValue(DS::ShowMemo) == 1);
    chkKoukoku->setChecked(s.intValue(DS::ShowBanner) == 1);
    // Run once so the banner box starts in step with the memo switch: ShowMemo 0 with ShowBanner 1
    // shows the banner box cleared and greyed, and closing then stores ShowBanner 0.
    chkNani_Click();
}

// Repaints one swatch from the stored integer converted by SystemColors::fromSetting; it runs at
// start and after each store, so the swatch follows the setting rather than the chooser.
void frmHSettei::showColor(int index)
{
    QFrame* swatch = speColor[std::size_t(index)];
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, SystemColors::fromSetting(m_ctx.settings().intValue(DS::colorSetting(index))));
    swatch->setPalette(p);
}

void frmHSettei::showFont()
{
    const Settings& s = m_ctx.settings();
    lblFont->setText(s.text(DS::FontName));
    lblFontSize->setText(QString::number(s.realValue(DS::FontSize)));
}

// Writes one colour to the settings and at once to the ini file, then repaints; closing the dialog
// later does not undo it.
void frmHSettei::storeColor(int index, qint32 value)
{
    m_ctx.settings().setInt(DS::colorSetting(index), value);
    m_ctx.iniFile().writeBack(DS::colorSetting(index));
    showColor(index);
}

// Stores name and size together, and only when the ini file accepts the name. After storing, the
// labels are refreshed and the main window reapplies the box font.
void frmHSettei::storeFont(const QString& name, double size)
{
    IniFile& ini = m_ctx.iniFile();
    if (!ini.checkStorable(name))
        return; // reported; the font stays as it was
    m_ctx.settings().setText(DS::FontName, name);
    m_ctx.settings().setReal(DS::FontSize, size);
    ini.writeBack(DS::FontName);
    ini.writeBack(DS::FontSize);
    showFont();
    m_main.applyBoxFont();
}

// Shows a stop message, marks the dialog fatal and closes it through the base QDialog::done, so
// this class's done neither validates nor stores, then asks the main window to end the program.
void frmHSettei::fatalError()
{
    m_ctx.msgBox().show({QStringLiteral("致命的エラー"), QStringLiteral("Porlune"), MsgIcon::Stop, MsgButtons::Ok});
    m_fatal = true;
    QDialog::done(Rejected);
    m_main.endProgram();
}

void frmHSettei::cmdColor_Click(int index)
{
    const QColor current = SystemColors::fromSetting(m_ctx.settings().intValue(DS::colorSetting(index)));
    const Choice<QColor> c = m_ctx.colorFontDialogs().color(this, QStringLiteral("色の指定"), current);
    // Three outcomes: Failed ends the program, a chosen colour is stored, and anything else leaves
    // the setting untouched.
    if (c.outcome == ChoiceOutcome::Failed)
        return fatalError();
    if (c.chosen())
        storeColor(index, SystemColors::toSetting(c.value));
}

void frmHSettei::cmdFont_Click()
{
    const Settings& s = m_ctx.settings();
    const Choice<StoredFont> f = chooseStoredFont(m_ctx.colorFontDialogs(), this, QStringLiteral("表示フォントの設定"),
                                                  {s.text(DS::FontName), s.realValue(DS::FontSize)});
    if (f.outcome == ChoiceOutcome::Failed)
        return fatalError();
    if (f.chosen())
        storeFont(f.value.name, f.value.points);
}

// Colours and font are stored at once, while the height and the two switches only go into the
// widgets and reach the settings when the dialog closes; if the default font name is refused, the
// current font stays.
void frmHSettei::cmdDefault_Click()
{
    for (int i = 0; i < DS::ColorCount; ++i)
        storeColor(i, DS::defaultColors()[std::size_t(i)]);
    storeFont(DS::defaultFontName(), DS::DefaultFontSize);
    txtGrid->setText(QString::number(RowHeight::DefaultShown));
    chkNani->setChecked(true);
    chkKoukoku->setChecked(true);
    chkNani_Click();
}

// Unticking the memo switch also unticks and disables the banner box; ticking it again re-enables
// the banner box but leaves it unticked.
void frmHSettei::chkNani_Click()
{
    // The banner belongs to the date memo window.
    if (!chkNani->isChecked())
        chkKoukoku->setChecked(false);
    chkKoukoku->setEnabled(chkNani->isChecked());
}

// Returns true for text RowHeight::check accepts; otherwise it reports the reason, puts the
// default height into the box and selects it, so closing again stores the default.
bool frmHSettei::txtGrid_Validate()
{
    const RowHeight::Check check = RowHeight::check(txtGrid->text());
    if (check == RowHeight::Check::Ok)
        return true;
    RowHeight::report(m_ctx.msgBox(), check);
    txtGrid->setText(QString::number(RowHeight::DefaultShown));
    txtGrid->setFocus();
    txtGrid->selectAll();
    return false;
}

// Never consumes an event; every event goes on to QDialog::eventFilter.
bool frmHSettei::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtGrid) {
        // Focus loss is checked only while the dialog is visible and no fatal error has occurred,
        // so hiding the dialog raises no height message; done runs its own check before closing.
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, txtGrid, &QLineEdit::selectAll); // after the click that placed the cursor
        else if (event->type() == QEvent::FocusOut && isVisible() && !m_fatal)
            txtGrid_Validate();
    }
    return QDialog::eventFilter(watched, event);
}

void frmHSettei::done(int result)
{
    if (m_fatal)
        return QDialog::done(result);
    // Every way of closing (the button, Esc, the title bar) stores; a height
    // that is no number keeps the dialog open.
    if (!txtGrid_Validate())
        return;
    // RowHeight::check writes the parsed value into height; it is Ok here because txtGrid_Validate
    // has just passed on the same text.
    int height = RowHeight::DefaultShown;
    RowHeight::check(txtGrid->text(), &height);
    Settings& s = m_ctx.settings();
    s.setInt(DS::RowHeight, RowHeight::toStored(height));
    s.setInt(DS::ShowMemo, chkNani->isChecked() ? 1 : 0);
    s.setInt(DS::ShowBanner, chkKoukoku->isChecked() ? 1 : 0);
    IniFile& ini = m_ctx.iniFile();
    for (int number : {DS::RowHeight, DS::ShowMemo, DS::ShowBanner})
        ini.writeBack(number);
    QDialog::done(result);
    // The board is redrawn after the dialog has closed, with the new height and switches already
    // in the settings.
    m_main.redrawBoard();
}
