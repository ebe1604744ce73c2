#pragma once

// The platform's own dialogs (file, colour, font, print, page set-up) and the
// standard buttons take their texts from Qt's catalogues. The program speaks
// Japanese only, so Qt's Japanese catalogues are loaded whatever the system's
// locale says (Debian's qt6-translations-l10n ships them).
namespace QtLanguage {

// Installs Qt's Japanese catalogues into the running application, once.
// False when they are not to be found (the dialogs then speak English).
bool installJapanese();

} // namespace QtLanguage
