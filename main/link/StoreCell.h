#pragma once
// One cell of the parameter store that a window's entry took before its
// request was posted: the grid, the cell, what it held before the entry (the
// controller's last known value) and the entry itself.

#include <QString>

enum class StoreGrid : quint8 { UP = 1, PD, SD, TD };

struct StoreCell {
    StoreGrid grid = StoreGrid::UP;
    int col = 0;
    int row = 0;
    QString before; // what the engine puts back when the request ends unwritten
    QString entry;  // what the engine puts into the store when the controller acknowledges it

    bool sameCell(const StoreCell& o) const { return grid == o.grid && col == o.col && row == o.row; }
};
