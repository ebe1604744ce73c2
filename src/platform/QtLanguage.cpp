#include "platform/QtLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace QtLanguage {

bool installJapanese()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (app->findChild<QTranslator*>(QStringLiteral("porlune-qt-ja")))
        return true;
    // "qt_ja" names the catalogues of every Qt module installed (qtbase_ja
    // holds the dialogs' texts) and loads them with it.
    auto* translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("porlune-qt-ja"));
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qt"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace QtLanguage
