// The readers of the small settings files in the program folder. The first
// byte chooses the file, the rest is its contents. Each reader either takes
// what the file holds or falls back to its defaults; none ever makes a value
// the file does not hold.

#include "DataLogger.h"
#include "DeviceList.h"
#include "FuzzInput.h"
#include "GraphSettings.h"
#include "LinkSettings.h"
#include "LockPassword.h"
#include "Spread.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {
const char* const kFiles[] = {"CommPort.CFG", "CommWait.TM",    "WriteLog.INI",  "PTN_Recv.OPT",
                              "CFG/Run.INI",  "CFG/SaveData.INI", "ChartColor.CFG", "QZ415_ID.INI"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QString folder = fuzzinput::folder();
    const int which = data[0] % int(std::size(kFiles));
    for (const char* name : kFiles)
        QFile::remove(QDir(folder).filePath(QLatin1String(name)));
    QFile::remove(QDir(folder).filePath(QStringLiteral("Err.LOG")));
    QDir(folder).mkpath(QStringLiteral("CFG"));
    const QString path = fuzzinput::writeFile(QLatin1String(kFiles[which]), data + 1, size - 1);
    if (path.isEmpty())
        return 0;

    switch (which) {
    case 0: {
        const LinkSettings::PortSettings s = LinkSettings::LoadCommPortCfg(folder);
        if (!s.PortText.startsWith(QLatin1Char('/')) && s.PortNumber < 1)
            std::abort();
        break;
    }
    case 1:
        LinkSettings::LoadCommWait(folder);
        break;
    case 2:
        LinkSettings::LoadWriteLogFlag(folder);
        break;
    case 3: {
        const int option = LinkSettings::LoadPtnRecvOpt(folder);
        if (option != 0 && option != 1)
            std::abort();
        break;
    }
    case 4: {
        const DeviceList::RunMode mode = DeviceList::readRunIni(folder);
        if (mode.devices.isEmpty())
            std::abort();
        for (const auto& d : mode.devices)
            if (d.number < 1 || d.number > 999)
                std::abort();
        break;
    }
    case 5: {
        DataLogger logger(folder);
        logger.LoadSaveDataCfg();
        if (logger.SaveInterval < 1)
            std::abort();
        break;
    }
    case 6:
        GraphSettings::loadChartColors(folder, [](int series, const QColor& color) {
            if (series < 1 || series > 6 || !color.isValid())
                std::abort();
        });
        break;
    default: {
        Spread pass(1, 1);
        if (pass.loadGridFile(path)) {
            const QString record = pass.text(1, 1);
            // A damaged record opens nothing; only a plain one is checked here
            // (a digest costs the hash's time).
            if (LockPassword::isDamaged(record) && LockPassword::isProtected(record))
                std::abort();
            if (!LockPassword::isProtected(record) && !LockPassword::isDamaged(record))
                LockPassword::verify(record, QStringLiteral("0"));
        }
        break;
    }
    }
    return 0;
}
