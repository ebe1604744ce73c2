/*
 * Edits the people of one board file: each row holds the fields of a BoardRow, only the name in
 * field 0 is typed, and a button appends separator rows. rowFromInputs checks a typed name against
 * the separator text and the names already listed, then either renames the selected row or builds
 * a new person. Separator rows are refused for changing. confirmWrite returns false only when the
 * list is longer than BoardState::MaxRows and the user does not answer Yes. writeFile pairs each
 * row with its origin and hands both lists to saveEditedBoard.
 */
#include "editors/frmKFEdit.h"

#include "board/BoardAccess.h"
#include "core/BoardRow.h"
#include "core/BoardState.h"
#include "editors/BoardEditSave.h"
#include "platform/MessageBox.h"
#include "core/AppContext.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Used as the button caption, as the name every separator row gets, and as a name the user may not
// type for a person.
const QString kSeparator = QStringLiteral("区切り線");

// keyField 0 makes the name the key of each row; tableRows and addLimit both come from BoardRows.
ListEditorSetup setup()
{
    ListEditorSetup s;
    s.objectName = "frmKFEdit";
    s.caption = QStringLiteral("掲示板ファイルエディタ");
    s.captionNamesNewFile = true;
    s.defaultName = QStringLiteral("NewFile.iki");
    s.menuNew = QStringLiteral("新規掲示板ファイル作成");
    s.menuOpen = QStringLiteral("掲示板ファイルを開く");
    s.menuUSave = QStringLiteral("掲示板ファイルの上書き保存");
    s.menuNSave = QStringLiteral("掲示板ファイルに名前を付けて保存");
    s.openTitle = QStringLiteral("掲示板ファイルを開く");
    s.saveTitle = QStringLiteral("掲示板ファイルを保存");
    s.filter = QStringLiteral("掲示板ファイル（*.iki）|*.iki");
    s.newPromptFilter = QStringLiteral("行き先ファイル（*.iki）|*.iki");
    s.readError = QStringLiteral("掲示板ファイルに異常があります");
    s.readErrorTitle = QStringLiteral("掲示板アクセスエラー");
    s.helpContext = 45;
    s.tableRows = EditedListFiles::BoardRows;
    s.addLimit = EditedListFiles::BoardRows;
    s.keyField = 0;
    return s;
}

} // namespace

frmKFEdit::frmKFEdit(AppContext& ctx, MainHost& main)
    : ListEditorWindow(ctx, main, setup())
{
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("名前"), txtName);
    inputs()->addLayout(form);
    cmdLine = addButton("cmdLine", kSeparator);
    connect(cmdLine, &QPushButton::clicked, this, &frmKFEdit::cmdLine_Click);
    finish();
    txtName->setFocus();
}

QString frmKFEdit::lineText(const QStringList& row) const
{
    return row.value(0);
}

bool frmKFEdit::rowChangeable(const QStringList& row) const
{
    // Decided by BoardRow's own separator test on the whole row, not by comparing the name with
    // kSeparator.
    return !BoardRow::fromFields(row).isSeparator();
}

QWidget* frmKFEdit::firstInput() const
{
    return txtName;
}

void frmKFEdit::showRow(const QStringList& row)
{
    txtName->setText(row.value(0));
}

std::optional<QStringList> frmKFEdit::rowFromInputs(const QStringList* selected)
{
    const QString name = txtName->text().trimmed();
    QString refusal;
    // The duplicate test searches every row, including the selected one being renamed.
    if (!ListEditorRules::isUsableName(name, kSeparator))
        refusal = QStringLiteral("この名前は使用できません");
    else if (m_core.indexOf(name) >= 0)
        refusal = QStringLiteral("同じ名前の人がリスト内にいます");
    if (!refusal.isEmpty()) {
        m_ctx.msgBox().stop(refusal, QStringLiteral("名前入力エラー"));
        txtName->setFocus();
        return std::nullopt;
    }
    // A rename copies the selected row and replaces field 0 only.
    if (selected) {
        QStringList row = *selected;
        row[0] = name; // a rename keeps the person's other fields
        return row;
    }
    // A new person starts with login "0" and setTime "99:99 99/99"; the other fields are left as
    // BoardRow's defaults.
    BoardRow person;
    person.name = name;
    person.login = QStringLiteral("0");
    person.setTime = QStringLiteral("99:99 99/99");
    return person.fields();
}

void frmKFEdit::cmdLine_Click()
{
    // Separators skip the name checks, so any number of them may be appended; each gets login "9"
    // and goes to the end of the list.
    BoardRow separator;
    separator.name = kSeparator;
    separator.login = QStringLiteral("9");
    appendRow(separator.fields());
}

EditedListRead frmKFEdit::readFile(const QString& path)
{
    return EditedListFiles::readBoard(path);
}

bool frmKFEdit::confirmWrite(const QString&)
{
    const int rows = m_core.count();
    // With MaxRows 50 and 53 rows, the prompt reads: shown up to row 50, the 3 rows from row 51 on
    // appear on no board.
    if (rows <= BoardState::MaxRows)
        return true;
    // Every board shows 50 rows; the rest would be on no board at all.
    return m_ctx.msgBox().show({QStringLiteral("掲示板に表示されるのは%1行目までです。%2行目以降の%3行はどの掲示板にも表示されません。\n保存してもよろしいですか？")
                                    .arg(BoardState::MaxRows)
                                    .arg(BoardState::MaxRows + 1)
                                    .arg(rows - BoardState::MaxRows),
                                QStringLiteral("行数の確認"), MsgIcon::Exclamation, MsgButtons::YesNo, 1, true})
           == MsgResult::Yes;
}

bool frmKFEdit::writeFile(const QString& path)
{
    QList<BoardRow> rows;
    QStringList origins;
    // rows and origins are built index by index, so origins[i] belongs to rows[i].
    for (int i = 0; i < m_core.count(); ++i) {
        rows << BoardRow::fromFields(m_core.rows()[i]);
        origins << m_core.originOf(i);
    }
    // Under the board's claim, with the whereabouts the file holds now.
    return saveEditedBoard(m_ctx, path, rows, origins) == CycleResult::Written;
}

QString frmKFEdit::openFolder() const
{
    // The folder of the first board entry's file; when that path is empty, the base window's
    // folder is used instead.
    const QString first = m_ctx.board().entries[0].path;
    if (first.isEmpty())
        return ListEditorWindow::openFolder();
    return QFileInfo(first).absolutePath();
}
