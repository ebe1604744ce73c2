/*
 * Edits the board list: each row is {number, group name, board file path}, with the number in
 * field 0 as the key. The path is not typed but set through the place row's label. m_opened holds
 * the rows as last read successfully or saved, and confirmWrite compares it with each row's origin
 * through ListEditorRules::boardNumberChanges, asking before any group's number moves. After a
 * successful write, writeFile renumbers the rows by line, reloads them into m_core with the
 * selection kept, and makes them the new m_opened. newList clears m_opened, so a new list has no
 * numbers to compare against.
 */
#include "editors/frmKLEdit.h"

#include "core/BoardState.h"
#include "platform/MessageBox.h"
#include "core/AppContext.h"
#include "core/Settings.h"
#include "core/SharedRoutines.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

ListEditorSetup setup()
{
    ListEditorSetup s;
    s.objectName = "frmKLEdit";
    s.caption = QStringLiteral("掲示板リストエディタ");
    s.captionNamesNewFile = true;
    s.defaultName = QStringLiteral("ban.txt");
    s.requiredName = QStringLiteral("ban.txt");
    s.menuNew = QStringLiteral("新規掲示板リスト作成");
    s.menuOpen = QStringLiteral("掲示板リストを開く");
    s.menuUSave = QStringLiteral("掲示板リストの上書き保存");
    s.menuNSave = QStringLiteral("掲示板リストに名前を付けて保存");
    s.openTitle = QStringLiteral("掲示板リストを開く");
    s.saveTitle = QStringLiteral("掲示板リストを保存");
    s.filter = QStringLiteral("掲示板リスト（ban.txt）|ban.txt");
    s.readError = QStringLiteral("掲示板リストに異常があります");
    s.readErrorTitle = QStringLiteral("掲示板リストアクセスエラー");
    s.helpContext = 46;
    s.tableRows = EditedListFiles::BoardListLines;
    // The table is sized by BoardListLines, while additions are limited by BoardListMade, a
    // separate constant.
    s.addLimit = EditedListFiles::BoardListMade;
    s.keyField = 0; // the board number read: what users' settings point at
    // The same setting names the list in use; openFolder reads it as well.
    s.inUseSetting = SettingNo::BoardList;
    s.inUseWhat = QStringLiteral("掲示板リスト");
    return s;
}

} // namespace

frmKLEdit::frmKLEdit(AppContext& ctx, MainHost& main)
    : ListEditorWindow(ctx, main, setup())
{
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("掲示板グループ名"), this), 0, 0);
    grid->addWidget(txtName, 0, 1, 1, 2);
    // The path shows in this label, filled through addPlaceRow rather than typed; rowFromInputs
    // and showRow read and set its text.
    lblKeijiban = addPlaceRow(grid, 1, QStringLiteral("掲示板ファイルのパス"), QStringLiteral("ban.txt"));
    grid->setColumnStretch(1, 1);
    inputs()->addLayout(grid);
    finish();
    txtName->setFocus();
}

QString frmKLEdit::lineText(const QStringList& row) const
{
    // Shows the name and the path, e.g. {"3", "Sales", "C:/b/s.iki"} gives "Sales(C:/b/s.iki)".
    return row.value(1) + u'(' + row.value(2) + u')';
}

QWidget* frmKLEdit::firstInput() const
{
    return txtName;
}

void frmKLEdit::showRow(const QStringList& row)
{
    txtName->setText(row.value(1));
    lblKeijiban->setText(row.value(2));
}

std::optional<QStringList> frmKLEdit::rowFromInputs(const QStringList* selected)
{
    const QString name = txtName->text().trimmed();
    if (name.isEmpty()) {
        m_ctx.msgBox().stop(QStringLiteral("掲示板グループ名を入力してください"), QStringLiteral("掲示板グループ名入力エラー"));
        txtName->setFocus();
        return std::nullopt;
    }
    // The label takes no typing, so unlike the name check the focus is left where it is.
    if (lblKeijiban->text().isEmpty()) {
        m_ctx.msgBox().stop(QStringLiteral("掲示板ファイルのパスを指定してください"), QStringLiteral("掲示板パス名指定エラー"));
        return std::nullopt;
    }
    // A changed line keeps its number until the save renumbers the list.
    const QString number = selected ? selected->value(0) : QString::number(m_core.count() + 1);
    // A new row is numbered count + 1, e.g. 4 rows give "5"; after deletions this number can equal
    // an existing one until the save renumbers.
    return QStringList {number, name, lblKeijiban->text()};
}

EditedListRead frmKLEdit::readFile(const QString& path)
{
    EditedListRead r = EditedListFiles::readBoardList(path);
    // A failed read leaves m_opened as it was.
    if (r.status == EditedListRead::Ok)
        m_opened = r.rows;
    return r;
}

bool frmKLEdit::confirmWrite(const QString&)
{
    QStringList origins;
    for (int i = 0; i < m_core.count(); ++i)
        origins << m_core.originOf(i);
    // Each entry of moved is one line of the message; no moved group means the save goes ahead
    // without asking.
    const QStringList moved = ListEditorRules::boardNumberChanges(m_opened, origins);
    if (moved.isEmpty())
        return true;
    // Users choose their boards by number: these groups would appear to
    // them in place of others.
    return m_ctx.msgBox().show({QStringLiteral("次のグループの掲示板番号が変わります。各ユーザーの掲示板の選択が別のグループを指すことになります。\n%1\n保存してもよろしいですか？")
                                    .arg(moved.join(u'\n')),
                                QStringLiteral("掲示板番号の確認"), MsgIcon::Exclamation, MsgButtons::YesNo, 1, true})
           == MsgResult::Yes;
}

bool frmKLEdit::writeFile(const QString& path)
{
    bool failedOpening = false;
    // A non-zero error picks Open or Write by failedOpening; the rows and m_opened are then left
    // unchanged.
    if (const int err = EditedListFiles::writeBoardList(path, m_core.rows(), &failedOpening)) {
        reportFileError(m_ctx.msgBox(), QStringLiteral("(Banfile_Write)"), path,
                        failedOpening ? FileErrorKind::Open : FileErrorKind::Write, err);
        return false;
    }
    // The file is numbered by line now; so are the rows and what they mean.
    QList<QStringList> rows = m_core.rows();
    // Rows numbered 1, 3, 5 after deletions become 1, 2, 3, matching their lines in the written
    // file.
    for (int i = 0; i < rows.size(); ++i)
        rows[i][0] = QString::number(i + 1);
    // The selection is read before load and restored afterwards, so reloading the renumbered rows
    // does not lose it.
    const int sel = m_core.selected();
    m_core.load(rows, 0);
    m_core.select(sel);
    // The next confirmWrite compares against the numbers just written.
    m_opened = rows;
    return true;
}

QString frmKLEdit::openFolder() const
{
    // The folder of the board list named in the settings; without one, the base window's folder.
    const QString inUse = m_ctx.settings().text(SettingNo::BoardList);
    if (inUse.isEmpty())
        return ListEditorWindow::openFolder();
    return QFileInfo(inUse).absolutePath();
}
