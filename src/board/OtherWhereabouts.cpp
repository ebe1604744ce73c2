/*
 * Builds the list items for picking other people on one board, then writes a destination, return
 * and set time onto the picked rows. Each pick is matched to its row again before writing, so rows
 * that moved since the list was filled are still found.
 */
#include "board/OtherWhereabouts.h"

namespace OtherWhereabouts {

namespace {

// The login field as a number; -1 when it is none.
int loginNumber(const BoardRow& row)
{
    const QString field = row.login.trimmed();
    // A blank field counts as 0, a logged-out person; text that is not a number gives -1, which
    // makes the row a separator.
    if (field.isEmpty())
        return 0;
    bool ok = false;
    const int n = field.toInt(&ok);
    return ok ? n : -1;
}

} // namespace

bool isPerson(const BoardRow& row)
{
    const int n = loginNumber(row);
    return n == 0 || n == 1;
}

QString itemText(const BoardRow& row)
{
    if (!isPerson(row))
        return QString(28, u'-');
    return (loginNumber(row) == 1 ? QStringLiteral("*") : QStringLiteral(" ")) + row.name;
}

QStringList itemTexts(const QList<BoardRow>& rows)
{
    QStringList out;
    out.reserve(rows.size());
    for (const BoardRow& r : rows)
        out.append(itemText(r));
    return out;
}

namespace {

int rowFor(const QList<BoardRow>& rows, const Pick& pick)
{
    // The row at the pick's position is tried first, since it still holds while no row has moved.
    if (pick.index >= 0 && pick.index < rows.size()) {
        const BoardRow& at = rows[pick.index];
        if (isPerson(at) && at.name == pick.name)
            return pick.index;
    }
    int found = -1;
    // Otherwise a scan by name: a pick of index 3 whose row now sits at 5 lands on 5, unless a
    // second person row bears that name too.
    for (int k = 0; k < rows.size(); ++k) {
        if (!isPerson(rows[k]) || rows[k].name != pick.name)
            continue;
        if (found >= 0)
            return -1; // two rows bear the name: which one was meant is unknown
        found = k;
    }
    return found;
}

} // namespace

Outcome apply(QList<BoardRow>& rows, const QList<Pick>& picks, const QString& destination,
              const QString& expectedReturn, const QString& setTime)
{
    Outcome out;
    for (const Pick& pick : picks) {
        if (pick.separator)
            continue;
        const int k = rowFor(rows, pick);
        if (k < 0) {
            // A name is reported once, even when several picks bearing it miss.
            if (!out.notChanged.contains(pick.name))
                out.notChanged.append(pick.name);
            continue;
        }
        BoardRow& r = rows[k];
        r.destination = destination;
        r.expectedReturn = expectedReturn;
        r.setTime = setTime;
        ++out.changed;
        // Rows change in pick order, so this is the row of the last pick that landed, not the
        // highest index.
        out.lastChanged = k;
    }
    return out;
}

} // namespace OtherWhereabouts
