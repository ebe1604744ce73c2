#pragma once

class IniFile;
class QWidget;
class Settings;

// Where a window that keeps its place (the main window, the composing window,
// the message viewer) is put again: four settings in twips, the size of the
// window's inside, as resize() takes it, and the outer corner of its frame,
// as move() takes it. Both are read back the same way at closing, so a window
// opened and closed without being touched gives back exactly what it read
// (saving the inside's corner would move it down by its title bar and right by
// its border at every opening).
struct WindowPlaceSettings
{
    int height;
    int width;
    int left;
    int top;
};

namespace WindowPlace {

// Sizes and places the window as stored (not smaller than its minimum size).
void restore(QWidget& window, const Settings& settings, const WindowPlaceSettings& numbers);

// Stores the window's size and place, unless it is minimized, maximized or
// full screen; a value outside -1 to 32767 (both exclusive) is not stored,
// and a stored value that still gives the window's pixels stays as it is.
void save(
    const QWidget& window, Settings& settings, IniFile& ini, const WindowPlaceSettings& numbers);

} // namespace WindowPlace
