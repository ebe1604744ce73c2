#pragma once

#include <QWidget>

#include <array>

class AppContext;
class IniFile;
class QComboBox;
class QPushButton;
class Settings;

// The band row "cbr2" of the main window: the destination box, the return
// box and the set button, each on a band whose order, width and line break
// are settings 10 to 18.
class WhereaboutsBar : public QWidget
{
public:
    explicit WhereaboutsBar(QWidget* parent = nullptr);

    // The bands placed by their settings: order (13-15), a new line before a
    // band that is not the first on its line (10-12), widths in twips (16-18).
    void arrange(const Settings& s);
    // The band settings written back as they were read (at exit).
    static void saveBack(IniFile& ini);

    // The boxes' entries: personal entries, then the common list.
    void reloadDestinations(AppContext& ctx);
    void reloadReturns(AppContext& ctx);
    // After a set the boxes show the defaults of settings 67 and 68 when
    // setting 66 asks for it; otherwise they keep what the user chose.
    void afterSet(const Settings& s);

    QString destination() const;
    QString expectedReturn() const;
    QComboBox* destinationBox() const { return cboIkisaki; }
    QComboBox* returnBox() const { return cboModori; }
    QPushButton* setButton() const { return cmdSettei; }

private:
    QComboBox* cboIkisaki = nullptr;
    QComboBox* cboModori = nullptr;
    QPushButton* cmdSettei = nullptr;
    std::array<QWidget*, 3> m_bands {};
};
