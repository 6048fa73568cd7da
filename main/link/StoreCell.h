#pragma once
// One cell of the parameter store that a request writes with the user's
// entry: the grid, the cell and the entry's text. The store itself never
// holds an entry: it is shown over the controller's value while its request
// waits or is under way (ParameterStore::shown).

#include <QString>

enum class StoreGrid : quint8 { UP = 1, PD, SD, TD };

struct StoreCell {
    StoreGrid grid = StoreGrid::UP;
    int col = 0;
    int row = 0;
    QString entry; // the text the user gave the cell
};
