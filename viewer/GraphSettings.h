#pragma once
// Plotwise's settings files in its program folder: the data folder
// (Folder.CFG), the six series colours (ChartColor.CFG), the print margins
// (PrintMargin.CFG) and the series visibility (UseItem.CFG). The two text
// files are CP949 with CR LF; the other two are grid files of the margin and
// visibility grids. Every file is written through a temporary file and a
// rename; a save returns false when the file could not be written.

#include <QColor>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class Spread;

namespace GraphSettings {

constexpr int SeriesCount = 6;

QString folderFile(const QString& programFolder);
QString colorFile(const QString& programFolder);
QString marginFile(const QString& programFolder);
QString useItemFile(const QString& programFolder);

// The data folder kept in the first line of Folder.CFG; empty when the file
// is missing, unreadable or its first line is empty.
std::optional<QString> loadFolder(const QString& programFolder);
// False also when the folder's name cannot be written in CP949.
bool saveFolder(const QString& programFolder, const QString& folder, QString* reason = nullptr);

// A colour value: red + 256 x green + 65536 x blue.
int colorValue(const QColor& color);
QColor colorOf(int value); // value 0 to 16777215
void SplitRgb(int colour, int* red, int* green, int* blue);

// Reads ChartColor.CFG line by line ("series,colour") and hands each series
// (1 to 6) and colour to apply, in file order; a line naming another series is
// passed over. True when the file was read to its end; false at the first line
// that cannot be read (no ",", a field that is no whole number, a colour out
// of range), with the lines before it applied and that line logged in Err.LOG.
bool loadChartColors(const QString& programFolder, const std::function<void(int series, const QColor&)>& apply);
bool saveChartColors(const QString& programFolder, const std::array<QColor, SeriesCount>& colors,
                     QString* reason = nullptr);

// A grid file into a grid of cols x rows: only a file of that shape loads,
// and then the texts of its data cells replace the grid's; anything else
// leaves the grid unchanged and returns false.
bool loadGrid(const QString& path, Spread& grid);
bool saveGrid(const QString& path, const Spread& grid, QString* reason = nullptr);

} // namespace GraphSettings
