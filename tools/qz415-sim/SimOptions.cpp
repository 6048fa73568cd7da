/*
 * Turns command-line text into SimOptions values: a comma-separated device list, and one "--fault"
 * value per call. Both functions report a bad input by returning false. Neither changes the
 * caller's data in that case: parseDeviceList assigns only a complete list, and applyFaultOption
 * writes to the options only just before it returns true.
 */
#include "SimOptions.h"

#include <QStringList>

// Builds a local list and assigns it only at the end, so a bad entry leaves devices as it was.
// Duplicates keep their first place: "5,1,5" gives 5,1. An empty part such as in "1,,2" is
// skipped, but a blank one such as "1, ,2" fails toInt.
bool parseDeviceList(const QString& text, QList<int>& devices)
{
    QList<int> out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 0 || n > 999)
            return false;
        if (!out.contains(n))
            out.append(n);
    }
    if (out.isEmpty())
        return false;
    devices = out;
    return true;
}

bool applyFaultOption(const QString& option, SimOptions& o, QString* error)
{
    // Splits at the first '=': "drop=3" gives kind "drop" and arg "3". Without '=' the arg is
    // empty, so ok is false.
    const int eq = option.indexOf(QLatin1Char('='));
    const QString kind = eq < 0 ? option : option.left(eq);
    const QString arg = eq < 0 ? QString() : option.mid(eq + 1);
    bool ok = false;
    const int n = arg.toInt(&ok);
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // split and noise take no argument, so "split=1" falls through to the unknown-fault message.
    if (kind == QLatin1String("split") && arg.isEmpty()) {
        o.split = true;
        return true;
    }
    if (kind == QLatin1String("noise") && arg.isEmpty()) {
        o.noise = true;
        return true;
    }
    // Each silent appends another device, duplicates included.
    if (kind == QLatin1String("silent")) {
        if (!ok || n < 0 || n > 999)
            return fail(QStringLiteral("silent needs a device number"));
        o.silentDevices.append(n);
        return true;
    }
    // The count-taking faults share one check through this pointer. A repeated option overwrites
    // the earlier count.
    int* every = nullptr;
    if (kind == QLatin1String("drop"))
        every = &o.dropEvery;
    else if (kind == QLatin1String("badsum"))
        every = &o.badSumEvery;
    else if (kind == QLatin1String("ng"))
        every = &o.ngEvery;
    else if (kind == QLatin1String("wrongcmd"))
        every = &o.wrongCmdEvery;
    else if (kind == QLatin1String("wrongaddr"))
        every = &o.wrongAddrEvery;
    if (!every)
        return fail(QStringLiteral("unknown fault: %1").arg(option));
    // Counts below 1 are refused: "drop=0" fails with a message naming drop.
    if (!ok || n < 1)
        return fail(QStringLiteral("%1 needs a count of 1 or more").arg(kind));
    *every = n;
    return true;
}
