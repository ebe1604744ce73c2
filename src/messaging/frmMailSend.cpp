/*
 * Runs the modal message-composition dialog. There is one address list per shown board, up to
 * ListCount, and only the list picked in cboGroup is visible. Check states live in an
 * AddresseeTable. Item check changes flow into the table, and showChecks copies the table back
 * into a list. While m_bulkChange is set, the addressee line is not rebuilt. Send builds a
 * ComposeSend::Request from the table and the options. After a partial failure, the addressees
 * that were reached are unchecked. The options and the window place are written to the ini file
 * once, when the dialog finishes.
 */
#include "messaging/frmMailSend.h"

#include "board/BoardAccess.h"
#include "messaging/ComposeSend.h"
#include "messaging/MailtoLink.h"
#include "messaging/MessageWindowParts.h"
#include "messaging/frmTimeSet.h"
#include "platform/Clock.h"
#include "platform/FileOps.h"
#include "platform/HelpViewer.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "core/AppContext.h"
#include "core/SharedRoutines.h"
#include "core/WindowPlace.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
const QColor kReadOnlyGreen(0, 192, 0);

// In twips; Twips::toPixels converts it when the minimum height is set.
constexpr int kMinHeightTwips = 2730;
// Height, width, left and top of the window.
constexpr WindowPlaceSettings kPlace {30, 31, 53, 54};
constexpr int kHelpContext = 57;

// All three text roles are set, so the colour shows whether w paints with WindowText (labels),
// ButtonText (radio buttons) or Text (list items).
void setTextColour(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
}

QString noAddresseeText()
{
    return QStringLiteral("送信先が選択されていません");
}

QString sendErrorTitle()
{
    return QStringLiteral("送信エラー");
}

} // namespace

// The user name must be non-empty as stored. The mail place also counts as missing when it holds
// only whitespace.
bool frmMailSend::mayOpen(AppContext& ctx)
{
    const Settings& s = ctx.settings();
    if (s.text(SettingNo::UserName).isEmpty() || s.text(SettingNo::MailPlace).trimmed().isEmpty()) {
        ctx.msgBox().show({QStringLiteral("ユーザ名もしくは、メールの置き場所が正しく設定されていません。"),
                           QStringLiteral("メッセージ作成エラー"), MsgIcon::Stop, MsgButtons::Ok, 0, true});
        return false;
    }
    return true;
}

// The controls are built before Form_Load, which fills them and needs every pointer set.
frmMailSend::frmMailSend(AppContext& ctx, QWidget* parent, Origin origin)
    : QDialog(parent), m_ctx(ctx), m_origin(origin)
{
    setObjectName(QStringLiteral("frmMailSend"));
    setWindowTitle(QStringLiteral("メッセージ作成"));
    setModal(true);
    buildControls();
    Form_Load();
}

