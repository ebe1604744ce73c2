#include "platform/HelpViewer.h"

#include "platform/FileOps.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWindow>

namespace HelpViewer {

bool show(QWidget* parent, IMessageBox& box, const QString& helpFile, int context)
{
    int err = 0;
    const QByteArray html = Fs::readBytes(helpFile, &err);
    if (err) {
        box.show({QStringLiteral("ヘルプファイルが見つかりません\n") + helpFile, QStringLiteral("ヘルプ"),
                  MsgIcon::Exclamation, MsgButtons::Ok});
        return false;
    }
    static QPointer<QDialog> window;
    if (!window) {
        window = new QDialog(parent);
        window->setObjectName(QStringLiteral("frmHelp"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Porlune ヘルプ"));
        window->resize(560, 480);
        auto* layout = new QVBoxLayout(window);
        auto* text = new QTextBrowser(window);
        text->setObjectName(QStringLiteral("txtHelp"));
        text->setOpenExternalLinks(true);
        layout->addWidget(text);
    }
    auto* text = window->findChild<QTextBrowser*>(QStringLiteral("txtHelp"));
    text->setHtml(QString::fromUtf8(html));
    text->scrollToAnchor(QStringLiteral("c%1").arg(context));

    // A modal window blocks every window but its own: help asked for from one
    // (or while one is open) must belong to it, or it stands behind it taking
    // no click and no key until the modal window is shut. The window manager
    // also keeps a window above the one it belongs to.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner && parent)
        owner = parent->window();
    if (owner == window)
        owner = nullptr;
    window->winId(); // the native window, so it can be given its owner
    QWindow* handle = window->windowHandle();
    QWindow* ownerHandle = owner ? owner->windowHandle() : nullptr;
    if (handle && handle->transientParent() != ownerHandle) {
        // The window system learns whom a window belongs to when it is shown.
        const QRect place = window->geometry();
        const bool wasShown = window->isVisible();
        if (wasShown)
            window->hide();
        handle->setTransientParent(ownerHandle);
        if (wasShown)
            window->setGeometry(place);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

} // namespace HelpViewer
