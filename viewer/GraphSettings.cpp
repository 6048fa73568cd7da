#include "GraphSettings.h"

#include "Cp949.h"
#include "ErrLog.h"
#include "LeadingNumber.h"
#include "Spread.h"

#include <QDir>
#include <QFile>
#include "WholeFile.h"

namespace GraphSettings {

namespace {

// The two text files hold a line or six; anything far bigger is not theirs.
constexpr qint64 MaxTextFileBytes = 64 * 1024;

// The lines of a small CP949 text file (CR LF, LF or CR ends); empty when the
// file cannot be read.
std::optional<QStringList> readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxTextFileBytes)
        return std::nullopt;
    QByteArray bytes = file.read(MaxTextFileBytes);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    QStringList lines;
    if (bytes.isEmpty())
        return lines;
    for (const QByteArray& line : bytes.split('\n'))
        lines << Cp949::decode(line);
    return lines;
}

} // namespace

QString folderFile(const QString& programFolder) { return QDir(programFolder).filePath(QStringLiteral("Folder.CFG")); }
QString colorFile(const QString& programFolder) { return QDir(programFolder).filePath(QStringLiteral("ChartColor.CFG")); }
QString marginFile(const QString& programFolder) { return QDir(programFolder).filePath(QStringLiteral("PrintMargin.CFG")); }
QString useItemFile(const QString& programFolder) { return QDir(programFolder).filePath(QStringLiteral("UseItem.CFG")); }

std::optional<QString> loadFolder(const QString& programFolder)
{
    const auto lines = readLines(folderFile(programFolder));
    if (!lines || lines->isEmpty() || lines->first().isEmpty())
        return std::nullopt;
    return lines->first();
}

bool saveFolder(const QString& programFolder, const QString& folder, QString* reason)
{
    const QByteArray bytes = Cp949::encode(folder);
    if (Cp949::decode(bytes) != folder) {
        if (reason) // the name would come back as another folder
            *reason = WholeFile::systemReason(EILSEQ);
        return false;
    }
    return WholeFile::write(folderFile(programFolder), bytes + "\r\n", reason);
}

int colorValue(const QColor& color)
{
    return color.red() + 256 * color.green() + 65536 * color.blue();
}

void SplitRgb(int colour, int* red, int* green, int* blue)
{
    // C++ division truncates toward zero and the remainder takes the
    // dividend's sign, as the colour format was defined.
    *red = colour % 256;
    *green = (colour / 256) % 256;
    *blue = (colour / 65536) % 256;
}

QColor colorOf(int value)
{
    int r = 0, g = 0, b = 0;
    SplitRgb(value, &r, &g, &b);
    return QColor(r, g, b);
}

bool loadChartColors(const QString& programFolder, const std::function<void(int, const QColor&)>& apply)
{
    const auto lines = readLines(colorFile(programFolder));
    if (!lines)
        return false;
    int lineNo = 0;
    for (const QString& line : *lines) {
        ++lineNo;
        // "series,colour", both whole numbers, the colour 0 to 16777215: a line
        // without ",", "1,abc", "2," or a colour out of range is damaged, and
        // every damaged line is logged before the loading ends.
        const int comma = int(line.indexOf(u','));
        bool ok = comma >= 0;
        const int series = ok ? Num::ToInt32(line.left(comma)) : 0;
        const int value = ok ? Num::ToInt32(line.mid(comma + 1), &ok) : 0;
        ok = ok && value >= 0 && value <= 0xFFFFFF && LeadingNumber(line.left(comma)).integer()
             && LeadingNumber(line.mid(comma + 1)).integer();
        if (!ok) {
            ErrLog::write(programFolder, 0, QStringLiteral("ChartColor.CFG refused: line %1").arg(lineNo),
                          QStringLiteral("LoadChartColors"));
            return false;
        }
        if (series >= 1 && series <= SeriesCount)
            apply(series, colorOf(value));
    }
    return true;
}

bool saveChartColors(const QString& programFolder, const std::array<QColor, SeriesCount>& colors, QString* reason)
{
    QByteArray bytes;
    for (int i = 0; i < SeriesCount; ++i)
        bytes += QByteArray::number(i + 1) + ',' + QByteArray::number(colorValue(colors[std::size_t(i)])) + "\r\n";
    return WholeFile::write(colorFile(programFolder), bytes, reason);
}

bool loadGrid(const QString& path, Spread& grid)
{
    // A grid of the target's size takes only a file of that size, checked
    // before anything of it is allocated.
    Spread file(grid.maxCols(), grid.maxRows());
    if (!file.loadGridFile(path))
        return false;
    for (int r = 1; r <= grid.maxRows(); ++r)
        for (int c = 1; c <= grid.maxCols(); ++c)
            grid.setText(c, r, file.text(c, r));
    return true;
}

bool saveGrid(const QString& path, const Spread& grid, QString* reason)
{
    return grid.saveGridFile(path, false, reason);
}

} // namespace GraphSettings
