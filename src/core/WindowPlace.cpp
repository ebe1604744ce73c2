/*
 * Restores and saves a window's size and frame corner through four settings held in twips,
 * converting them with Twips. save writes each setting it changes back to the settings file at
 * once.
 */
#include "core/WindowPlace.h"

#include "core/IniFile.h"
#include "core/Settings.h"
#include "platform/Twips.h"

#include <QWidget>

namespace WindowPlace {

void restore(QWidget& window, const Settings& settings, const WindowPlaceSettings& numbers)
{
    const QSize size(Twips::toPixels(settings.intValue(numbers.width)),
        Twips::toPixels(settings.intValue(numbers.height)));
    window.resize(size.expandedTo(window.minimumSize()));
    // The frame's corner: move() of a window places its frame.
    window.move(Twips::toPixels(settings.intValue(numbers.left)),
        Twips::toPixels(settings.intValue(numbers.top)));
}

void save(
    const QWidget& window, Settings& settings, IniFile& ini, const WindowPlaceSettings& numbers)
{
    // A minimized, maximized or full-screen geometry is not the window's normal place, so nothing
    // is saved.
    if (window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QSize inside = window.size();
    const QPoint frame = window.pos();
    const std::pair<int, int> values[4]
        = { { numbers.height, inside.height() }, { numbers.width, inside.width() },
              { numbers.left, frame.x() }, { numbers.top, frame.y() } };
    for (const auto& [number, pixels] : values) {
        // The stored value is passed so that the conversion can keep it when it still gives these
        // pixels. int() then drops any fraction toward zero.
        const double twips = Twips::fromPixels(pixels, settings.intValue(number));
        if (twips > -1 && twips < 32767) {
            settings.setInt(number, int(twips));
            ini.writeBack(number);
        }
    }
}

} // namespace WindowPlace
