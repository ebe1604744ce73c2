/*
 * Gives each viewer setting number its default text, and writes every default to the settings
 * file.
 */
#include "msglog/ViewerSettings.h"

#include "platform/SystemColors.h"
#include "core/AppContext.h"
#include "core/RowHeight.h"

namespace ViewerSettings {

QString defaultText(int number)
{
    // Settings 96 and 97 share the same blue default; a number not listed gets an empty string.
    switch (number) {
    case 94: return QString::number(SystemColors::WindowBackground);
    case 95: return QString::number(SystemColors::WindowText);
    case 96:
    case 97: return QString::number(SystemColors::toSetting(QColor(0, 0, 255)));
    case 101: return QString::number(SystemColors::toSetting(QColor(0, 128, 0)));
    case 98: return QStringLiteral("ＭＳ ゴシック");
    case 99: return QStringLiteral("10");
    case 100: return QString::number(RowHeight::toStored(RowHeight::DefaultShown));
    default: return QString();
    }
}

bool storeDefaults(AppContext& ctx)
{
    bool ok = true;
    // store is evaluated before ok, so every number is still written after an earlier failure, and
    // one failure makes the result false.
    for (int number : {94, 95, 96, 97, 101, 98, 99, 100})
        ok = ctx.iniFile().store(number, defaultText(number)) && ok;
    return ok;
}

} // namespace ViewerSettings
