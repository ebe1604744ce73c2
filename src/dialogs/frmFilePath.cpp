/*
 * Dialog for the four shared locations: the message folder (setting 29) and the board, return and
 * destination lists (19, 21, 20). Each button opens a picker and checks the choice. If it passes,
 * the dialog stores it through the settings file and updates the label. A new list path makes the
 * main window reload that list. initialFolder chooses where a file picker opens.
 */
#include "dialogs/frmFilePath.h"

#include "core/MainHost.h"
#include "dialogs/FilePathRows.h"
#include "platform/FileDialog.h"
#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "core/AppContext.h"
#include "core/SharedRoutines.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

frmFilePath::frmFilePath(AppContext& ctx, MainHost& main)
    : QDialog(main.hostWidget()), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("frmFilePath"));
    setWindowTitle(QStringLiteral("共有ファイルの場所の設定"));
    auto* grid = new QGridLayout(this);
    const auto mail = FilePathRows::add(grid, 0, QStringLiteral("メッセージの置き場所"), "cmdMail", "lblMail");
    const auto ban = FilePathRows::add(grid, 1, QStringLiteral("掲示板リストの場所"), "cmdKeijiban", "lblKeijiban");
    const auto modori = FilePathRows::add(grid, 2, QStringLiteral("戻りリストの場所"), "cmdModori", "lblModori");
    const auto ikisaki = FilePathRows::add(grid, 3, QStringLiteral("行き先リストの場所"), "cmdIkisaki", "lblIkisaki");
    QPushButton* help = FilePathRows::addCloseAndHelp(this, grid, 4);
    lblMail = mail.path;
    lblKeijiban = ban.path;
    lblModori = modori.path;
    lblIkisaki = ikisaki.path;

    // The labels show the values held in memory when the dialog opens; only an accepted choice
    // changes them.
    const Settings& s = ctx.settings();
    lblMail->setText(s.text(29));
    lblKeijiban->setText(s.text(19));
    lblModori->setText(s.text(21));
    lblIkisaki->setText(s.text(20));

    connect(mail.button, &QPushButton::clicked, this, &frmFilePath::cmdMail_Click);
    connect(ban.button, &QPushButton::clicked, this, &frmFilePath::cmdKeijiban_Click);
    connect(modori.button, &QPushButton::clicked, this, &frmFilePath::cmdModori_Click);
    connect(ikisaki.button, &QPushButton::clicked, this, &frmFilePath::cmdIkisaki_Click);
    connect(help, &QPushButton::clicked, this, [this] { m_main.showHelp(19); });
}

QString frmFilePath::initialFolder(const QString& current) const
{
    // The picker opens beside the current file if it is readable, or else beside the board list.
    // The board list is used even when that file is gone, and the program folder only when its
    // setting is empty.
    if (FileExists(current) == -1)
        return FilePathRows::folderOf(current);
    const QString banList = m_ctx.settings().text(19);
    if (!banList.isEmpty())
        return FilePathRows::folderOf(banList);
    return m_ctx.programFolder();
}

bool frmFilePath::chooseSharedList(int setting, QLabel* label, const QString& fileName, const QString& title,
                                   const QString& filter)
{
    const QString start = Paths::join(initialFolder(m_ctx.settings().text(setting)), fileName);
    const QString chosen = m_ctx.fileDialog().openFileName(this, title, start, toQtFilter(filter));
    if (chosen.isEmpty())
        return false;
    // A name the dialog returns may still not open for reading, for instance because of
    // permissions, so it is checked again. Returning false tells the caller not to reload.
    if (FileExists(chosen) == 0) {
        m_ctx.msgBox().stop(QStringLiteral("指定されたファイルは存在しませんでした"), QStringLiteral("ファイルがありません"));
        return false;
    }
    // A path the settings file cannot hold would point elsewhere at the next start.
    if (!m_ctx.iniFile().checkStorable(trimBlanks(chosen)))
        return false;
    // The label shows the path as chosen, while the setting gets it without blanks at its ends.
    label->setText(chosen);
    m_ctx.iniFile().store(setting, trimBlanks(chosen));
    return true;
}

void frmFilePath::cmdKeijiban_Click()
{
    // The board list is reloaded only when a new path was stored.
    if (chooseSharedList(19, lblKeijiban, QStringLiteral("ban.txt"), QStringLiteral("掲示板リストの指定"),
                         QStringLiteral("掲示板リスト(ban.txt)|ban.txt")))
        m_main.reloadBoards();
}

void frmFilePath::cmdModori_Click()
{
    if (chooseSharedList(21, lblModori, QStringLiteral("return.txt"), QStringLiteral("共通戻りファイルの指定"),
                         QStringLiteral("戻りファイル(return.txt)|return.txt")))
        m_main.reloadReturns();
}

void frmFilePath::cmdIkisaki_Click()
{
    if (chooseSharedList(20, lblIkisaki, QStringLiteral("where.txt"), QStringLiteral("共通行き先ファイルの指定"),
                         QStringLiteral("行き先ファイル(where.txt)|where.txt")))
        m_main.reloadDestinations();
}

void frmFilePath::cmdMail_Click()
{
    // A folder picker stands in for the file dialog the folder was taken from.
    const QString current = m_ctx.settings().text(29);
    // An existing folder is the starting point; anything else, including an empty setting, starts
    // in the program folder.
    const QString start = Fs::isDir(current) ? current : m_ctx.programFolder();
    QString folder = m_ctx.fileDialog().existingDirectory(this, QStringLiteral("メッセージの置き場所の指定"), start);
    if (folder.isEmpty())
        return;
    // Trailing separators are dropped, but a lone root separator stays: "/data/" becomes "/data"
    // and "/" is kept.
    while (folder.size() > 1 && folder.endsWith(Paths::separator))
        folder.chop(1);
    if (!m_ctx.iniFile().checkStorable(folder))
        return;
    // canonicalFilePath resolves links and relative parts, so another spelling of the program
    // folder is caught too. The plain text comparison catches the folder exactly as the setting
    // names it.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical == QFileInfo(m_ctx.programFolder()).canonicalFilePath() || folder == m_ctx.programFolder()) {
        m_ctx.msgBox().stop(QStringLiteral("Porluneのインストール先と同じフォルダは選択出来ません"),
                            QStringLiteral("フォルダ指定エラー"));
        // After the warning the value becomes empty, not the previous one, and that empty value is
        // shown and stored below.
        folder.clear();
    }
    lblMail->setText(folder);
    m_ctx.iniFile().store(29, folder);
}
