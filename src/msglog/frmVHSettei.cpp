/*
 * Edits the message viewer's look: five colours, the display font (98, 99) and the grid row height
 * (100), each stored through the ini file under its setting number. The colour and font buttons
 * store as soon as a choice is made and redraw the samples from the settings. The row height is
 * stored only in done(), which refuses to close while the box holds a bad value. The applyLook
 * callback redraws the viewer after a font change, the defaults and the closing; it may be empty.
 */
#include "msglog/frmVHSettei.h"

#include "core/MainHost.h"
#include "core/ButtonRow.h"
#include "core/RowHeight.h"
#include "msglog/ViewerSettings.h"
#include "platform/ColorFontDialogs.h"
#include "platform/MessageBox.h"
#include "platform/SystemColors.h"
#include "platform/Twips.h"
#include "core/AppContext.h"

#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The message shown when a colour or font chooser could not be opened at all.
const QString kFatal = QStringLiteral("致命的エラー");

// For example, a face name with size 10.5 gives the name, a space and "10.5pt".
QString fontCaption(const QString& name, double size)
{
    return name + u' ' + QString::number(size) + QStringLiteral("pt");
}

} // namespace

frmVHSettei::frmVHSettei(AppContext& ctx, MainHost& host, std::function<void()> applyLook, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_host(host), m_applyLook(std::move(applyLook))
{
    setObjectName(QStringLiteral("frmVHSettei"));
    setWindowTitle(QStringLiteral("メッセージビューワ設定"));
    auto* grid = new QGridLayout;
    // The names, the labels and ViewerSettings::ColorSettings share the index k, so the three
    // lists must keep the same order.
    static const char* const names[5] = {"cmdBackColor", "cmdForeColor", "cmdOddColor", "cmdEvenColor",
                                          "cmdHeaderColor"};
    const QString labels[5] = {QStringLiteral("背景色"), QStringLiteral("文字色"),
                               QStringLiteral("返信(>が奇数)の文字色"), QStringLiteral("返信(>が偶数)の文字色"),
                               QStringLiteral("メッセージヘッダーの文字色")};
    for (int k = 0; k < 5; ++k) {
        grid->addWidget(new QLabel(labels[k], this), k, 0);
        m_samples[k] = new QFrame(this);
        m_samples[k]->setObjectName(QStringLiteral("shpColor") + QString::number(k));
        m_samples[k]->setFrameShape(QFrame::Box);
        m_samples[k]->setFixedSize(48, 18);
        // Without autoFillBackground the frame would not paint the Window colour that showSamples
        // puts in its palette.
        m_samples[k]->setAutoFillBackground(true);
        grid->addWidget(m_samples[k], k, 1);
        auto* b = new QPushButton(QStringLiteral("設定"), this);
        b->setObjectName(QString::fromLatin1(names[k]));
        b->setAutoDefault(false);
        grid->addWidget(b, k, 2);
        connect(b, &QPushButton::clicked, this, [this, k] { cmdColor_Click(k); });
    }
    grid->addWidget(new QLabel(QStringLiteral("表示フォント"), this), 5, 0);
    lblFont = new QLabel(this);
    lblFont->setObjectName(QStringLiteral("lblFont"));
    grid->addWidget(lblFont, 5, 1);
    cmdFont = new QPushButton(QStringLiteral("設定"), this);
    cmdFont->setObjectName(QStringLiteral("cmdFont"));
    cmdFont->setAutoDefault(false);
    grid->addWidget(cmdFont, 5, 2);
    grid->addWidget(new QLabel(QStringLiteral("グリッドの高さ"), this), 6, 0);
    txtGrid = new QLineEdit(this);
    txtGrid->setObjectName(QStringLiteral("txtGrid"));
    grid->addWidget(txtGrid, 6, 1);

    const ButtonRow buttons = makeButtonRow(this, {{"cmdDefault", QStringLiteral("初期値に戻す")},
                                                   {"cmdClose", QStringLiteral("閉じる")},
                                                   {"cmdHelp", QStringLiteral("ヘルプ")}},
                                            false);
    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addLayout(buttons.layout);

    showSamples();
    // RowHeight::text turns the stored setting 100 into the height the box shows; done() turns it
    // back with toStored.
    txtGrid->setText(RowHeight::text(ctx.settings().intValue(100)));
    txtGrid->installEventFilter(this);
    cmdFont->installEventFilter(this);

    connect(cmdFont, &QPushButton::clicked, this, &frmVHSettei::cmdFont_Click);
    connect(buttons[0], &QPushButton::clicked, this, &frmVHSettei::cmdDefault_Click);
    connect(buttons[1], &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons[2], &QPushButton::clicked, this, [this] { m_host.showHelp(35); });
}

// Every sample is read back from the settings, so the samples show what was actually stored.
void frmVHSettei::showSamples()
{
    const Settings& s = m_ctx.settings();
    for (int k = 0; k < 5; ++k) {
        QPalette pal = m_samples[k]->palette();
        pal.setColor(QPalette::Window, SystemColors::fromSetting(s.intValue(ViewerSettings::ColorSettings[k])));
        m_samples[k]->setPalette(pal);
    }
    lblFont->setText(fontCaption(s.text(98), s.realValue(99)));
}

void frmVHSettei::cmdColor_Click(int k)
{
    const int number = ViewerSettings::ColorSettings[k];
    const QColor current = SystemColors::fromSetting(m_ctx.settings().intValue(number));
    // Failed means no chooser could be shown and is reported as an error; a cancel leaves the
    // setting untouched.
    const Choice<QColor> c = m_ctx.colorFontDialogs().color(this, QStringLiteral("色の指定"), current);
    if (c.outcome == ChoiceOutcome::Failed) {
        m_ctx.msgBox().show({kFatal, QString(), MsgIcon::None, MsgButtons::Ok, 0, false});
        return;
    }
    if (!c.chosen())
        return;
    // Colours are stored as SystemColors setting numbers, the same form fromSetting reads back
    // above.
    m_ctx.iniFile().store(number, QString::number(SystemColors::toSetting(c.value)));
    showSamples();
}

void frmVHSettei::cmdFont_Click()
{
    const Settings& s = m_ctx.settings();
    // The chooser starts at the stored face and size, and an OK without a change gives back the
    // stored values themselves.
    const Choice<StoredFont> f = chooseStoredFont(m_ctx.colorFontDialogs(), this, QStringLiteral("表示フォントの設定"),
                                                  {s.text(98), s.realValue(99)});
    if (f.outcome == ChoiceOutcome::Failed) {
        m_ctx.msgBox().show({kFatal, QString(), MsgIcon::None, MsgButtons::Ok, 0, false});
        return;
    }
    if (!f.chosen())
        return;
    const QString& name = f.value.name;
    // If the ini file refuses the name, nothing is stored, the size included.
    if (!m_ctx.iniFile().checkStorable(name))
        return;
    m_ctx.iniFile().store(98, name);
    m_ctx.iniFile().store(99, QString::number(f.value.points));
    showSamples();
    if (m_applyLook)
        m_applyLook();
}

void frmVHSettei::cmdDefault_Click()
{
    ViewerSettings::storeDefaults(m_ctx);
    // The box shows the default height, but it reaches setting 100 only when the dialog closes.
    txtGrid->setText(QString::number(RowHeight::DefaultShown));
    showSamples();
    if (m_applyLook)
        m_applyLook();
}

bool frmVHSettei::checkGrid()
{
    // On a bad value the box is reset to the default height, focused and selected, and false tells
    // done() to keep the window open.
    const RowHeight::Check check = RowHeight::check(txtGrid->text());
    if (check == RowHeight::Check::Ok)
        return true;
    RowHeight::report(m_ctx.msgBox(), check);
    txtGrid->setText(QString::number(RowHeight::DefaultShown));
    txtGrid->setFocus();
    txtGrid->selectAll();
    return false;
}

void frmVHSettei::done(int result)
{
    // Every way of closing (閉じる, Esc, the frame's close button) stores the
    // row height, so a bad one is refused here and the window stays.
    int shown = RowHeight::DefaultShown;
    if (!checkGrid())
        return;
    // Checked a second time only to read the height out into shown, which starts at the default.
    RowHeight::check(txtGrid->text(), &shown);
    // The height is converted by toStored, and the viewer is redrawn before the dialog really
    // closes.
    m_ctx.iniFile().store(100, QString::number(RowHeight::toStored(shown)));
    if (m_applyLook)
        m_applyLook();
    QDialog::done(result);
}

bool frmVHSettei::eventFilter(QObject* watched, QEvent* event)
{
    // The selection is deferred to the next turn of the event loop, after the focus change has
    // been handled, so that entering the box selects its whole text.
    if (watched == txtGrid && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txtGrid, [box = txtGrid] { box->selectAll(); });
    // Leaving the font button for another control checks the row height; the
    // window losing the focus to a box or a chooser does not.
    if (watched == cmdFont && event->type() == QEvent::FocusOut && isVisible()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Losing the focus because the window deactivated or a popup appeared does not count as
        // leaving the button.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            checkGrid();
    }
    return QDialog::eventFilter(watched, event);
}
