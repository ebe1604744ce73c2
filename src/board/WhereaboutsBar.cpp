/*
 * Builds the main window's band row: the destination box, the return box and the set button, each
 * wrapped in its own band widget. The constructor makes the three bands once. arrange places them
 * in a grid from settings 10 to 18 and may be called again. The other methods refill the boxes
 * from the entry lists, reset their text after a set, or read what they show.
 */
#include "board/WhereaboutsBar.h"

#include "board/WhereaboutsBoxes.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "platform/Twips.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

WhereaboutsBar::WhereaboutsBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cbr2"));
    cboIkisaki = new QComboBox;
    cboIkisaki->setObjectName(QStringLiteral("cboIkisaki"));
    WhereaboutsBoxes::makeEditable(cboIkisaki);
    cboModori = new QComboBox;
    cboModori->setObjectName(QStringLiteral("cboModori"));
    WhereaboutsBoxes::makeEditable(cboModori);
    cmdSettei = new QPushButton(QStringLiteral("設定"));
    cmdSettei->setObjectName(QStringLiteral("cmdSettei"));
    // The band index k is 0 for destination, 1 for return and 2 for the set button; arrange and
    // saveBack reach a band's settings as 10+k, 13+k and 16+k.
    QWidget* bandContent[3] = {cboIkisaki, cboModori, cmdSettei};
    for (int k = 0; k < 3; ++k) {
        auto* band = new QWidget(this);
        band->setObjectName(QStringLiteral("cbr2Band%1").arg(k + 1));
        auto* bl = new QHBoxLayout(band);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->addWidget(bandContent[k]);
        m_bands[std::size_t(k)] = band;
    }
}

void WhereaboutsBar::arrange(const Settings& s)
{
    // The old grid goes first because a widget takes only one layout; the bands stay children of
    // this widget and are placed again below.
    delete layout();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    std::array<int, 3> order {0, 1, 2};
    // Bands are sorted by ascending settings 13-15; values 2, 0, 1 give order {1, 2, 0}: return
    // box, set button, destination box.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return s.intValue(13 + a) < s.intValue(13 + b); });
    int row = 0, col = 0;
    for (int k : order) {
        // A break flag counts only when its band is not already first on its line; with flags 0,
        // 1, 0 and order 0, 1, 2, destination sits at (0,0), return starts row 1 and the button
        // follows at (1,1).
        if (col > 0 && s.intValue(10 + k) != 0) {
            ++row;
            col = 0;
        }
        QWidget* band = m_bands[std::size_t(k)];
        band->setMinimumWidth(Twips::toPixels(s.realValue(16 + k)));
        grid->addWidget(band, row, col++);
    }
    // The column just past the last band placed takes the spare width, so the bands keep their set
    // widths at the left.
    grid->setColumnStretch(col, 1);
}

void WhereaboutsBar::saveBack(IniFile& ini)
{
    for (int k = 0; k < 3; ++k) {
        ini.writeBack(10 + k);
        ini.writeBack(13 + k);
        ini.writeBack(16 + k);
    }
}

void WhereaboutsBar::reloadDestinations(AppContext& ctx)
{
    WhereaboutsBoxes::fillDestinations(cboIkisaki, ctx);
}

void WhereaboutsBar::reloadReturns(AppContext& ctx)
{
    WhereaboutsBoxes::fillReturns(cboModori, ctx);
}

void WhereaboutsBar::afterSet(const Settings& s)
{
    // Only the value 1 resets the boxes; any other value leaves the user's text.
    if (s.intValue(66) == 1) {
        cboIkisaki->setEditText(s.text(67));
        cboModori->setEditText(s.text(68));
    }
}

QString WhereaboutsBar::destination() const
{
    return cboIkisaki->currentText();
}

QString WhereaboutsBar::expectedReturn() const
{
    return cboModori->currentText();
}
