#pragma once
// Small layout helpers of the program windows: design places in twips, the
// fonts, and the on/off colours of button cells.

#include "GradientLabel.h"
#include "SpreadWidget.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QTableView>
#include <QPushButton>
#include <QWidget>
#include <QRect>
#include <QString>

#include <initializer_list>

namespace ProgramUi {

// 15 twips make one pixel at 96 dpi.
constexpr int px(int twips) { return twips / 15; }
inline QRect twips(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

// "굴림" (or "굴림체") at the given size, bold.
inline QFont font(int points = 9, bool fixedPitch = false)
{
    QFont f(fixedPitch ? QStringLiteral("굴림체") : QStringLiteral("굴림"));
    f.setPointSize(points);
    f.setBold(true);
    return f;
}

// On/off buttons in grids: on is green; off is the system's button face
// (an invalid colour: the cell shows its default).
inline QColor onColor() { return QColor(0, 255, 0); }
inline QColor offColor() { return QColor(); }
inline QColor lightGreen() { return QColor(192, 255, 192); }
inline bool isOn(const QColor& c) { return c == onColor(); }

// Rows of a grid, its header rows too, `pixels` high; call before the
// header rows are set up.
inline void compactRows(SpreadWidget& grid, int pixels = 20)
{
    grid.setRowHeight(pixels);
    grid.headerView()->verticalHeader()->setMinimumSectionSize(pixels);
    grid.headerView()->verticalHeader()->setDefaultSectionSize(pixels);
}

// For a window's destructor, while the cells its grids show still exist: an
// open cell editor is closed without writing its text, and each grid is
// deleted with its signals blocked. Left to QDialog, the grids would outlive
// the window's own cells, and hiding the window would commit the editor into
// them after they are gone.
inline void dropGrids(std::initializer_list<SpreadWidget*> grids)
{
    // The window watches its grids' views: a grid deleted below moves the focus, and the window must not
    // look at a grid that is gone by then.
    for (SpreadWidget* g : grids)
        if (g)
            g->dataView()->removeEventFilter(g->window());
    for (SpreadWidget* g : grids) {
        if (!g)
            continue;
        g->blockSignals(true);
        QTableView* view = g->dataView();
        view->closePersistentEditor(view->currentIndex()); // closes any editor there, unwritten
        delete g;
    }
}

// A caption label of the windows: centred text on a light gradient.
inline GradientLabel* captionLabel(const QString& text, QWidget* parent)
{
    auto* l = new GradientLabel(text, parent);
    l->setGradient(QColor(255, 255, 255), QColor(176, 196, 222));
    l->setAlignment(Qt::AlignCenter);
    l->setFont(font());
    return l;
}

} // namespace ProgramUi
