/*
 * Builds the board selection dialog as a grid of Rows rows, one per board number, each with a
 * number label, a login box captioned with the group name, a read box and a reason label. Rows for
 * numbers missing from the board list are built but hidden, refused paths get disabled boxes, and
 * boards on read-only files refuse login. OK turns the visible ticks into two strings of '1' and
 * '2', stores them in the ini file and asks the main window to reload the boards.
 */
#include "dialogs/frmKeijiban.h"

#include "core/MainHost.h"
#include "board/BoardAccess.h"
#include "board/BoardPathPolicy.h"
#include "core/BoardState.h"
#include "core/ButtonRow.h"
#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "core/AppContext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <algorithm>

frmKeijiban::frmKeijiban(AppContext& ctx, MainHost& main)
    : QDialog(main.hostWidget()), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("frmKeijiban"));
    setWindowTitle(QStringLiteral("掲示板の選択"));
    auto* grid = new QGridLayout;
    // The login box carries the group name as its caption, so its column is
    // headed twice: "ロ" over the box, "掲示板名" over the caption. The read box
    // has the column "読" of its own.
    {
        // The indicator and caption rectangles come from the current style, so the headings line
        // up with the real check boxes below.
        QStyleOptionButton opt;
        opt.initFrom(this);
        const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
        const QRect caption = style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this);
        auto* heading = new QWidget(this);
        auto* row = new QHBoxLayout(heading);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* loginHeading = new QLabel(QStringLiteral("ロ"), heading);
        loginHeading->setObjectName(QStringLiteral("lblLoginHeading"));
        loginHeading->setAlignment(Qt::AlignCenter);
        // Centred over the box even where the character is wider than it.
        const int half = std::max(box.center().x() + 1, loginHeading->sizeHint().width() / 2 + 1);
        loginHeading->setFixedWidth(2 * half);
        row->addSpacing(box.center().x() + 1 - half);
        row->addWidget(loginHeading);
        row->addSpacing(std::max(0, caption.left() - (box.center().x() + 1 + half)));
        auto* nameHeading = new QLabel(QStringLiteral("掲示板名"), heading);
        nameHeading->setObjectName(QStringLiteral("lblNameHeading"));
        row->addWidget(nameHeading);
        row->addStretch(1);
        grid->addWidget(heading, 0, 1);
        auto* readHeading = new QLabel(QStringLiteral("読"), this);
        readHeading->setObjectName(QStringLiteral("lblReadHeading"));
        grid->addWidget(readHeading, 0, 2, Qt::AlignHCenter);
    }

    // Maps board numbers 1 to Rows to their entries; numbers outside that range are dropped, and
    // for a repeated number the later entry wins.
    std::array<const BoardEntry*, Rows> byNumber {};
    for (const BoardEntry& e : ctx.board().entries)
        if (e.number >= 1 && e.number <= Rows)
            byNumber[std::size_t(e.number - 1)] = &e;

    const Settings& s = ctx.settings();
    // Widgets are created for every row, so the four arrays never hold null pointers; unused rows
    // are told apart later by isHidden.
    for (int k = 0; k < Rows; ++k) {
        const int number = k + 1;
        // Two digits with a leading zero, e.g. board 3 shows "03".
        auto* id = new QLabel(QStringLiteral("%1").arg(number, 2, 10, QChar(u'0')), this);
        id->setObjectName(QStringLiteral("lblID%1").arg(number));
        auto* login = new QCheckBox(this);
        login->setObjectName(QStringLiteral("chkLogin%1").arg(number));
        auto* read = new QCheckBox(this);
        read->setObjectName(QStringLiteral("chkRead%1").arg(number));
        grid->addWidget(id, number, 0);
        grid->addWidget(login, number, 1);
        grid->addWidget(read, number, 2, Qt::AlignHCenter);
        auto* reason = new QLabel(this);
        reason->setObjectName(QStringLiteral("lblReason%1").arg(number));
        grid->addWidget(reason, number, 3);
        lblReason[std::size_t(k)] = reason;
        lblID[std::size_t(k)] = id;
        chkLogin[std::size_t(k)] = login;
        chkRead[std::size_t(k)] = read;

        const BoardEntry* e = byNumber[std::size_t(k)];
        if (!e) {
            id->hide();
            login->hide();
            read->hide();
            reason->hide();
            continue;
        }
        // A path the board list may not make this copy use is not looked at
        // here either; the row says why it is not used.
        const bool inUse = e->use == BoardPathUse::Usable;
        // At most one reason is shown, checked in this order: a refused path (noPathText when the
        // path is blank), a path not accepted, then an existing file that does not read as a
        // board; the file is examined only when neither of the first two applies.
        if (e->use == BoardPathUse::Refused)
            reason->setText(e->path.trimmed().isEmpty() ? noPathText() : refusedText());
        else if (e->use == BoardPathUse::NotAccepted)
            reason->setText(notAcceptedText());
        else if (Fs::isFile(e->path) && !readsAsBoardNow(e->path))
            reason->setText(notBoardText());
        if (!reason->text().isEmpty())
            reason->setToolTip(BoardPathPolicy::normalised(e->path));
        // Read-only is tested only for usable paths, so a refused or not accepted board is never
        // marked read-only.
        m_readOnly[std::size_t(k)] = inUse && Fs::isReadOnly(e->path);
        login->setText(e->groupName + (m_readOnly[std::size_t(k)] ? QStringLiteral("(読み取り専用)") : QString()));
        read->setChecked(s.boardFlag(23, number));
        // A read-only board is never logged in on, whatever is stored: the box
        // shows it so, and OK stores what it shows.
        login->setChecked(s.boardFlag(24, number) && !m_readOnly[std::size_t(k)]);
        // Login can be changed only while the read box is ticked.
        login->setEnabled(read->isChecked());
        if (e->use == BoardPathUse::Refused) {
            // Never used, whatever is ticked: the boxes keep the stored choice.
            read->setEnabled(false);
            login->setEnabled(false);
        }
        connect(read, &QCheckBox::clicked, this, [this, number] { chkRead_Click(number); });
        connect(login, &QCheckBox::clicked, this, [this, number] { chkLogin_Click(number); });
    }

    const ButtonRow buttons = makeButtonRow(this, {{"cmdOK", QStringLiteral("OK")},
                                                   {"cmdCancel", QStringLiteral("Cancel")},
                                                   {"cmdHelp", QStringLiteral("ヘルプ")}});
    QPushButton *ok = buttons[0], *cancel = buttons[1], *help = buttons[2];
    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addStretch(1);
    v->addLayout(buttons.layout);
    v->setSizeConstraint(QLayout::SetFixedSize); // cut to the rows in use

    connect(ok, &QPushButton::clicked, this, &frmKeijiban::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { m_main.showHelp(12); });
}

