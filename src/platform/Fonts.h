#pragma once

// The settings name Windows fonts ("ＭＳ ゴシック" by default). Maps them to the
// Japanese fonts a Debian desktop has, so the grid shows the face meant.
#include <QFont>
#include <QString>

namespace Fonts {
void installSubstitutes();

// The face actually drawn for a font name (a Windows name this machine lacks
// gives the face that stands in for it).
QString faceUsed(const QString& name);

// The face of the fixed-pitch lists, whose rows are padded into columns by
// counting a Japanese character as two: one monospaced face whose Japanese
// glyphs are exactly twice as wide as its Latin ones.
QFont fixedPitch();
}
