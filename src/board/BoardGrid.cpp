/*
 * A table widget that shows the board's rows in seven fixed columns, each sized, shown and styled
 * from numbered settings. fill rebuilds every cell from the row table. applyMarks then repaints
 * foregrounds, the return column's background and the tooltips over cells that fill made. A right
 * press on a row or on the header records the choice in m_rightClick, and the release emits
 * menuRequested, so a menu handler reads rightClick() after the signal. Widths go back to the
 * settings only through saveColumnWidths.
 */
#include "board/BoardGrid.h"

#include "board/BoardPresence.h"
#include "board/GridHeader.h"
#include "core/BoardState.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "platform/SystemColors.h"
#include "platform/Twips.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Per column: the header, the view menu's caption, then the setting numbers of its width and its
// shown flag. The order is the column index used below: 1 is the name, 4 the expected return.
constexpr BoardGrid::Column kColumns[BoardGrid::ColumnCount] = {
    {u"ﾛｸﾞｲﾝ", u"ﾛｸﾞｲﾝ", 5, 45},
    {u"名前", u"名前", 6, 46},
    {u"行き先", u"行き先", 7, 47},
    {u"設定日時", u"設定日時", 8, 48},
    {u"戻り予定", u"戻り", 9, 49},
    {u"内線", u"内線番号", 22, 50},
    {u"ﾒｰﾙｱﾄﾞﾚｽ", u"ﾒｰﾙｱﾄﾞﾚｽ", 78, 79},
};

// The text of every cell of a separator row, cut off by each column's width.
QString separatorText()
{
    return QString(57, u'-');
}

// Draws cells as a flex grid does: text one pixel from the cell's edge and
// clipped, not elided, so the stored column widths show what they showed.
class GridCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Selection beats the item's background brush, and the pen follows the same order: highlighted
    // text, then the item's foreground, then the palette's text.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const bool selected = opt.state & QStyle::State_Selected;
        const QVariant back = index.data(Qt::BackgroundRole);
        const QVariant fore = index.data(Qt::ForegroundRole);
        painter->save();
        // Without eliding, only this clip keeps long text out of the next cell.
        painter->setClipRect(opt.rect);
        if (selected)
            painter->fillRect(opt.rect, opt.palette.brush(QPalette::Highlight));
        else if (back.canConvert<QBrush>())
            painter->fillRect(opt.rect, back.value<QBrush>());
        painter->setPen(selected ? opt.palette.color(QPalette::HighlightedText)
                                 : fore.canConvert<QBrush>() ? fore.value<QBrush>().color()
                                                             : opt.palette.color(QPalette::Text));
        painter->setFont(opt.font);
        // TextSingleLine draws line breaks as spaces, so a row stays one line high.
        painter->drawText(opt.rect.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, opt.text);
        painter->restore();
    }
};

// Read once per pass: the "out" pair is for rows whose login is "0", and the "in" pair is for
// every other row.
struct RowColours {
    QColor inBack, inText, outBack, outText;
    explicit RowColours(const Settings& s)
        : inBack(SystemColors::fromSetting(s.intValue(69))), inText(SystemColors::fromSetting(s.intValue(70))),
          outBack(SystemColors::fromSetting(s.intValue(71))), outText(SystemColors::fromSetting(s.intValue(72)))
    {
    }
};

// Clamped to one pixel, so a zero or negative setting cannot collapse the rows.
int rowHeightOf(const Settings& s)
{
    return std::max(1, Twips::toPixels(s.intValue(75)));
}

// The index must be 0..ColumnCount-1, because kColumns is indexed unchecked.
int columnWidthOf(const Settings& s, int index)
{
    return std::max(1, Twips::toPixels(s.realValue(kColumns[index].widthSetting)));
}

} // namespace

const BoardGrid::Column& BoardGrid::column(int index)
{
    return kColumns[index];
}

BoardGrid::BoardGrid(QWidget* parent)
    : QTableWidget(0, ColumnCount, parent)
{
    setObjectName(QStringLiteral("DataGrid1"));
    // Set before the labels and the event filter below, which act on this header through
    // horizontalHeader().
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    setWordWrap(false);
    // Cells clip as a flex grid does: the column widths are the user's, and a
    // "…" would hide the end of a time or an extension.
    setItemDelegate(new GridCellDelegate(this));
    // The only menu is the one asked for through menuRequested.
    setContextMenuPolicy(Qt::NoContextMenu);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Stored widths below the style's minimum stand as they are; otherwise a
    // narrow column would come back wider at every start.
    horizontalHeader()->setMinimumSectionSize(1);
    QStringList headers;
    for (const Column& c : kColumns)
        headers.append(QString::fromUtf16(c.header));
    setHorizontalHeaderLabels(headers);
    // Lets eventFilter turn right clicks on the header into a menu with no row chosen.
    horizontalHeader()->viewport()->installEventFilter(this);
}

// The base class never sees a right press. A press below the last row gives row -1, and cellText
// gives an empty name for it.
void BoardGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    const int r = rowAt(event->position().toPoint().y());
    m_rightClick.row = r;
    m_rightClick.name = cellText(r, 1);
    if (r < 0)
        return;
    setCurrentCell(r, 0);
    selectRow(r);
}

void BoardGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QTableWidget::mouseReleaseEvent(event);
        return;
    }
    // The position is stored as well as sent. A release also emits when the press chose no row.
    m_rightClick.globalPos = event->globalPosition().toPoint();
    Q_EMIT menuRequested(m_rightClick.globalPos);
}