void frmMailSend::buildControls()
{

    cboGroup = new QComboBox(this);
    cboGroup->setObjectName(QStringLiteral("cboGroup"));
    auto* lists = new QVBoxLayout;
    lists->setContentsMargins(0, 0, 0, 0);
    // All ListCount lists are created up front and hidden. Form_Load fills one per kept board, and
    // cboGroup_Click shows only the list matching the combo index. Each list's signal captures its
    // index k, so lstName_ItemCheck knows which board's row changed.
    for (int k = 0; k < ListCount; ++k) {
        auto* list = new QListWidget(this);
        list->setObjectName(QStringLiteral("lstName%1").arg(k));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->hide();
        lists->addWidget(list, 1);
        lstName[std::size_t(k)] = list;
        connect(list, &QListWidget::itemChanged, this, [this, k, list](QListWidgetItem* item) {
            lstName_ItemCheck(k, list->row(item));
        });
    }
    chkAll = MessageWindowParts::check(this, QStringLiteral("全員"), "chkAll");
    chkLogAll = MessageWindowParts::check(this, QStringLiteral("ﾛｸﾞｲﾝ全員"), "chkLogAll");

    txtAtesaki = new QLineEdit(this);
    txtAtesaki->setObjectName(QStringLiteral("txtAtesaki"));
    txtAtesaki->setReadOnly(true);
    txtMemo = new QPlainTextEdit(this);
    txtMemo->setObjectName(QStringLiteral("txtMemo"));
    cboTeikei = new QComboBox(this);
    cboTeikei->setObjectName(QStringLiteral("cboTeikei"));

    chkHide = MessageWindowParts::check(this, QStringLiteral("封書"), "chkHide");
    chkReceive = MessageWindowParts::check(this, QStringLiteral("受信確認"), "chkReceive");
    chkLog = MessageWindowParts::check(this, QStringLiteral("ﾛｸﾞ保存"), "chkLog");

    auto* timerFrame = new QGroupBox(QStringLiteral("タイマー"), this);
    timerFrame->setObjectName(QStringLiteral("fraTimer"));
    // Index 0 is ON and index 1 is OFF; optTimer_Click and cmdSend_Click rely on this order.
    optTimer[0] = new QRadioButton(QStringLiteral("ON"), timerFrame);
    optTimer[1] = new QRadioButton(QStringLiteral("OFF"), timerFrame);
    for (int k = 0; k < 2; ++k)
        optTimer[std::size_t(k)]->setObjectName(QStringLiteral("optTimer%1").arg(k));
    lblYMD = new QLabel(timerFrame);
    lblYMD->setObjectName(QStringLiteral("lblYMD"));
    lblHM = new QLabel(timerFrame);
    lblHM->setObjectName(QStringLiteral("lblHM"));
    cmdTime = MessageWindowParts::button(this, QStringLiteral("時刻設定"), "cmdTime");
    cmdTime->setParent(timerFrame);
    auto* timerLayout = new QGridLayout(timerFrame);
    timerLayout->addWidget(optTimer[0], 0, 0);
    timerLayout->addWidget(optTimer[1], 0, 1);
    timerLayout->addWidget(lblYMD, 1, 0);
    timerLayout->addWidget(lblHM, 1, 1);
    timerLayout->addWidget(cmdTime, 2, 0, 1, 2);

    cmdSend = MessageWindowParts::button(this, QStringLiteral("送信"), "cmdSend");
    cmdMail = MessageWindowParts::button(this, QStringLiteral("ﾒｰﾙ作成"), "cmdMail");
    cmdCancel = MessageWindowParts::button(this, QStringLiteral("キャンセル"), "cmdCancel");
    cmdHelp = MessageWindowParts::button(this, QStringLiteral("ヘルプ"), "cmdHelp");

    // Left: the boards and their lists; right: addressees, text, templates;
    // below: options, the timer frame and the buttons. Text and lists grow.
    auto* left = new QVBoxLayout;
    left->addWidget(cboGroup);
    left->addLayout(lists, 1);
    auto* bulk = new QHBoxLayout;
    bulk->addWidget(chkAll);
    bulk->addWidget(chkLogAll);
    bulk->addStretch(1);
    left->addLayout(bulk);

    auto* right = new QVBoxLayout;
    right->addWidget(txtAtesaki);
    right->addWidget(txtMemo, 1);
    right->addWidget(cboTeikei);

    auto* options = new QVBoxLayout;
    options->addWidget(chkHide);
    options->addWidget(chkReceive);
    options->addWidget(chkLog);
    options->addStretch(1);
    auto* buttons = new QGridLayout;
    buttons->addWidget(cmdSend, 0, 0);
    buttons->addWidget(cmdMail, 0, 1);
    buttons->addWidget(cmdCancel, 1, 0);
    buttons->addWidget(cmdHelp, 1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(options);
    bottom->addWidget(timerFrame);
    bottom->addStretch(1);
    bottom->addLayout(buttons);

    auto* top = new QHBoxLayout;
    top->addLayout(left, 2);
    top->addLayout(right, 3);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top, 1);
    v->addLayout(bottom);
    setMinimumHeight(Twips::toPixels(kMinHeightTwips));

    // Connected before Form_Load fills the combo. The first addItem already moves the index from
    // -1 to 0 and calls cboGroup_Click; Form_Load calls it once more for the case where
    // setCurrentIndex changes nothing.
    connect(cboGroup, &QComboBox::currentIndexChanged, this, [this] { cboGroup_Click(); });
    connect(chkAll, &QCheckBox::toggled, this, [this] { chkAll_Click(); });
    connect(chkLogAll, &QCheckBox::toggled, this, [this] { chkLogAll_Click(); });
    connect(chkReceive, &QCheckBox::toggled, this, [this] { chkReceive_Click(); });
    // activated, not currentIndexChanged. Picking the same template twice inserts it twice, and
    // index changes while the templates load insert nothing.
    connect(cboTeikei, &QComboBox::activated, this, [this] { cboTeikei_Click(); });
    for (int k = 0; k < 2; ++k)
        connect(optTimer[std::size_t(k)], &QRadioButton::toggled, this, [this, k](bool on) {
            // Both buttons emit toggled on a switch. Reacting only to the one turning on runs
            // optTimer_Click once per switch.
            if (on)
                optTimer_Click(k);
        });
    connect(cmdTime, &QPushButton::clicked, this, &frmMailSend::cmdTime_Click);
    connect(cmdSend, &QPushButton::clicked, this, &frmMailSend::cmdSend_Click);
    connect(cmdMail, &QPushButton::clicked, this, &frmMailSend::cmdMail_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        HelpViewer::show(this, m_ctx.msgBox(), m_ctx.programPath(QStringLiteral("Porlune.HLP")), kHelpContext);
    });
}

