/*
 * Holds the rows of a list editor apart from any widgets: the selection, the modified flag, and an
 * origins list that runs parallel to the rows. Each origin is the row's key field as it was at the
 * last load or save, and it stays empty for rows added since. Every edit keeps origins aligned
 * with the rows, so carryOverWhereabouts can match edited rows to the file as it is now, taking
 * the current row but keeping the edited name. ListEditorRules holds the checks the editor windows
 * share and FileStamp, which notices a file that changed on disk after it was read or saved.
 */
#include "editors/ListEditorCore.h"

#include "core/BoardRow.h"

#include <QFileInfo>

#include <algorithm>

ListEditorCore::ListEditorCore(int maxRows, int addLimit)
    : m_maxRows(maxRows), m_addLimit(addLimit < 0 ? maxRows : std::min(addLimit, maxRows))
{
}

void ListEditorCore::load(const QList<QStringList>& rows, int keyField)
{
    // Rows beyond m_maxRows are dropped. The first row is selected, or -1 when the list is empty.
    m_rows = rows.mid(0, m_maxRows);
    m_modified = false;
    m_selected = m_rows.isEmpty() ? -1 : 0;
    markSaved(keyField);
}

void ListEditorCore::markSaved(int keyField)
{
    // Origins are rebuilt from the rows as they are now, so after a save every row's current key
    // counts as its origin.
    m_origins.clear();
    for (const QStringList& r : m_rows)
        m_origins << r.value(keyField);
    m_modified = false;
}

void ListEditorCore::select(int row)
{
    // Out-of-range rows are ignored and the selection stays put.
    if (row >= 0 && row < count())
        m_selected = row;
}

bool ListEditorCore::add(const QStringList& row)
{
    if (!canAdd())
        return false;
    m_rows << row;
    // The empty origin marks a row that is not in the file, so carryOverWhereabouts leaves it as
    // edited.
    m_origins << QString();
    m_selected = count() - 1;
    m_modified = true;
    return true;
}

bool ListEditorCore::change(const QStringList& row)
{
    if (!canChange())
        return false;
    // The origin is not touched, so a renamed row is still matched by its old key.
    m_rows[m_selected] = row;
    m_modified = true;
    return true;
}

bool ListEditorCore::remove()
{
    if (!canDelete())
        return false;
    m_rows.removeAt(m_selected);
    m_origins.removeAt(m_selected);
    // The selection stays at the same index, or moves back when the last row was removed. It
    // becomes -1 once the list is empty, because count() - 1 is then -1.
    m_selected = std::min(m_selected, count() - 1);
    m_modified = true;
    return true;
}

bool ListEditorCore::moveUp()
{
    if (!canMoveUp())
        return false;
    m_rows.swapItemsAt(m_selected, m_selected - 1);
    // Origins are swapped together with the rows so that each origin stays with its row.
    m_origins.swapItemsAt(m_selected, m_selected - 1);
    --m_selected;
    m_modified = true;
    return true;
}

bool ListEditorCore::moveDown()
{
    if (!canMoveDown())
        return false;
    m_rows.swapItemsAt(m_selected, m_selected + 1);
    m_origins.swapItemsAt(m_selected, m_selected + 1);
    ++m_selected;
    m_modified = true;
    return true;
}

int ListEditorCore::indexOf(const QString& key, int field, int except) const
{
    // except lets a caller skip the row being edited when it looks for duplicates. The result is
    // -1 when no row matches.
    for (int i = 0; i < count(); ++i)
        if (i != except && m_rows[i].value(field) == key)
            return i;
    return -1;
}

QList<BoardRow> carryOverWhereabouts(const QList<BoardRow>& edited, const QStringList& origins,
                                     const QList<BoardRow>& current)
{
    QList<BoardRow> out = edited;
    // used keeps two edited rows with the same origin from both taking the same current row.
    QList<bool> used(current.size(), false);
    for (int i = 0; i < out.size(); ++i) {
        const QString origin = origins.value(i);
        // New rows (empty origin) and separators keep their edited content.
        if (origin.isEmpty() || out[i].isSeparator())
            continue;
        for (int k = 0; k < current.size(); ++k) {
            if (used[k] || current[k].isSeparator() || current[k].name != origin)
                continue;
            used[k] = true;
            const QString name = out[i].name;
            // The whole current row replaces the edited one, and only the edited name survives.
            // With origin "A" and an edited name of "B", the current row "A" supplies every other
            // field and the result is named "B". If no unused current row is named "A", the edited
            // row is kept as it is.
            out[i] = current[k];
            out[i].name = name;
            break;
        }
    }
    return out;
}

namespace ListEditorRules {

QString badCharacterMessage(const QStringList& fields)
{
    for (const QString& f : fields)
        if (f.contains(u'"') || f.contains(u'\r') || f.contains(u'\n'))
            return QStringLiteral("ダブルクォーテーション（\"）と改行は使用できません");
    return {};
}

bool isUsableName(const QString& name, const QString& reserved)
{
    const QString t = name.trimmed();
    // Only surrounding blanks are ignored, and the comparison with reserved is case-sensitive.
    return !t.isEmpty() && t != reserved;
}

bool fileNameAllowed(const QString& path, const QString& required)
{
    if (required.isEmpty())
        return true;
    // Only the file-name part is compared, ignoring case, so any folder passes.
    return QFileInfo(path).fileName().compare(required, Qt::CaseInsensitive) == 0;
}

QStringList boardNumberChanges(const QList<QStringList>& opened, const QStringList& originsNow)
{
    QStringList out;
    for (const QStringList& line : opened) {
        const QString oldNumber = line.value(0);
        // The position in originsNow plus one is the number the board gets when saved. A line
        // ("3", "News") whose key now sits at index 1 gives "News (3→2)". A key found at index 2
        // is left out as unchanged, and a key not found gives "News (3→削除)".
        const int now = int(originsNow.indexOf(oldNumber));
        if (now >= 0 && QString::number(now + 1) == oldNumber)
            continue;
        if (now >= 0)
            out << QStringLiteral("%1 (%2→%3)").arg(line.value(1), oldNumber).arg(now + 1);
        else
            out << QStringLiteral("%1 (%2→削除)").arg(line.value(1), oldNumber);
    }
    return out;
}

void FileStamp::take(const QString& path)
{
    m_path = path;
    // For a missing file the time is invalid, which changedSince uses to tell "never existed" from
    // "deleted".
    m_time = QFileInfo(path).lastModified();
}

bool FileStamp::changedSince() const
{
    if (m_path.isEmpty())
        return false;
    QFileInfo fi(m_path);
    fi.refresh();
    // A file that is gone counts as changed only if it existed when the stamp was taken.
    if (!fi.exists())
        return m_time.isValid();
    return fi.lastModified() != m_time;
}

} // namespace ListEditorRules
