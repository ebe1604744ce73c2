#include "platform/ColorFontDialogs.h"

#include "platform/Fonts.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>

#include <cmath>

namespace {

// The choosers are widgets: without a widget application there is nothing to show.
bool canShowDialogs()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

Choice<QColor> QtColorFontDialogs::color(QWidget* parent, const QString& title, const QColor& initial)
{
    if (!canShowDialogs())
        return {ChoiceOutcome::Failed, initial};
    const QColor c = QColorDialog::getColor(initial, parent, title);
    if (!c.isValid())
        return {ChoiceOutcome::Cancelled, initial};
    return {ChoiceOutcome::Chosen, c};
}

Choice<QFont> QtColorFontDialogs::font(QWidget* parent, const QString& title, const QFont& initial)
{
    if (!canShowDialogs())
        return {ChoiceOutcome::Failed, initial};
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, parent, title);
    if (!ok)
        return {ChoiceOutcome::Cancelled, initial};
    return {ChoiceOutcome::Chosen, f};
}

Choice<StoredFont> chooseStoredFont(IColorFontDialogs& dialogs, QWidget* parent, const QString& title,
                                    const StoredFont& stored)
{
    const QString face = Fonts::faceUsed(stored.name);
    QFont start(face);
    if (stored.points > 0)
        start.setPointSizeF(stored.points);
    const Choice<QFont> f = dialogs.font(parent, title, start);
    if (!f.chosen())
        return {f.outcome, stored};
    // Sizes are kept in points; a font given in pixels is turned back.
    double points = f.value.pointSizeF();
    if (points <= 0)
        points = f.value.pixelSize() * 72.0 / Twips::dpi();
    StoredFont chosen {f.value.family(), points};
    if (chosen.name == face)
        chosen.name = stored.name;
    // The chooser lists sizes of its own steps: a size within half a point of
    // the stored one is the stored one left alone.
    if (std::abs(points - stored.points) < 0.5)
        chosen.points = stored.points;
    return {ChoiceOutcome::Chosen, chosen};
}
