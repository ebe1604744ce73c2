#pragma once

#include <QTableWidget>

class BoardPresence;
class IniFile;
class Settings;
struct BoardState;

// The board grid ("DataGrid1"): seven columns whose widths and shown flags are
// settings, cells that clip as a flex grid does, rows filled from the row
// table, and the presence marks painted over the rows shown.
class BoardGrid : public QTableWidget
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = 7;
    struct Column {
        const char16_t* header;
        const char16_t* menuCaption; // the view menu's item
        int widthSetting;
        int shownSetting;
    };
    static const Column& column(int index);

    explicit BoardGrid(QWidget* parent = nullptr);

    // Every column shown or hidden and sized by its settings; the row height.
    void applySettings(const Settings& s);
    // One column shown or hidden by the user: the setting is stored at once.
    // A hidden column keeps its width setting for when it comes back.
    void setColumnShown(int index, bool shown, Settings& s, IniFile& ini);
    // The widths of the shown columns into their settings (at exit).
    void saveColumnWidths(Settings& s, IniFile& ini) const;

    // The rows of the table, coloured by login, in the box font.
    void fill(const BoardState& board, const Settings& s);
    // Rows of stale copies faded whole, overdue returns, their tips; only on
    // rows that show the table's board. Returns how many rows are stale.
    int applyMarks(const BoardState& board, const Settings& s, const BoardPresence& presence);
    // Nothing selected, no current cell.
    void clearChoice();

    // The text of a cell; empty where there is none.
    QString cellText(int row, int column) const;

    // The last right-click: the row it chose (-1: the header, nobody), the
    // name that row showed, and where the button came up (screen pixels).
    struct RightClick {
        int row = -1;
        QString name;
        QPoint globalPos;
    };
    const RightClick& rightClick() const { return m_rightClick; }

Q_SIGNALS:
    // The right button came up over the rows or the header: the grid's menu.
    void menuRequested(const QPoint& globalPos);

protected:
    // A right press chooses the row under it; its release asks for the menu.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RightClick m_rightClick;
};
