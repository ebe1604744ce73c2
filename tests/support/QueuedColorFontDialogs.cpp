/*
 * Every call is recorded before it is answered, cancelled ones too; each answer comes off the
 * front of its own kind's queue.
 */
#include "support/QueuedColorFontDialogs.h"

Choice<QColor> QueuedColorFontDialogs::color(QWidget*, const QString& title, const QColor& initial)
{
    m_asked.append({title, QVariant(initial)});
    Choice<QColor> c = m_colors.isEmpty() ? Choice<QColor> {} : m_colors.dequeue();
    if (!c.chosen())
        c.value = initial;
    return c;
}

Choice<QFont> QueuedColorFontDialogs::font(QWidget*, const QString& title, const QFont& initial)
{
    m_asked.append({title, QVariant(initial)});
    const FontAnswer answer = m_fonts.isEmpty() ? FontAnswer {} : m_fonts.dequeue();
    Choice<QFont> f = answer.choice;
    // An unchanged answer keeps its Chosen outcome but hands back the starting font, not the
    // queued placeholder.
    if (!f.chosen() || answer.startingFont)
        f.value = initial;
    return f;
}
