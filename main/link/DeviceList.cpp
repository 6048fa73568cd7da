#include "DeviceList.h"

#include "LeadingNumber.h"
#include "LinkSettings.h"
#include "Spread.h"

#include <QDir>

int DeviceList::indexOfNumber(int number) const { return int(DeviceNumbers.indexOf(number)); }

void DeviceList::clear()
{
    DeviceNumbers.clear();
    DeviceTexts.clear();
    DeviceOnline.clear();
    DeviceRunning.clear();
    DevModeText.clear();
}

void DeviceList::append(int number, const QString& text)
{
    DeviceNumbers.append(number);
    DeviceTexts.append(text);
    DeviceOnline.append(false);
    DeviceRunning.append(false);
    DevModeText.append(QString());
}

namespace {
constexpr int kMinDevice = 1;
constexpr int kMaxDevice = 999;

DeviceList::RunMode fallback(int number)
{
    DeviceList::RunMode m;
    m.multi = false;
    m.readOk = false;
    m.devices.append({number, QString::number(number), QString()});
    return m;
}
} // namespace

DeviceList::RunMode DeviceList::readRunIni(const QString& programFolder)
{
    QDir(programFolder).mkpath(QStringLiteral("CFG"));
    QStringList lines;
    if (!LinkSettings::readLines(QDir(programFolder).filePath(QStringLiteral("CFG/Run.INI")), &lines)
        || lines.size() < 2)
        return fallback(1);

    RunMode m;
    m.multi = lines[0] == QStringLiteral("멀티운전");
    if (!m.multi) {
        bool ok = false;
        const int n = Num::ToInt32(lines[1], &ok);
        // A number no frame can carry is read like an unreadable line.
        if (!ok || n < kMinDevice || n > kMaxDevice)
            return fallback(1);
        m.devices.append({n, lines[1], QString()});
        return m;
    }
    for (int k = 2; k < lines.size(); ++k) {
        const int number = k - 1;
        if (number > kMaxDevice)
            break; // lines past device 999 name no device
        const QStringList fields = lines[k].split(QLatin1Char('\t'));
        if (fields[0] != QLatin1String("O"))
            continue;
        if (fields.size() < 2)
            return fallback(number);
        m.devices.append({number, QString::number(number), fields[1]});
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
    int row = 1;
    for (const auto& e : mode.devices) {
        append(e.number, e.text);
        sprdStatus.setText(1, row, e.shown);
        sprdStatus.setText(2, row, QString());
        sprdStatus.setBackColor(2, row, QColor());
        ++row;
    }
}
