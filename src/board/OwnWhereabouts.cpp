#include "board/OwnWhereabouts.h"

#include "board/BoardAccess.h"
#include "board/WhereaboutsLists.h"
#include "core/AppContext.h"
#include "core/SharedRoutines.h"

#include <memory>

namespace OwnWhereabouts {

QString set(AppContext& ctx, const QString& destination, const QString& expectedReturn)
{
    const Settings& s = ctx.settings();
    const QString name = s.text(26);
    const QString extension = s.text(27);
    const QString mail = s.text(28);
    // The moment the user set it, also on a board whose share is away and
    // takes the change only when it is back.
    const QString setTime = SetTimeText(ctx.clock());
    const QString when = DateTimeText(ctx.clock(), 1);
    auto logLine = std::make_shared<QString>();
    bool kept = false;
    for (int k = 0; k < BoardState::BoardCount; ++k) {
        const BoardEntry& e = ctx.board().entries[std::size_t(k)];
        if (e.number < 1 || e.number > BoardState::BoardCount || !e.shown || !e.loggedIn)
            continue;
        const CycleResult r = updateOrKeep(ctx, k, e.path, [=](QList<BoardRow>& rows) {
            forEachOwnRow(rows, name, [&](BoardRow& row) {
                row.destination = destination;
                row.expectedReturn = expectedReturn;
                row.extension = extension;
                row.setTime = setTime;
                row.mailAddress = mail;
                *logLine = whereaboutsLogLine(when, row);
            });
        });
        kept = kept || r == CycleResult::Unreachable;
    }
    if (logLine->isEmpty() && kept) {
        // Written later: the log has the line now, as the user set it.
        BoardRow row;
        row.name = name;
        row.login = QStringLiteral("1");
        row.destination = destination;
        row.expectedReturn = expectedReturn;
        row.setTime = setTime;
        row.extension = extension;
        row.mailAddress = mail;
        *logLine = whereaboutsLogLine(when, row);
    }
    return *logLine;
}

void log(AppContext& ctx, const QString& line)
{
    if (ctx.settings().intValue(65) == 1)
        appendWhereaboutsLog(ctx, line);
}

} // namespace OwnWhereabouts
