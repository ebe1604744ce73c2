// Messaging windows on a real X display with a window manager, driven by the
// X pointer and keys (xdotool): the send-time window checks a box as the user
// leaves it with Tab, and entering a box by a click selects its text.
#include "messaging/frmTimeSet.h"
#include "support/Controls.h"
#include "support/TestContext.h"
#include "support/TestMain.h"
#include "support/XTool.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

class TestMessagingX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeSetLeaving()
    {
        TestUser u;
        u.loadSettings();
        frmTimeSet w(u.ctx(), nullptr, QStringLiteral("2006/06/14"), QStringLiteral("9:05:07"));
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QStringList names {"cboNen", "cboGetsu", "cboNiti", "cboJi", "cboFun", "cboByo"};
        const auto focused = [](QComboBox* box) {
            const QWidget* f = QApplication::focusWidget();
            return f == box || f == box->lineEdit();
        };

        struct Case {
            int field;
            const char* typed;
            const char* shown; // empty: refused
        };
        const Case cases[] = {
            {1, "13", ""}, {1, "7", "07"},  {2, "0", ""},  {2, "3", "03"},
            {3, "24", ""}, {3, "5", "05"},  {4, "ab", ""}, {4, "9", "09"},
        };
        for (const Case& c : cases) {
            const QString row = QStringLiteral("%1 \"%2\"").arg(names[c.field], QLatin1String(c.typed));
            auto* box = control<QComboBox>(&w, names[c.field]);
            QLineEdit* edit = box->lineEdit();
            u.box().clear();
            // Entering by a click selects the whole text, so typing replaces it
            // (a refused box has it selected already).
            if (!focused(box)) {
                const QPoint at = edit->mapToGlobal(edit->rect().center());
                QVERIFY(xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
                QTRY_VERIFY2(focused(box), qPrintable(row));
            }
            QTRY_COMPARE(edit->selectedText(), edit->text());
            QVERIFY(!edit->text().isEmpty());
            QVERIFY(xdotool({"type", QLatin1String(c.typed)}));
            QTRY_COMPARE(edit->text(), QLatin1String(c.typed));
            QVERIFY(xdotool({"key", "Tab"}));
            if (*c.shown == 0) {
                QTRY_COMPARE(u.box().texts(), QStringList {QStringLiteral("正しい数値を入力してください")});
                QCOMPARE(u.box().titles(), QStringList {QStringLiteral("入力エラー")});
                QTRY_VERIFY2(focused(box), qPrintable(row)); // the focus went back
                QCOMPARE(edit->text(), QLatin1String(c.typed));
            } else {
                auto* next = control<QComboBox>(&w, names[c.field + 1]);
                QTRY_VERIFY2(focused(next), qPrintable(row));
                QCOMPARE(box->currentText(), QLatin1String(c.shown));
                QVERIFY2(u.box().shown().isEmpty(), qPrintable(u.box().texts().join(u'|')));
                // Entering by Tab selects the next box's text too.
                QTRY_COMPARE(next->lineEdit()->selectedText(), next->lineEdit()->text());
            }
        }
        // "キャンセル" leaves a refused box without a second box.
        auto* minute = control<QComboBox>(&w, "cboFun");
        minute->setFocus();
        QTRY_VERIFY(focused(minute));
        minute->setEditText(QStringLiteral("77"));
        u.box().clear();
        auto* cancel = control<QWidget>(&w, "cmdCancel");
        const QPoint at = cancel->mapToGlobal(cancel->rect().center());
        QVERIFY(xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(u.box().shown().isEmpty());
    }
};

PORLUNE_TEST_MAIN(TestMessagingX11)

#include "tst_messaging_x11.moc"
