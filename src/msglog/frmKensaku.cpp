/*
 * A modal dialog that collects search conditions for the viewer's message log and runs the search.
 * It has three text conditions, each with a checkbox, joined by combo boxes that always share one
 * choice, plus a from/to date built from six boxes. conditions() copies the widgets into a
 * MessageSearch::Conditions. validate() checks those conditions and rewrites the date boxes.
 * cmdSerch_Click hands the conditions and the viewer's table and order to MessageSearch::search
 * and passes the records found back to the viewer. Enter in any box runs a search through
 * eventFilter.
 */
#include "msglog/frmKensaku.h"

#include "core/MainHost.h"
#include "core/ButtonRow.h"
#include "msglog/frmMsgView.h"
#include "platform/MessageBox.h"
#include "core/AppContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using MessageSearch::DateBox;

namespace {
// Object names of the six date boxes. Index k is also the DateBox(k) passed to MessageSearch, so
// entries 0-2 are the "from" date and 3-5 the "to" date.
const char* const kDateNames[6] = {"txtNenFrom", "txtGetsuFrom", "txtNichiFrom", "txtNenTo", "txtGetsuTo", "txtNichiTo"};
} // namespace

// The viewer is both the parent and the place results go: cmdSerch_Click reads its log and calls
// showSearchResult on it.
frmKensaku::frmKensaku(AppContext& ctx, MainHost& host, frmMsgView& viewer)
    : QDialog(&viewer), m_ctx(ctx), m_host(host), m_viewer(viewer)
{
    setObjectName(QStringLiteral("frmKensaku"));
    setWindowTitle(QStringLiteral("メッセージの検索"));
    setModal(true);

    auto* grid = new QGridLayout;
    // Builds one condition row: checkbox in column 0, the edit spanning columns 1 to 6, and a
    // trailing label in column 7. The box and edit are written back through the reference
    // parameters.
    const auto textRow = [&](int row, const char* chk, const QString& caption, const char* txt, QCheckBox*& box,
                             QLineEdit*& edit) {
        box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(chk));
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(txt));
        // The filter makes Enter run a search and makes focus select the whole text.
        edit->installEventFilter(this);
        grid->addWidget(box, row, 0);
        grid->addWidget(edit, row, 1, 1, 6);
        grid->addWidget(new QLabel(QStringLiteral("を含む"), this), row, 7);
        // The box follows its text: ticked while there is some.
        connect(edit, &QLineEdit::textChanged, box, [box](const QString& t) { box->setChecked(!t.isEmpty()); });
    };
    // Builds a join combo between two text rows; which (0 to 2) is its slot in cboAndOr. Item 1 is
    // the one conditions() reads as an OR join.
    const auto joinRow = [&](int row, int which) {
        auto* c = new QComboBox(this);
        c->setObjectName(QStringLiteral("cboAndOr%1").arg(which));
        c->addItems({QStringLiteral("かつ"), QStringLiteral("または")});
        grid->addWidget(c, row, 1);
        cboAndOr[std::size_t(which)] = c;
        // activated fires only on a user choice, not on setCurrentIndex, so cboAndOr_Click syncing
        // the other combos does not call itself again.
        connect(c, &QComboBox::activated, this, [this, which] { cboAndOr_Click(which); });
    };
    textRow(0, "chkAtesaki", QStringLiteral("宛先"), "txtAtesaki", chkAtesaki, txtAtesaki);
    joinRow(1, 0);
    textRow(2, "chkSashidashi", QStringLiteral("差出人"), "txtSashidashi", chkSashidashi, txtSashidashi);
    joinRow(3, 1);
    textRow(4, "chkHonbun", QStringLiteral("本文"), "txtHonbun", chkHonbun, txtHonbun);
    joinRow(5, 2);
    chkSoushinbi = new QCheckBox(QStringLiteral("送信日付"), this);
    chkSoushinbi->setObjectName(QStringLiteral("chkSoushinbi"));
    grid->addWidget(chkSoushinbi, 6, 0);
    const QString units[3] = {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")};
    // k / 3 picks grid row 6 for "from" and row 7 for "to". 1 + k % 3 * 2 picks column 1, 3 or 5,
    // each spanning two columns. For example, k = 4 lands in row 7, column 3, labelled with the
    // second unit.
    for (int k = 0; k < 6; ++k) {
        auto* e = new QLineEdit(MessageSearch::initialText(DateBox(k)), this);
        e->setObjectName(QString::fromLatin1(kDateNames[k]));
        // Four characters is the widest value a box takes. The width fits five digit glyphs plus
        // 12 px of padding.
        e->setMaxLength(4);
        e->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
        e->installEventFilter(this);
        m_dates[std::size_t(k)] = e;
        auto* row = new QHBoxLayout;
        row->addWidget(e);
        row->addWidget(new QLabel(units[k % 3], this));
        grid->addLayout(row, 6 + k / 3, 1 + k % 3 * 2, 1, 2);
    }
    grid->addWidget(new QLabel(QStringLiteral("から"), this), 6, 7);
    grid->addWidget(new QLabel(QStringLiteral("まで"), this), 7, 7);

    lblKekka = new QLabel(this);
    lblKekka->setObjectName(QStringLiteral("lblKekka"));
    // Enter in a box searches (eventFilter), so no button is the default.
    const ButtonRow row = makeButtonRow(this, {{"cmdSerch", QStringLiteral("検索")}, {"cmdHelp", QStringLiteral("ヘルプ")},
                                               {"cmdClose", QStringLiteral("閉じる")}},
                                        false);
    // The buttons come back in the order they were listed.
    QPushButton *serch = row[0], *help = row[1], *close = row[2];
    QHBoxLayout* buttons = row.layout;
    // The result label goes before the buttons with stretch 1, so it takes the spare width and the
    // buttons stay at the right.
    buttons->insertWidget(0, lblKekka, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addLayout(buttons);
    connect(serch, &QPushButton::clicked, this, [this] { cmdSerch_Click(); });
    connect(help, &QPushButton::clicked, this, [this] { m_host.showHelp(35); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Copies the chosen index to all three combos, which is why conditions() reads only cboAndOr[0].
// For example, picking item 1 in the third combo sets all three to 1, and orJoin becomes true.
void frmKensaku::cboAndOr_Click(int which)
{
    const int index = cboAndOr[std::size_t(which)]->currentIndex();
    for (QComboBox* c : cboAndOr)
        c->setCurrentIndex(index); // one join for all conditions
}

// Reads the widgets as they are, without checking. Each date is the three box texts joined with no
// separator, so the from/to test in validate is a string comparison.
MessageSearch::Conditions frmKensaku::conditions() const
{
    MessageSearch::Conditions c;
    c.atesaki = chkAtesaki->isChecked();
    c.atesakiText = txtAtesaki->text();
    c.sashidashi = chkSashidashi->isChecked();
    c.sashidashiText = txtSashidashi->text();
    c.honbun = chkHonbun->isChecked();
    c.honbunText = txtHonbun->text();
    c.soushinbi = chkSoushinbi->isChecked();
    c.dateFrom = m_dates[0]->text() + m_dates[1]->text() + m_dates[2]->text();
    c.dateTo = m_dates[3]->text() + m_dates[4]->text() + m_dates[5]->text();
    c.orJoin = cboAndOr[0]->currentIndex() == 1;
    return c;
}

// Steps in order: first, at least one condition must be set. Dates are checked only when their box
// is ticked. Each date box goes through checkDateBox: a failure resets that box to its initial
// text, focuses it and stops; a success writes the returned text back. Only after that are from
// and to compared.
bool frmKensaku::validate()
{
    IMessageBox& box = m_ctx.msgBox();
    if (!conditions().any()) {
        box.stop(QStringLiteral("検索条件が指定されていません\n検索条件を指定して、再度検索してください"),
                 QStringLiteral("検索条件指定エラー"));
        return false;
    }
    if (!chkSoushinbi->isChecked())
        return true;
    for (int k = 0; k < 6; ++k) {
        QLineEdit* e = m_dates[std::size_t(k)];
        const std::optional<QString> ok = MessageSearch::checkDateBox(DateBox(k), e->text());
        if (!ok) {
            box.stop(QStringLiteral("正しい数値を入力してください"), QStringLiteral("数値入力エラー"));
            e->setText(MessageSearch::initialText(DateBox(k)));
            e->setFocus();
            e->selectAll();
            return false;
        }
        e->setText(*ok);
    }
    // Read again so the comparison sees the text checkDateBox wrote back, not what was typed.
    const MessageSearch::Conditions c = conditions();
    if (c.dateFrom > c.dateTo) {
        box.stop(QStringLiteral("送信日のFROMよりTOの方が小さい値になっています"), QStringLiteral("日付入力エラー"));
        // Focus goes to the first "to" box.
        m_dates[3]->setFocus();
        return false;
    }
    return true;
}

// Returns false only when validation stops the search.
bool frmKensaku::cmdSerch_Click()
{
    if (!validate())
        return false;
    lblKekka->setText(QStringLiteral("検索中です・・・"));
    // The search below runs without returning to the event loop, so the label is painted now or
    // the "searching" text would never appear.
    lblKekka->repaint();
    const QList<qint32> found = MessageSearch::search(m_viewer.log().table(), m_viewer.log().order(), conditions());
    m_viewer.showSearchResult(found);
    lblKekka->setText(QString::number(found.size()) + QStringLiteral("件のメッセージが見つかりました"));
    return true;
}

// Enter is consumed, so the dialog never acts on it as an accept, and the window stays open with
// the count shown. On focus, selectAll is deferred to the next event-loop turn so it runs after
// the edit has finished handling the focus and any click that caused it.
bool frmKensaku::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cmdSerch_Click();
            return true; // consumed: the window stays
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Entering a box selects its text, so typing replaces it.
        if (auto* e = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, e, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}
