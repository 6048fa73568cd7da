#include "LinkSettings.h"

#include "Cp949.h"
#include "ErrLog.h"
#include "LeadingNumber.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>

#include <limits>

#ifndef QZ415_DEFAULT_LOCK_PASSWORD
#error "QZ415_DEFAULT_LOCK_PASSWORD is set in main/link/CMakeLists.txt"
#endif

namespace LinkSettings {

namespace {
QString inFolder(const QString& folder, const char* name) { return QDir(folder).filePath(QString::fromUtf8(name)); }
} // namespace

bool readLines(const QString& path, QStringList* lines, int maxLines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const bool bounded = maxLines >= 0;
    const int lineLimit = bounded ? kMaxLineBytes : std::numeric_limits<int>::max();
    const qint64 fileLimit = bounded ? qint64(maxLines) * (kMaxLineBytes + 2) : std::numeric_limits<qint64>::max();
    QStringList out;
    QByteArray line;
    // Reads one line into `line`, keeping at most lineLimit bytes of it;
    // false at the end of the file or past the bytes the wanted lines take.
    auto nextLine = [&]() -> bool {
        line.clear();
        bool any = false;
        char c = 0;
        while (f.pos() < fileLimit && f.getChar(&c)) {
            any = true;
            if (c == '\n')
                break;
            if (line.size() <= lineLimit)
                line.append(c);
        }
        if (line.endsWith('\r'))
            line.chop(1);
        line.truncate(lineLimit);
        return any;
    };
    while ((!bounded || out.size() < maxLines) && nextLine())
        out.append(Cp949::decode(line));
    if (f.error() != QFileDevice::NoError)
        return false;
    if (lines)
        *lines = out;
    return true;
}

bool writeLines(const QString& path, const QStringList& lines, QString* reason)
{
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += Cp949::encode(l);
        bytes += "\r\n";
    }
    return WholeFile::write(path, bytes, reason);
}

QString PortSettings::portPanelText() const
{
    return isPath() ? PortText : QStringLiteral("COM%1").arg(PortNumber);
}

QString PortSettings::settingsText() const
{
    return BaudText + QLatin1Char(',') + ParityText + QLatin1Char(',') + DataBitsText + QLatin1Char(',') + StopBitsText;
}

QString PortSettings::protocolText() const
{
    return UseFrameSum ? QStringLiteral("PC Link + crc") : QStringLiteral("PC Link");
}

PortSettings LoadCommPortCfg(const QString& programFolder)
{
    QStringList lines;
    if (!readLines(inFolder(programFolder, "CommPort.CFG"), &lines, kSettingsLines) || lines.size() < 6)
        return {};
    PortSettings s;
    // The port line as the dialog writes it: blanks around it do not count,
    // nor the case of "COM".
    const QString first = lines[0].trimmed();
    if (first.startsWith(QLatin1Char('/'))) {
        s.PortText = first;
        s.PortNumber = 0;
    } else {
        if (first.size() < 3)
            return {};
        const LeadingNumber num(first.mid(3));
        const auto n = num.rounded();
        if (!num.whole() || !n || *n < std::numeric_limits<qint16>::min() || *n > std::numeric_limits<qint16>::max())
            return {};
        // Only "COM" and a port number from 1 names a port: another word or
        // number is no port of the user's, whatever digits follow.
        if (!first.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) || !num.integer() || *n < 1) {
            ErrLog::write(programFolder, 0, QStringLiteral("CommPort.CFG refused: line 1"),
                          QStringLiteral("LoadCommPortCfg"));
            return {};
        }
        s.PortNumber = int(*n);
        s.PortText = QStringLiteral("COM%1").arg(s.PortNumber);
    }
    s.BaudText = lines[1];
    s.ParityText = lines[2];
    s.DataBitsText = lines[3];
    s.StopBitsText = lines[4];
    s.UseFrameSum = lines[5] == QLatin1String("PC Link + crc");
    return s;
}

void ResetCommWait(const QString& programFolder)
{
    writeLines(inFolder(programFolder, "CommWait.TM"), {QStringLiteral("0")});
}

int LoadCommWait(const QString& programFolder)
{
    QStringList lines;
    if (readLines(inFolder(programFolder, "CommWait.TM"), &lines, kSettingsLines) && !lines.isEmpty()) {
        bool ok = false;
        const int v = Num::ToInt32(lines[0], &ok);
        if (ok)
            return v;
    }
    ResetCommWait(programFolder);
    return 0;
}

int LoadPtnRecvOpt(const QString& programFolder)
{
    QStringList lines;
    if (!readLines(inFolder(programFolder, "PTN_Recv.OPT"), &lines, kSettingsLines) || lines.isEmpty())
        return 0;
    const auto v = LeadingNumber(lines[0]).rounded();
    return (v && *v == 1) ? 1 : 0;
}

QString ptnRecvOptPath(const QString& programFolder) { return inFolder(programFolder, "PTN_Recv.OPT"); }

bool SavePtnRecvOpt(const QString& programFolder, int option, QString* reason)
{
    return writeLines(ptnRecvOptPath(programFolder), {QString::number(option)}, reason);
}

void ResetWriteLogFlag(const QString& programFolder)
{
    writeLines(inFolder(programFolder, "WriteLog.INI"), {QStringLiteral("0")});
}

bool LoadWriteLogFlag(const QString& programFolder)
{
    QStringList lines;
    if (!readLines(inFolder(programFolder, "WriteLog.INI"), &lines, kSettingsLines) || lines.isEmpty()) {
        ResetWriteLogFlag(programFolder);
        return false;
    }
    return Num::Val(lines[0]) > 0;
}

int replyTimeoutMs(const QString& baudText, int commWaitMs)
{
    static const struct { const char* baud; int base; } table[] = {
        {"115200", 500}, {"57600", 600}, {"38400", 700}, {"19200", 800},
        {"9600", 1200},  {"4800", 1000}, {"2400", 1100}, {"1200", 1200},
    };
    for (const auto& row : table) {
        if (baudText == QLatin1String(row.baud)) {
            // A hand-edited addition must not stop the timer: keep 1 ms .. 1 hour.
            const qint64 ms = qint64(row.base) + commWaitMs;
            return int(qBound<qint64>(qint64(1), ms, qint64(3600) * 1000));
        }
    }
    return 500;
}

int whoReplyWaitMs(const QString& baudText, int previous)
{
    static const struct { const char* baud; int wait; } table[] = {
        {"115200", 100}, {"57600", 120}, {"38400", 140}, {"19200", 160},
        {"9600", 200},   {"4800", 300},  {"2400", 400},  {"1200", 500},
    };
    for (const auto& row : table)
        if (baudText == QLatin1String(row.baud))
            return row.wait;
    return previous;
}

QString defaultLockPassword() { return QStringLiteral(QZ415_DEFAULT_LOCK_PASSWORD); }

} // namespace LinkSettings
