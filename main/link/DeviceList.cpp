/*
 * Builds the controller list from CFG/Run.INI and keeps its per-device vectors in step.
 * readRunIniFile reads the raw lines into a RunIniFile, and runModeOf turns that into a RunMode.
 * On an unreadable, short or empty-list file, runModeOf falls back to the single device 1, so the
 * list always has at least one device numbered 1..999. readRunIni joins the two and notes a
 * damaged single-device line in Err.LOG. apply rebuilds the list and the status grid from a
 * RunMode, and runIniLines gives the file's lines back in the same shape.
 */
#include "DeviceList.h"

#include "ErrLog.h"
#include "LeadingNumber.h"
#include "LinkSettings.h"
#include "Spread.h"

#include <QDir>

int DeviceList::indexOfNumber(int number) const { return int(DeviceNumbers.indexOf(number)); }

// The six vectors are indexed alike, so clear and append must touch every one of them; a vector
// left out would shift its indices against DeviceNumbers.
void DeviceList::clear()
{
    DeviceNumbers.clear();
    DeviceTexts.clear();
    DeviceOnline.clear();
    DeviceRunning.clear();
    DevModeText.clear();
    CurrentValuesRead.clear();
}

void DeviceList::append(int number, const QString& text)
{
    DeviceNumbers.append(number);
    DeviceTexts.append(text);
    DeviceOnline.append(false);
    DeviceRunning.append(false);
    DevModeText.append(QString());
    CurrentValuesRead.append(false);
}

namespace {
constexpr int kMinDevice = 1;
constexpr int kMaxDevice = DeviceList::MaxDevices;

// The fallback is single mode with one device, marked readOk false so a caller can tell it from a
// real file.
DeviceList::RunMode fallback(int number)
{
    DeviceList::RunMode m;
    m.multi = false;
    m.readOk = false;
    m.devices.append({number, QString::number(number), QString()});
    return m;
}
} // namespace

QString DeviceList::runIniPath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("CFG/Run.INI"));
}

DeviceList::RunIniFile DeviceList::readRunIniFile(const QString& programFolder)
{
    QDir(programFolder).mkpath(QStringLiteral("CFG"));
    RunIniFile f;
    QStringList lines;
    // Mode, single device, then at most one line per device number.
    if (!LinkSettings::readLines(runIniPath(programFolder), &lines, 2 + MaxDevices))
        return f;
    f.readOk = true;
    f.linesRead = int(lines.size());
    if (!lines.isEmpty())
        f.modeWord = lines[0];
    if (lines.size() >= 2)
        f.numberText = lines[1];
    // Line k names device k - 1 and fills slot k - 2, so k stops at 1000 (device 999).
    for (int k = 2; k < lines.size() && k - 1 <= MaxDevices; ++k) {
        const QStringList fields = lines[k].split(QLatin1Char('\t'));
        if (fields.size() < 2)
            continue; // no TAB: the row keeps its defaults
        f.marks[k - 2] = fields[0];
        f.texts[k - 2] = fields[1];
    }
    return f;
}

QStringList DeviceList::runIniLines(const RunIniFile& file)
{
    // Mode word, number, then one row per device: 2 + 999 = 1001 lines.
    QStringList lines{file.modeWord, file.numberText};
    for (int i = 0; i < MaxDevices; ++i)
        lines << file.marks.value(i) + QLatin1Char('\t') + file.texts.value(i);
    return lines;
}

DeviceList::RunMode DeviceList::readRunIni(const QString& programFolder)
{
    bool damaged = false;
    RunMode mode = runModeOf(readRunIniFile(programFolder), &damaged);
    if (damaged)
        ErrLog::write(programFolder, 0, QStringLiteral("Run.INI refused: line 2"), QStringLiteral("LoadRunMode"));
    return mode;
}

DeviceList::RunMode DeviceList::runModeOf(const RunIniFile& file, bool* damaged)
{
    if (damaged)
        *damaged = false;
    if (!file.readOk || file.linesRead < 2)
        return fallback(1);

    RunMode m;
    m.multi = file.modeWord == QStringLiteral("멀티운전");
    if (!m.multi) {
        // A device number is a whole number: "5x" names no device.
        if (!LeadingNumber(file.numberText).integer()) {
            if (damaged)
                *damaged = true;
            return fallback(1);
        }
        bool ok = false;
        const int n = Num::ToInt32(file.numberText, &ok);
        // A number no frame can carry is read like an unreadable line.
        if (!ok || n < kMinDevice || n > kMaxDevice)
            return fallback(1);
        m.devices.append({n, file.numberText, QString()});
        return m;
    }
    // Only an exact "O" mark puts a device in use; its shown text is its own number.
    for (int i = 0; i < MaxDevices; ++i) {
        if (file.marks.value(i) == QLatin1String("O"))
            m.devices.append({i + 1, QString::number(i + 1), file.texts.value(i)});
    }
    if (m.devices.isEmpty())
        return fallback(1); // a multi list without any device in use
    return m;
}

void DeviceList::apply(const RunMode& mode, Spread& sprdStatus)
{
    clear();
    MultiMode = mode.multi;
    sprdStatus.setMaxRows(0);
    sprdStatus.setMaxRows(int(mode.devices.size()));
    // Grid rows are 1-based, so row = list index + 1, matching setLinkState elsewhere.
    int row = 1;
    for (const auto& e : mode.devices) {
        append(e.number, e.text);
        sprdStatus.setText(1, row, e.shown);
        sprdStatus.setText(2, row, QString());
        sprdStatus.setBackColor(2, row, QColor());
        ++row;
    }
}