void frmMailSend::Form_Load()
{
    const Settings& s = m_ctx.settings();

    // Fonts, size and place, presets.
    const QFont font = Twips::fontOf(s.text(73), s.realValue(74));
    for (QListWidget* list : lstName)
        list->setFont(font);
    txtAtesaki->setFont(font);
    txtMemo->setFont(font);
    WindowPlace::restore(*this, s, kPlace);
    // A stored 1 checks the option and any other value leaves it unchecked. Form_Unload writes 1
    // or 0 back to the same slots.
    chkHide->setChecked(s.intValue(34) == 1);
    chkReceive->setChecked(s.intValue(35) == 1);
    chkLog->setChecked(s.intValue(36) == 1);
    // The toggled handlers are already connected, but setChecked emits nothing when the state does
    // not change. These explicit calls make sure the colours always match the loaded state.
    chkReceive_Click();
    optTimer[1]->setChecked(true);
    optTimer_Click(1);

    // One list per shown board. Reading boards here must not change what the
    // main window's row table holds for its own board.
    BoardState& st = m_ctx.board();
    // Ikifile_Read loads each board into st.rows, which addBoard and the item loop then read. The
    // main window's rows and stamps are saved here and put back after the loop.
    const QList<BoardRow> mainRows = st.rows;
    const QString mainStamp = st.lastReadStamp;
    const Fs::FileStamp mainFileStamp = st.lastReadFileStamp;
    // Setting a check state on a new item fires itemChanged. With the flag set, the table is
    // updated but the line is not rebuilt once per item.
    m_bulkChange = true;
    for (BoardEntry& e : st.entries) {
        // Hidden boards, entries numbered 0 and boards beyond ListCount are skipped. Because b is
        // the board count before addBoard, the third kept board gets lstName[2].
        if (!e.shown || e.number == 0 || m_table.boardCount() >= ListCount)
            continue;
        // The read-only mark is set on the shared entry itself and is never cleared here.
        if (Fs::isReadOnly(e.path))
            e.readOnly = true;
        Ikifile_Read(m_ctx, e.path);
        const int b = m_table.boardCount();
        m_table.addBoard(e.groupName, e.path, e.readOnly, st.rows);
        QListWidget* list = lstName[std::size_t(b)];
        list->clear();
        setTextColour(list, e.readOnly ? kReadOnlyGreen : kBlack);
        for (const BoardRow& row : st.rows) {
            auto* item = new QListWidgetItem(AddresseeTable::entryText(row), list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    st.rows = mainRows;
    st.lastReadStamp = mainStamp;
    st.lastReadFileStamp = mainFileStamp;
    m_bulkChange = false;

    // The main grid's person is checked from the start.
    const int group = m_origin.group >= 0 && m_origin.group < m_table.boardCount() ? m_origin.group : 0;
    // An origin group outside the lists falls back to the first list; for example, group 25 with 3
    // boards gives 0. The grid row is remembered as preselected only when setChecked accepts it
    // for that list.
    m_mainGroup = group;
    if (m_origin.gridRow >= 0 && m_table.setChecked(group, m_origin.gridRow, true)) {
        m_preselected = m_origin.gridRow;
        showChecks(group);
    }

    for (int b = 0; b < m_table.boardCount(); ++b)
        cboGroup->addItem(m_table.board(b).groupName);
    // With no boards the index is -1, and cboGroup_Click then hides every list.
    cboGroup->setCurrentIndex(m_table.boardCount() > 0 ? group : -1);
    cboGroup_Click();
    rebuildAddresseeLine();

    loadTemplates();

    // The timer labels start at the current time, and cmdTime_Click opens the time dialog from
    // whatever they show.
    const QDateTime now = m_ctx.clock().now();
    m_initialDate = now.toString(QStringLiteral("yyyy/MM/dd"));
    m_initialTime = now.toString(QStringLiteral("HH:mm:ss"));
    lblYMD->setText(m_initialDate);
    lblHM->setText(m_initialTime);
}

void frmMailSend::loadTemplates()
{
    MessageWindowParts::loadTemplates(m_ctx, cboTeikei, QStringLiteral("(frmMailSend_Form_Load)"));
}

// Every way of closing, whether Send's accept, Cancel or the window's close, passes through done.
// That makes it the single place to save.
void frmMailSend::done(int result)
{
    Form_Unload();
    QDialog::done(result);
}

void frmMailSend::Form_Unload()
{
    // If done runs again, the values are not written a second time.
    if (m_unloaded)
        return;
    m_unloaded = true;
    IniFile& ini = m_ctx.iniFile();
    WindowPlace::save(*this, m_ctx.settings(), ini, kPlace);
    ini.store(34, chkHide->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    ini.store(35, chkReceive->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    ini.store(36, chkLog->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

// This is -1 when there are no boards, so callers that index lstName check the range first.
int frmMailSend::visibleList() const
{
    return cboGroup->currentIndex();
}

void frmMailSend::cboGroup_Click()
{
    const int shown = visibleList();
    for (int k = 0; k < ListCount; ++k)
        lstName[std::size_t(k)]->setVisible(k == shown);
}

// This runs for every itemChanged, including checks set by showChecks and Form_Load. The table is
// always updated; the line is rebuilt only outside bulk changes.
void frmMailSend::lstName_ItemCheck(int list, int entry)
{
    const QListWidgetItem* item = lstName[std::size_t(list)]->item(entry);
    if (!item)
        return;
    m_table.setChecked(list, entry, item->checkState() == Qt::Checked);
    if (!m_bulkChange)
        rebuildAddresseeLine();
}

void frmMailSend::showChecks(int b)
{
    if (b < 0 || b >= m_table.boardCount())
        return;
    // The previous flag is restored rather than cleared, so a call made during a bulk change
    // leaves that change in force.
    const bool wasBulk = m_bulkChange;
    m_bulkChange = true;
    QListWidget* list = lstName[std::size_t(b)];
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(m_table.isChecked(b, i) ? Qt::Checked : Qt::Unchecked);
    m_bulkChange = wasBulk;
}

void frmMailSend::chkAll_Click()
{
    const int b = visibleList();
    m_table.setAll(b, chkAll->isChecked());
    afterBulkChange(chkAll);
}

void frmMailSend::chkLogAll_Click()
{
    const int b = visibleList();
    // Checking the box selects the logged-in rows; clearing it unchecks the whole visible list.
    if (chkLogAll->isChecked())
        m_table.setLoggedIn(b);
    else
        m_table.setAll(b, false);
    afterBulkChange(chkLogAll);
}

void frmMailSend::afterBulkChange(const QCheckBox* changed)
{
    const int b = visibleList();
    // Clearing a box leaves the person chosen in the main grid checked.
    if (b == m_mainGroup && m_preselected >= 0 && !changed->isChecked())
        m_table.setChecked(b, m_preselected, true);
    showChecks(b);
    // Clearing the current row removes the selection highlight. The range check covers the -1
    // index of an empty combo.
    if (b >= 0 && b < ListCount)
        lstName[std::size_t(b)]->setCurrentRow(-1);
    rebuildAddresseeLine();
}

void frmMailSend::rebuildAddresseeLine()
{
    // The read-only flag is recomputed together with the line, so both always describe the same
    // checks.
    m_readOnlyAddressee = m_table.readOnlyChecked();
    txtAtesaki->setText(m_table.addresseeLine());
}

void frmMailSend::cboTeikei_Click()
{
    MessageWindowParts::insertTemplate(cboTeikei, txtMemo);
}

void frmMailSend::chkReceive_Click()
{
    MessageWindowParts::colourReceiptBox(chkReceive);
}

// When ON is chosen, the ON button and both time labels turn red and OFF turns black; choosing OFF
// reverses this.
void frmMailSend::optTimer_Click(int index)
{
    const bool on = index == 0;
    setTextColour(optTimer[0], on ? kRed : kBlack);
    setTextColour(lblYMD, on ? kRed : kBlack);
    setTextColour(lblHM, on ? kRed : kBlack);
    setTextColour(optTimer[1], on ? kBlack : kRed);
}

void frmMailSend::cmdTime_Click()
{
    // The dialog starts from the labels' text. If it is cancelled, the labels keep their old
    // values.
    frmTimeSet dialog(m_ctx, this, lblYMD->text(), lblHM->text());
    if (dialog.exec() != QDialog::Accepted)
        return;
    lblYMD->setText(dialog.date());
    lblHM->setText(dialog.time());
}

void frmMailSend::cmdSend_Click()
{
    IMessageBox& box = m_ctx.msgBox();
    // The line is rebuilt first so the read-only flag reflects the current checks.
    rebuildAddresseeLine();
    if (m_readOnlyAddressee) {
        const MsgResult answer = box.show({QStringLiteral("読み取り専用掲示板のユーザにメッセージを送ることは出来ません\r\n"
                                                          "宛先を修正してもよろしいですか？"),
                                           QStringLiteral("送信先の確認"), MsgIcon::Exclamation,
                                           MsgButtons::OkCancel, 1, true});
        // OK unchecks every addressee on read-only boards and refreshes those lists. Either answer
        // returns without sending, so Send must be pressed again.
        if (answer == MsgResult::Ok) {
            m_table.uncheckReadOnlyBoards();
            for (int b = 0; b < m_table.boardCount(); ++b)
                if (m_table.board(b).readOnly)
                    showChecks(b);
            rebuildAddresseeLine();
        }
        return;
    }
    if (!m_table.anyChecked()) {
        box.stop(noAddresseeText(), sendErrorTitle());
        return;
    }

    ComposeSend::Request request;
    request.scheduled = optTimer[0]->isChecked();
    if (request.scheduled) {
        request.sendTime = ComposeSend::sendTimeDigits(lblYMD->text(), lblHM->text());
        // An empty result means the labels gave no usable send time, and nothing is sent.
        if (request.sendTime.isEmpty()) {
            box.stop(QStringLiteral("送信予定日時が正しくありません") + QStringLiteral("\r\n")
                         + QStringLiteral("[時刻設定]で日時を設定してください"),
                     sendErrorTitle());
            return;
        }
        const MsgResult answer = box.show({lblYMD->text() + u' ' + lblHM->text()
                                               + QStringLiteral("にメッセージを送信します\r\nよろしいですか？"),
                                           QStringLiteral("タイマー送信の確認"), MsgIcon::Question,
                                           MsgButtons::OkCancel, 0, true});
        if (answer != MsgResult::Ok)
            return;
    }

    // picks is taken before sending. The loop after a partial failure pairs outcome.delivered[k]
    // with picks[k], so both must list the addressees in the same order.
    const QList<AddresseeTable::Pick> picks = m_table.picks();
    request.recipients = m_table.recipients();
    request.text = txtMemo->toPlainText();
    request.sealed = chkHide->isChecked();
    request.receipt = chkReceive->isChecked();
    request.log = chkLog->isChecked();
    const ComposeSend::Outcome outcome = ComposeSend::send(m_ctx, request);
    // When no send was attempted, the window and its checks stay as they were.
    if (!outcome.attempted)
        return;
    // On a partial failure, the loop below stops at the shorter of picks and delivered. Any pick
    // without a delivered entry stays checked.
    if (outcome.complete()) {
        accept();
        return;
    }
    // Some copies failed (each was reported): the window stays with only those
    // addressees checked, so sending again reaches them and nobody twice.
    for (int k = 0; k < picks.size() && k < outcome.delivered.size(); ++k)
        if (outcome.delivered[k])
            m_table.setChecked(picks[k].board, picks[k].entry, false);
    // Any list may have lost checks, so every list is refreshed from the table.
    for (int b = 0; b < m_table.boardCount(); ++b)
        showChecks(b);
    rebuildAddresseeLine();
}

void frmMailSend::cmdMail_Click()
{
    if (!m_table.anyChecked()) {
        m_ctx.msgBox().stop(noAddresseeText(), sendErrorTitle());
        return;
    }
    // The dialog stays open whether or not the mail client starts.
    const QUrl url = MailtoLink::build(m_table.mailAddresses(), txtMemo->toPlainText());
    if (!QDesktopServices::openUrl(url))
        m_ctx.msgBox().stop(QStringLiteral("メールソフトを起動できませんでした"), QStringLiteral("ﾒｰﾙ作成エラー"));
}
