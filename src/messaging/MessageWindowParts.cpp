#include "messaging/MessageWindowParts.h"

#include <algorithm>

#include "messaging/TemplateList.h"
#include "core/AppContext.h"
#include "core/SharedRoutines.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace MessageWindowParts {

QPushButton* button(QWidget* parent, const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QCheckBox* check(QWidget* parent, const QString& caption, const char* name)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

void loadTemplates(AppContext& ctx, QComboBox* cboTeikei, const QString& procedure)
{
    const QString path = ctx.programPath(TemplateList::fileName());
    QStringList templates;
    if (const int err = TemplateList::load(path, &templates)) {
        // The window still opens, only without templates.
        reportFileError(ctx.msgBox(), procedure, path, FileErrorKind::Open, err);
        return;
    }
    cboTeikei->addItems(templates);
    cboTeikei->setCurrentIndex(-1);
}

void insertTemplate(QComboBox* cboTeikei, QPlainTextEdit* txtMemo)
{
    if (cboTeikei->currentIndex() < 0)
        return;
    const QString text = cboTeikei->currentText();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    txtMemo->paste();
    txtMemo->setFocus();
}

void colourReceiptBox(QCheckBox* chkReceive)
{
    QPalette p = chkReceive->palette();
    const QColor colour = chkReceive->isChecked()
        ? QColor(255, 0, 0)
        : QApplication::palette(chkReceive).color(QPalette::ButtonText);
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::Text, colour);
    chkReceive->setPalette(p);
}

bool cutForWindow(QStringList& lines)
{
    QStringList out;
    qsizetype total = 0;
    const auto done = [&](bool cut) {
        lines = out;
        return cut;
    };
    for (const QString& line : std::as_const(lines)) {
        qsizetype at = 0;
        do {
            if (total >= MaxShownChars || out.size() >= MaxShownLines)
                return done(true);
            qsizetype n = std::min({MaxShownLineChars, MaxShownChars - total, line.size() - at});
            // A pair of surrogates is never split.
            if (n > 0 && at + n < line.size() && line[at + n - 1].isHighSurrogate())
                --n;
            if (n <= 0 && at < line.size())
                return done(true);
            out.append(line.mid(at, n));
            total += n;
            at += n;
        } while (at < line.size());
    }
    return done(false);
}

} // namespace MessageWindowParts
