/*
 * Supplies the values that the display settings dialog restores as defaults: five colour settings
 * and the font name.
 */
#include "dialogs/DisplaySettings.h"

#include "platform/SystemColors.h"

#include <QColor>

namespace DisplaySettings {

const std::array<qint32, ColorCount>& defaultColors()
{
    // The fifth entry is a fixed RGB colour converted to setting form, unlike the system colours
    // before it.
    static const std::array<qint32, ColorCount> colors {SystemColors::WindowBackground, SystemColors::WindowText,
                                                        SystemColors::WindowBackground, SystemColors::WindowText,
                                                        SystemColors::toSetting(QColor(255, 200, 200))};
    return colors;
}

QString defaultFontName()
{
    return QStringLiteral("ＭＳ ゴシック");
}

} // namespace DisplaySettings
