/*
 * A dialog that edits four user settings: the login name, the message-opening password, the
 * extension number and the mail address. The constructor fills its boxes from the running
 * settings. The password box is read-only; only setPassword changes it, and it also keeps
 * m_password, which is the value that gets stored. cmdSettei_Click puts the new values into the
 * settings first and then asks Ikifile_Login to accept them. If the login is accepted, the values
 * are written back to the ini file; if it is refused, the settings are put back as they were.
 */
#include "dialogs/frmUser.h"

#include "board/BoardAccess.h"
#include "core/MainHost.h"
#include "core/ButtonRow.h"
#include "dialogs/frmPass.h"
#include "platform/MessageBox.h"
#include "core/AppContext.h"
#include "core/SharedRoutines.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmUser::frmUser(AppContext& ctx, MainHost& main)
    : QDialog(main.hostWidget()), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("frmUser"));
    setWindowTitle(QStringLiteral("ユーザ情報登録"));
    auto* form = new QFormLayout;
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    txtName = edit("txtName");
    txtPass = edit("txtPass");
    txtPass->setEchoMode(QLineEdit::Password);
    txtPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // one "*" per character
    txtPass->setMaxLength(8);
    txtPass->setReadOnly(true); // filled through "入力"
    txtNaisen = edit("txtNaisen");
    txtMail = edit("txtMail");
    auto* cmdPass = new QPushButton(QStringLiteral("入力"), this);
    cmdPass->setObjectName(QStringLiteral("cmdPass"));
    auto* passRow = new QHBoxLayout;
    passRow->addWidget(txtPass, 1);
    passRow->addWidget(cmdPass);
    form->addRow(QStringLiteral("ログインするユーザ名"), txtName);
    form->addRow(QStringLiteral("メッセージ開封パスワード"), passRow);
    form->addRow(QStringLiteral("内線番号"), txtNaisen);
    form->addRow(QStringLiteral("メールアドレス"), txtMail);

    const ButtonRow buttons = makeButtonRow(this, {{"cmdSettei", QStringLiteral("設定")},
                                                   {"cmdCancel", QStringLiteral("キャンセル")},
                                                   {"cmdHelp", QStringLiteral("ヘルプ")}});
    // The indexes follow the order of the list passed to makeButtonRow: 0 is 設定, 1 is キャンセル and 2
    // is ヘルプ.
    QPushButton *cmdSettei = buttons[0], *cmdCancel = buttons[1], *cmdHelp = buttons[2];
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons.layout);

    const Settings& s = ctx.settings();
    txtName->setText(s.text(26));
    // This goes through setPassword rather than setText so that m_password starts equal to the
    // stored value; pressing 設定 without using 入力 then stores the same password again.
    setPassword(s.text(25));
    txtNaisen->setText(s.text(27));
    txtMail->setText(s.text(28));

    connect(cmdSettei, &QPushButton::clicked, this, &frmUser::cmdSettei_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdPass, &QPushButton::clicked, this, &frmUser::cmdPass_Click);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { m_main.showHelp(25); });
}

// m_password is what cmdSettei_Click saves. The box only shows it masked and cannot be typed into.
void frmUser::setPassword(const QString& password)
{
    m_password = password;
    txtPass->setText(password);
}

void frmUser::cmdPass_Click()
{
    // frmPass is modal and lives on the stack, so it is gone when exec returns.
    frmPass dialog(m_ctx, *this);
    dialog.exec();
}

void frmUser::cmdSettei_Click()
{
    Settings& s = m_ctx.settings();
    // Setting 25 comes last so that all four numbers line up with before[]. The snapshot is taken
    // before any setText so that a refused login can put every value back.
    const int keys[] = {26, 27, 28, 25};
    QString before[4];
    for (int k = 0; k < 4; ++k)
        before[k] = s.text(keys[k]);

    // The name is trimmed before the empty test, so a name made only of blanks counts as empty and
    // skips the login check.
    const QString name = trimBlanks(txtName->text());
    s.setText(26, name);
    s.setText(27, trimBlanks(txtNaisen->text()));
    s.setText(28, trimBlanks(txtMail->text()));
    s.setText(25, m_password);

    // The new values are already in the settings when Ikifile_Login runs, and it is given only the
    // context. Only a result of 1 counts as success, while an empty name is accepted without the
    // check. The ini file is written only on this branch.
    if (name.isEmpty() || Ikifile_Login(m_ctx) == 1) {
        IniFile& ini = m_ctx.iniFile();
        for (int number : keys)
            ini.writeBack(number);
        m_main.cboGroup_Click();
        accept();
        return;
    }
    // Refused: nothing is stored, and the running copy keeps the identity it had
    // (an emptied name would leave the user's rows logged in at exit).
    for (int k = 0; k < 4; ++k)
        s.setText(keys[k], before[k]);
    // Only the name box is cleared, and focus returns to it; the other boxes keep what was typed.
    txtName->clear();
    m_ctx.msgBox().stop(QStringLiteral("ログインに失敗しました。ユーザ名・掲示板のログインチェックが正しく入力されているか確認してください"),
                        QStringLiteral("ログインエラー"));
    txtName->setFocus();
}
