/*
 * Fills and prepares the editable destination and return boxes. Each list is the personal file in
 * the program folder followed by the common list at the path in setting 20 (destinations) or 21
 * (returns).
 */
#include "board/WhereaboutsBoxes.h"

#include "board/WhereaboutsLists.h"
#include "core/AppContext.h"

#include <QComboBox>

namespace WhereaboutsBoxes {

namespace {
void fill(QComboBox* box, const QStringList& entries)
{
    box->clear();
    box->addItems(entries);
    // After a refill the first entry is current; an empty list leaves no current item.
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}
} // namespace

void fillDestinations(QComboBox* box, const AppContext& ctx)
{
    fill(box, WhereaboutsLists::personalEntries(ctx.programPath(QStringLiteral("where.ini")))
                  + WhereaboutsLists::commonEntries(ctx.settings().text(20)));
}

void fillReturns(QComboBox* box, const AppContext& ctx)
{
    fill(box, WhereaboutsLists::personalEntries(ctx.programPath(QStringLiteral("return.ini")))
                  + WhereaboutsLists::commonEntries(ctx.settings().text(21)));
}

void makeEditable(QComboBox* box)
{
    box->setEditable(true);
    // Typed text is read back as the current text but is never added to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
}

} // namespace WhereaboutsBoxes
