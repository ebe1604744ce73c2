#pragma once

#include <QString>

class AppContext;

namespace OwnWhereabouts {

// The user's own whereabouts (the set button): destination and expected
// return, with the extension, mail address and set time of the settings, on
// every board the user is logged in on; a board whose share is away keeps the
// change for the refresh that reaches it. Returns the whereabouts log line of
// the set (empty when no board has a row of the user).
QString set(AppContext& ctx, const QString& destination, const QString& expectedReturn);
// The set's line appended to the whereabouts log when setting 65 asks for it.
void log(AppContext& ctx, const QString& line);

} // namespace OwnWhereabouts
