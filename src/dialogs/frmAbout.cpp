/*
 * Shows the version dialog: the program name in a larger bold font, the version, a short
 * description, the Qt versions at run time and build time, and the licence text. These sit above
 * an OK button and a button that opens Qt's own about box.
 */
#include "dialogs/frmAbout.h"

#include "core/MainHost.h"
#include "core/ButtonRow.h"
#include "core/Version.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString frmAbout::licenceText()
{
    return QStringLiteral("このプログラムは MIT ライセンスのもとで配布されています。\n"
                          "Qt は GNU LGPL バージョン3 のもとで利用しています。");
}

frmAbout::frmAbout(AppContext&, MainHost& main)
    : QDialog(main.hostWidget())
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    // Each label is given the dialog as parent, so the dialog owns it and deletes it with itself.
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    QLabel* name = label("lblName", QStringLiteral("Porlune"));
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    name->setFont(big);
    QLabel* licence = label("lblLicence", licenceText());
    licence->setWordWrap(true);

    const ButtonRow buttons = makeButtonRow(this, {{"cmdOK", QStringLiteral("OK")},
                                                   {"cmdAboutQt", QStringLiteral("Qt について")}});
    connect(buttons[0], &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons[1], &QPushButton::clicked, this, [] { QApplication::aboutQt(); });

    auto* v = new QVBoxLayout(this);
    v->addWidget(name);
    v->addWidget(label("lblVersion", QStringLiteral("バージョン ") + versionText()));
    v->addWidget(label("lblComment", QStringLiteral("行き先掲示板・メッセンジャー")));
    // qVersion() is the Qt library loaded at run time, and QT_VERSION_STR is the one built
    // against; the two can differ.
    v->addWidget(label("lblQt", QStringLiteral("Qt %1（ビルド時 %2）").arg(QString::fromLatin1(qVersion()),
                                                                       QStringLiteral(QT_VERSION_STR))));
    v->addSpacing(8);
    v->addWidget(licence);
    v->addLayout(buttons.layout);
    // The dialog is fixed at its natural size but never narrower than 360 pixels, so the wrapped
    // licence text has room.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}
