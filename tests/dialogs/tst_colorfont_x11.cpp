// The real colour and font choosers on a real X display: the title asked for
// is shown, the chooser starts at the value given, OK gives the value picked
// and cancel gives the starting value back as "cancelled".
#include "platform/ColorFontDialogs.h"
#include "platform/Fonts.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QTest>
#include <QTimer>

class TestColorFontX11 : public QObject
{
    Q_OBJECT

    // Once the chooser of type D is up: records its title and starting value,
    // then either picks `pick` and accepts, or cancels.
    template <typename D, typename V>
    void answer(QString* title, V* start, const V& pick, bool accept)
    {
        QTimer::singleShot(0, this, [=] {
            D* dialog = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<D*>(QApplication::activeModalWidget())), 10000);
            QVERIFY(dialog->isVisible());
            *title = dialog->windowTitle();
            if constexpr (std::is_same_v<D, QColorDialog>) {
                *start = dialog->currentColor();
                dialog->setCurrentColor(pick);
            } else {
                *start = dialog->currentFont();
                dialog->setCurrentFont(pick);
            }
            accept ? dialog->accept() : dialog->reject();
        });
    }

private Q_SLOTS:
    void choosers_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("cancel") << false;
    }

    void choosers()
    {
        QFETCH(bool, accept);
        QVERIFY(qgetenv("QT_QPA_PLATFORM") == "xcb");
        QtColorFontDialogs service;

        const QColor initialColor(0, 128, 0), pickColor(0, 0, 255);
        QString title;
        QColor startColor;
        answer<QColorDialog>(&title, &startColor, pickColor, accept);
        const Choice<QColor> c = service.color(nullptr, QStringLiteral("色の指定"), initialColor);
        QCOMPARE(title, QStringLiteral("色の指定"));
        QCOMPARE(startColor, initialColor);
        QCOMPARE(c.outcome, accept ? ChoiceOutcome::Chosen : ChoiceOutcome::Cancelled);
        QCOMPARE(c.value, accept ? pickColor : initialColor);

        QFont initialFont(QApplication::font());
        initialFont.setPointSize(10);
        QFont pickFont(initialFont);
        pickFont.setPointSize(14);
        QFont startFont;
        answer<QFontDialog>(&title, &startFont, pickFont, accept);
        const Choice<QFont> f = service.font(nullptr, QStringLiteral("表示フォントの設定"), initialFont);
        QCOMPARE(title, QStringLiteral("表示フォントの設定"));
        QCOMPARE(startFont.pointSize(), 10);
        QCOMPARE(f.outcome, accept ? ChoiceOutcome::Chosen : ChoiceOutcome::Cancelled);
        QCOMPARE(f.value.pointSize(), accept ? 14 : 10);
    }

    // A stored Windows face this machine lacks: the real chooser starts at the
    // face drawn for it and its size; OK without a change gives the stored
    // name and size back, another size keeps the name, another face is taken.
    void storedFontStartsAtTheFaceUsed_data()
    {
        QTest::addColumn<QString>("pickFace"); // empty: the starting one
        QTest::addColumn<int>("pickSize");     // 0: the starting one
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("points");
        QTest::newRow("OK without a change") << "" << 0 << "ＭＳ ゴシック" << 10.0;
        QTest::newRow("another size") << "" << 14 << "ＭＳ ゴシック" << 14.0;
        QTest::newRow("another face") << "DejaVu Sans" << 0 << "DejaVu Sans" << 10.0;
    }
    void storedFontStartsAtTheFaceUsed()
    {
        QFETCH(QString, pickFace);
        QFETCH(int, pickSize);
        QFETCH(QString, name);
        QFETCH(double, points);
        Fonts::installSubstitutes();
        const QString face = Fonts::faceUsed(QStringLiteral("ＭＳ ゴシック"));
        QVERIFY2(QFontDatabase::hasFamily(face), qPrintable(face));
        QVERIFY(!QFontDatabase::hasFamily(QStringLiteral("ＭＳ ゴシック")));
        QFont start;
        QTimer::singleShot(0, this, [&] {
            QFontDialog* dialog = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())), 10000);
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            start = dialog->currentFont();
            QFont pick = start;
            if (!pickFace.isEmpty())
                pick.setFamily(pickFace);
            if (pickSize > 0)
                pick.setPointSize(pickSize);
            if (pick != start)
                dialog->setCurrentFont(pick);
            dialog->accept();
        });
        QtColorFontDialogs service;
        const Choice<StoredFont> f =
            chooseStoredFont(service, nullptr, QStringLiteral("表示フォントの設定"), {QStringLiteral("ＭＳ ゴシック"), 10});
        QCOMPARE(start.family(), face);
        QCOMPARE(start.pointSize(), 10);
        QCOMPARE(f.outcome, ChoiceOutcome::Chosen);
        QCOMPARE(f.value.name, name);
        QCOMPARE(f.value.points, points);
    }
};

PORLUNE_TEST_MAIN(TestColorFontX11)

#include "tst_colorfont_x11.moc"
