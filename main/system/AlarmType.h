#pragma once
// The alarm types of the controller: code 0 is "alarm off", codes 1 to 20 the
// twenty pictured types. Codes 11 to 20 are the types of codes 1 to 10 with
// the standby function ("+대기기능"). The picker shows them in a 5 x 4 grid,
// code = column + (row - 1) x 5.
//
// The pictures are drawn here at run time: a black title (code, full stop,
// name), for the standby types a red second line, and below it the type's
// diagram on a horizontal value axis: the alarm point (filled triangle), for
// deviation types the set value (hollow triangle with a dashed line), the
// alarm region in dark blue (an arrow head where it runs on without end) and
// the hysteresis band in light blue, ended by a small open chevron.

#include <QImage>
#include <QString>

namespace AlarmType {

constexpr int Off = 0;
constexpr int Last = 20;
constexpr int Columns = 5;
constexpr int Rows = 4;
constexpr int PictureWidth = 125;
constexpr int PictureHeight = 66;

// Name of a pictured type ("상한절대(정접)"); codes 11..20 carry the name of
// code - 10. Empty for 0 and for codes outside 1..20.
QString name(int code);
// First title line: code, full stop and name without blanks ("11.상한절대(정접)").
QString title(int code);
// True for the standby types 11..20 (their second title line is "+대기기능").
bool hasStandby(int code);

// Code of the picture cell (column 1..5, row 1..4); 0 outside the grid.
int codeOfCell(int col, int row);

// The 125 x 66 picture of a code 1..20, 24-bit colour; a null image otherwise.
QImage picture(int code);
// Rows from this one down to the bottom hold the diagram; the same for
// every code, so that a code and code - 10 show the same diagram there.
constexpr int DiagramTop = 28;

} // namespace AlarmType