bool BoardGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The header row: the menu without anybody chosen.
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (watched == horizontalHeader()->viewport() && (press || event->type() == QEvent::MouseButtonRelease)) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::RightButton) {
            // The press clears the choice and the release asks for the menu, the same as on the
            // rows.
            if (press) {
                m_rightClick.row = -1;
                m_rightClick.name.clear();
            } else {
                m_rightClick.globalPos = me->globalPosition().toPoint();
                Q_EMIT menuRequested(m_rightClick.globalPos);
            }
            // Swallowed, so the header itself never handles the right button.
            return true;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

// Hidden columns are not resized, so their width settings stay as stored.
void BoardGrid::applySettings(const Settings& s)
{
    for (int i = 0; i < ColumnCount; ++i) {
        const bool shown = s.intValue(kColumns[i].shownSetting) != 0;
        setColumnHidden(i, !shown);
        if (shown)
            setColumnWidth(i, columnWidthOf(s, i));
    }
    // A minimum of 1 lets a small row height from the settings stand.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeightOf(s));
}

// The setting and the ini file both get 1 or 0 at once. A column that is shown again takes its
// width from its setting.
void BoardGrid::setColumnShown(int index, bool shown, Settings& s, IniFile& ini)
{
    setColumnHidden(index, !shown);
    if (shown)
        setColumnWidth(index, columnWidthOf(s, index));
    const int number = kColumns[index].shownSetting;
    s.setInt(number, shown ? 1 : 0);
    ini.Inifile_Write(number, shown ? QStringLiteral("1") : QStringLiteral("0"));
}

// Hidden and zero-width columns are skipped, so their stored widths survive. Each other width is
// turned back into twips from the pixels and the old value, then written back.
void BoardGrid::saveColumnWidths(Settings& s, IniFile& ini) const
{
    for (int i = 0; i < ColumnCount; ++i) {
        if (isColumnHidden(i) || columnWidth(i) <= 0)
            continue;
        const int number = kColumns[i].widthSetting;
        s.setReal(number, Twips::fromPixels(columnWidth(i), s.realValue(number)));
        ini.writeBack(number);
    }
}

// Every row is rebuilt with new items. A login of "1" shows "*", and any other login shows a
// space. Updates stay off while the loop runs, so the grid repaints once.
void BoardGrid::fill(const BoardState& board, const Settings& s)
{
    const RowColours colours(s);
    const QFont font = Twips::fontOf(s.text(73), s.realValue(74));
    const int rowHeight = rowHeightOf(s);

    setUpdatesEnabled(false);
    clearContents();
    setRowCount(board.rowCount());
    for (int r = 0; r < board.rowCount(); ++r) {
        const BoardRow& row = board.rows[r];
        const QStringList cells = row.isSeparator()
            ? QStringList(ColumnCount, separatorText())
            : QStringList {row.login == QLatin1String("1") ? QStringLiteral("*") : QStringLiteral(" "),
                           row.name, row.destination, row.setTime, row.expectedReturn, row.extension,
                           row.mailAddress};
        const bool loggedOut = row.login == QLatin1String("0");
        setRowHeight(r, rowHeight);
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            item->setBackground(loggedOut ? colours.outBack : colours.inBack);
            item->setForeground(loggedOut ? colours.outText : colours.inText);
            item->setFont(font);
            setItem(r, c, item);
        }
    }
    setUpdatesEnabled(true);
    // After a rebuild, the old selection and current cell no longer point at the same people.
    clearChoice();
}

int BoardGrid::applyMarks(const BoardState& board, const Settings& s, const BoardPresence& presence)
{
    const RowColours colours(s);
    const QColor overdueBack = SystemColors::fromSetting(s.intValue(SettingNo::OverdueColor));
    // Nothing is marked unless the grid shows the current board, and the loop goes no further than
    // the shorter of the grid and the table.
    const int rows = board.shownPath == board.currentPath ? std::min(rowCount(), board.rowCount()) : 0;
    int stale = 0;
    for (int r = 0; r < rows; ++r) {
        const BoardRow& row = board.rows[r];
        if (row.isSeparator())
            continue;
        const bool loggedOut = row.login == QLatin1String("0");
        const QColor text = loggedOut ? colours.outText : colours.inText;
        const QColor back = loggedOut ? colours.outBack : colours.inBack;
        const BoardPresence::RowMark mark = presence.markOf(board.shownPath, row);
        stale += mark.stale ? 1 : 0;
        // A copy that stopped answering: the whole row fades half way to its
        // background, so it stands out among the others at a glance.
        const QColor shown = mark.stale ? QColor((text.red() + back.red()) / 2, (text.green() + back.green()) / 2,
                                                 (text.blue() + back.blue()) / 2)
                                        : text;
        for (int c = 0; c < ColumnCount; ++c) {
            QTableWidgetItem* cell = item(r, c);
            if (!cell)
                continue;
            cell->setForeground(shown);
            // Every cell gets a tip, empty when the row is not stale, so a tip left from an
            // earlier pass is cleared.
            QString tip = mark.staleTip;
            // In the return column, the background goes back to the login colour unless the row is
            // overdue. The overdue tip goes on a new line below any stale tip.
            if (c == 4) {
                cell->setBackground(mark.overdue ? overdueBack : back);
                if (mark.overdue)
                    tip = tip.isEmpty() ? mark.overdueTip : tip + u'\n' + mark.overdueTip;
            }
            cell->setToolTip(tip);
        }
    }
    return stale;
}

void BoardGrid::clearChoice()
{
    clearSelection();
    setCurrentItem(nullptr);
}

QString BoardGrid::cellText(int row, int column) const
{
    // The row is checked here. item() gives null for a column outside the table, so a bad index
    // gives an empty string.
    const QTableWidgetItem* cell = row >= 0 && row < rowCount() ? item(row, column) : nullptr;
    return cell ? cell->text() : QString();
}
