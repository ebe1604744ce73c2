// The platform's own dialogs speak Japanese on a real display, whatever the
// locale (the test runs under C.UTF-8): Qt's Japanese catalogues are loaded
// and the file, colour, font and page set-up dialogs and the standard buttons
// show Japanese texts. Leaves build/filedialog-ja-xvfb.png and
// build/colordialog-ja-xvfb.png (the pictures in docs/).
#include "platform/ColorFontDialogs.h"
#include "platform/FileDialog.h"
#include "platform/QtLanguage.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

bool japanese(const QString& text)
{
    for (const QChar c : text)
        if ((c.unicode() >= 0x3040 && c.unicode() <= 0x30ff)
            || (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff))
            return true;
    return false;
}

// The texts of a dialog's labels and buttons that carry words (not the
// colour dialog's sample figures).
QStringList wordsOf(const QWidget* dialog)
{
    QStringList out;
    for (const QLabel* l : dialog->findChildren<QLabel*>())
        if (l->isVisible()
            && l->text().contains(
                QRegularExpression(QStringLiteral("[A-Za-z\\x{3040}-\\x{9fff}]{2}"))))
            out.append(l->text());
    for (const QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty())
            out.append(b->text());
    return out;
}

// Every word-bearing text is Japanese, but for the few that read the same in
// Japanese; at least `least` of them.
QString englishAmong(const QStringList& texts, int least)
{
    if (texts.size() < least)
        return QStringLiteral("too few texts: ") + texts.join(u'|');
    static const QStringList same { QStringLiteral("OK"), QStringLiteral("HTML:") };
    for (const QString& t : texts)
        if (!japanese(t) && !same.contains(QString(t).remove(u'&')))
            return t;
    return QString();
}

// Once the next modal dialog of type D is up and shown: `look` at it, then
// cancel it.
template<typename D> void whenShown(const std::function<void(D*)>& look)
{
    QTimer::singleShot(0, [look] {
        D* d = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((d = qobject_cast<D*>(QApplication::activeModalWidget())), 10000);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QTest::qWait(300); // the file dialog fills its view after it is shown
        look(d);
        d->reject();
    });
}

void shoot(const QWidget* dialog, const char* name)
{
    const QRect frame = dialog->frameGeometry();
    const QPixmap shot
        = dialog->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    QVERIFY(shot.save(QStringLiteral(PORLUNE_SHOT_DIR "/") + QString::fromLatin1(name)));
}

} // namespace

class TestLanguageX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(QtLanguage::installJapanese(),
            "Qt's Japanese catalogues are missing (qt6-translations-l10n)");
        QVERIFY(QtLanguage::installJapanese()); // a second call changes nothing
    }

    void standardButtons()
    {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes
            | QDialogButtonBox::No | QDialogButtonBox::Save);
        QStringList texts;
        for (QAbstractButton* b : box.buttons())
            texts.append(b->text());
        const QString english = englishAmong(texts, 5);
        QVERIFY2(english.isEmpty(), qPrintable(english));
    }

    // The save dialog ("PDFファイルに出力" and the editors' use the same).
    void fileDialog()
    {
        QTemporaryDir dir;
        QString english = QStringLiteral("not shown");
        whenShown<QFileDialog>([&](QFileDialog* d) {
            QStringList texts;
            for (const char* name : { "lookInLabel", "fileNameLabel", "fileTypeLabel" })
                texts.append(d->findChild<QLabel*>(QString::fromLatin1(name))->text());
            for (QAbstractButton* b : d->findChild<QDialogButtonBox*>()->buttons())
                texts.append(b->text());
            english = englishAmong(texts, 5);
            shoot(d, "filedialog-ja-xvfb.png");
        });
        QtFileDialog service;
        service.saveFileName(nullptr, QStringLiteral("PDFファイルに出力"), dir.path(),
            QStringLiteral("PDF (*.pdf)"));
        QVERIFY2(english.isEmpty(), qPrintable(english));
    }

    void colorAndFontDialogs()
    {
        QtColorFontDialogs service;
        QString english = QStringLiteral("not shown");
        whenShown<QColorDialog>([&](QColorDialog* d) {
            english = englishAmong(wordsOf(d), 8);
            shoot(d, "colordialog-ja-xvfb.png");
        });
        service.color(nullptr, QStringLiteral("色の指定"), QColor(0, 128, 0));
        QVERIFY2(english.isEmpty(), qPrintable(english));

        english = QStringLiteral("not shown");
        whenShown<QFontDialog>([&](QFontDialog* d) { english = englishAmong(wordsOf(d), 5); });
        service.font(nullptr, QStringLiteral("表示フォントの設定"), QApplication::font());
        QVERIFY2(english.isEmpty(), qPrintable(english));
    }

    void pageSetupDialog()
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        QPageSetupDialog d(&printer);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY2(japanese(d.windowTitle()), qPrintable(d.windowTitle()));
        const QString english = englishAmong(wordsOf(&d), 5);
        QVERIFY2(english.isEmpty(), qPrintable(english));
    }
};

PORLUNE_TEST_MAIN(TestLanguageX11)

#include "tst_language_x11.moc"