// Enables login only for a read box that is both ticked and enabled; unticking read leaves any
// login tick in place, but cmdOK_Click ignores it.
void frmKeijiban::chkRead_Click(int board)
{
    const auto k = std::size_t(board - 1);
    chkLogin[k]->setEnabled(chkRead[k]->isChecked() && chkRead[k]->isEnabled());
}

void frmKeijiban::chkLogin_Click(int board)
{
    const auto k = std::size_t(board - 1);
    // Ticking login on a read-only board is refused with a message, and the tick is taken back.
    if (m_readOnly[k] && chkLogin[k]->isChecked()) {
        m_ctx.msgBox().stop(QStringLiteral("この掲示板ファイルは、読み取り専用ファイルのため、\nログインすることは出来ません"),
                            QStringLiteral("ログイン出来ません"));
        chkLogin[k]->setChecked(false);
    }
}

// Builds two Rows-character strings where position k stands for board k+1, '2' meaning yes and '1'
// no; hidden or unread rows stay '1', and login counts only where read is ticked. Boards 1 and 3
// read with 3 logged in give "212" then seventeen '1' for shown, and "112" then seventeen '1' for
// loggedIn. The disabled boxes of refused boards are stored as they show.
void frmKeijiban::cmdOK_Click()
{
    QString shown(Rows, u'1');
    QString loggedIn(Rows, u'1');
    for (int k = 0; k < Rows; ++k) {
        if (chkRead[std::size_t(k)]->isHidden() || !chkRead[std::size_t(k)]->isChecked())
            continue;
        shown[k] = u'2';
        if (chkLogin[std::size_t(k)]->isChecked())
            loggedIn[k] = u'2';
    }
    m_ctx.iniFile().store(23, shown);
    m_ctx.iniFile().store(24, loggedIn);
    // The boards are reloaded before the dialog closes.
    m_main.reloadBoards();
    accept();
}
