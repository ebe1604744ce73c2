#pragma once

#include <QString>

class IMessageBox;

// The grid row height box of both display settings windows (the board's and
// the viewer's): the settings keep the height × 10 (twips), the box shows the
// whole number a tenth of it, so one stored value reads the same in both
// (a stored 225 shows as 22; closing stores the number shown × 10).
namespace RowHeight {

inline constexpr int DefaultShown = 22; // stored as 220

// What the box shows for a stored height.
QString text(int stored);

// The box's text: a whole number 0 to 9999, blanks around it allowed.
enum class Check { Ok, NotNumeric, OutOfRange };
Check check(const QString& text, int* shown = nullptr);

// The value to store for a shown height.
constexpr int toStored(int shown)
{
    return shown * 10;
}

// Tells the user why a text was refused (check gave NotNumeric or OutOfRange).
void report(IMessageBox& box, Check check);

} // namespace RowHeight
