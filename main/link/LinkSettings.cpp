/*
 * Reads and writes the small settings files in the program folder as CP949 text lines, checks the
 * six port-setting texts, and works out the reply waits from the baud text. readLines and
 * writeLines are the base every loader and saver goes through. Each Load* reads at most
 * kSettingsLines lines and falls back to a default; LoadCommWait and LoadWriteLogFlag also rewrite
 * their file as "0" when it fails. portSettingsFrom is the one check LoadCommPortCfg applies to
 * CommPort.CFG. replyTimeoutMs and whoReplyWaitMs look the baud text up in fixed tables.
 */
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
    // A bounded read limits both each line and the file position. For example, maxLines 16 gives a
    // fileLimit of 16 × 514 = 8224 bytes, and reading stops there even in the middle of a line.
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
            // One byte past lineLimit is kept so that a CR just after a full-length line can still
            // be chopped. For example, 512 bytes plus CR hold 513 bytes, the CR is dropped, and
            // 512 remain; a longer line is cut to 512 by the truncate below.
            if (line.size() <= lineLimit)
                line.append(c);
        }
        if (line.endsWith('\r'))
            line.chop(1);
        line.truncate(lineLimit);
        // Any byte read makes a line, so a bare LF gives an empty line. A line end just before the
        // end of the file reads nothing more and starts no line.
        return any;
    };
    while ((!bounded || out.size() < maxLines) && nextLine())
        out.append(Cp949::decode(line));
    // A read error returns false before *lines is set, so the caller never gets part of a file.
    if (f.error() != QFileDevice::NoError)
        return false;
    if (lines)
        *lines = out;
    return true;
}

namespace {
QByteArray linesBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += Cp949::encode(l);
        bytes += "\r\n";
    }
    return bytes;
}
} // namespace

bool writeLines(const QString& path, const QStringList& lines, QString* reason)
{
    return WholeFile::write(path, linesBytes(lines), reason);
}

void writeLines(const QString& path, const QStringList& lines, QObject* context,
                std::function<void(bool ok, const QString& reason)> done)
{
    WholeFile::write(path, linesBytes(lines), context, std::move(done));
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

std::optional<PortSettings> portSettingsFrom(const QStringList& six, QString* why, int* line)
{
    const auto refuse = [&](int at, const char* sentence) -> std::optional<PortSettings> {
        if (why)
            *why = QString::fromUtf8(sentence);
        if (line)
            *line = at;
        return std::nullopt;
    };
    if (six.size() < 6)
        return refuse(six.size() + 1, "통신포트 설정이 모자랍니다.");
    // Only ASCII digits are taken, with no sign or blanks. Anything else, or a number too large
    // for toInt, gives 0, which the "< 1" checks below refuse.
    const auto wholeFromOne = [](const QString& text) {
        bool ok = !text.isEmpty();
        for (const QChar c : text)
            ok = ok && c.isDigit() && c.unicode() < 128;
        const int n = ok ? text.toInt(&ok) : 0;
        return ok ? n : 0;
    };
    PortSettings s;
    const QString port = six[0].trimmed();
    if (port.startsWith(QLatin1Char('/'))) {
        s.PortText = port;
        s.PortNumber = 0;
    } else {
        // "COM" in any case and a port number from 1 (blanks before it do not count).
        const LeadingNumber num(port.mid(3));
        // The port text is rebuilt from the number, so a trimmed "com3" becomes PortText "COM3"
        // with PortNumber 3. Numbers above the qint16 range are refused.
        const auto n = num.rounded();
        if (!port.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) || !num.whole() || !num.integer() || !n
            || *n < 1 || *n > std::numeric_limits<qint16>::max())
            return refuse(1, "통신포트는 COM1과 같이 COM 뒤에 1 이상의 번호를 쓰거나, /dev/ttyUSB0과 같이 "
                             "/로 시작하는 장치 경로를 쓰십시오.");
        s.PortNumber = int(*n);
        s.PortText = QStringLiteral("COM%1").arg(s.PortNumber);
    }
    s.BaudText = six[1].trimmed();
    if (wholeFromOne(s.BaudText) < 1)
        return refuse(2, "통신속도는 9600과 같이 1 이상의 정수로 쓰십시오.");
    s.ParityText = six[2].trimmed();
    // The parity must be exactly one letter from the list, in either case.
    if (s.ParityText.size() != 1 || !QStringLiteral("NEOMSneoms").contains(s.ParityText))
        return refuse(3, "패리티비트는 N, E, O, M, S 가운데 하나로 쓰십시오.");
    s.DataBitsText = six[3].trimmed();
    // The size check refuses texts such as "08", which wholeFromOne would read as 8.
    if (wholeFromOne(s.DataBitsText) < 5 || wholeFromOne(s.DataBitsText) > 8 || s.DataBitsText.size() != 1)
        return refuse(4, "데이터비트는 5, 6, 7, 8 가운데 하나로 쓰십시오.");
    s.StopBitsText = six[4].trimmed();
    if (s.StopBitsText != QLatin1String("1") && s.StopBitsText != QLatin1String("1.5")
        && s.StopBitsText != QLatin1String("2"))
        return refuse(5, "스톱비트는 1, 1.5, 2 가운데 하나로 쓰십시오.");
    // The protocol is compared untrimmed; any other text means framing without the sum.
    s.UseFrameSum = six[5] == QLatin1String("PC Link + crc");
    return s;
}

PortSettings LoadCommPortCfg(const QString& programFolder)
{
    QStringList lines;
    // When the file is unreadable or has fewer than six lines, the PortSettings defaults are used
    // and nothing is logged.
    if (!readLines(inFolder(programFolder, "CommPort.CFG"), &lines, kSettingsLines) || lines.size() < 6)
        return {};
    // A text the port dialog would not take is no setting of the user's: the defaults, and a line in Err.LOG.
    int line = 0;
    const std::optional<PortSettings> s = portSettingsFrom(lines, nullptr, &line);
    if (!s) {
        ErrLog::write(programFolder, 0, QStringLiteral("CommPort.CFG refused: line %1").arg(line),
                      QStringLiteral("LoadCommPortCfg"));
        return {};
    }
    return *s;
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
        // When the first line does not convert, control falls through, so the file is rewritten as
        // "0" and 0 is returned.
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
    // Only a value that rounds to 1 picks option 1; any other value, 2 included, gives 0.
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
    // A line that is present is never rewritten; only a missing file or one with no lines is
    // reset.
    if (!readLines(inFolder(programFolder, "WriteLog.INI"), &lines, kSettingsLines) || lines.isEmpty()) {
        ResetWriteLogFlag(programFolder);
        return false;
    }
    // Any first-line value above zero turns the trace on.
    return Num::Val(lines[0]) > 0;
}

int replyTimeoutMs(const QString& baudText, int commWaitMs)
{
    static const struct { const char* baud; int base; } table[] = {
        {"115200", 500}, {"57600", 600}, {"38400", 700}, {"19200", 800},
        {"9600", 1200},  {"4800", 1000}, {"2400", 1100}, {"1200", 1200},
    };
    for (const auto& row : table) {
        // The baud text must match a table entry exactly. For example, "9600" with a CommWait of
        // 300 gives 1200 + 300 = 1500 ms. A baud text outside the table returns 500 and ignores
        // the addition.
        if (baudText == QLatin1String(row.baud)) {
            // A hand-edited addition must not stop the timer: keep 1 ms .. 1 hour.
            const qint64 ms = qint64(row.base) + commWaitMs;
            // The sum is taken in 64 bits before clamping. For example, "115200" with an addition
            // of -2000 gives 1 ms, not a negative interval.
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
    // Unlike replyTimeoutMs, an unknown baud text keeps the caller's current wait rather than a
    // fixed default.
    for (const auto& row : table)
        if (baudText == QLatin1String(row.baud))
            return row.wait;
    return previous;
}

// The #error above stops the build when the macro is missing, so this function always has a value
// to return.
QString defaultLockPassword() { return QStringLiteral(QZ415_DEFAULT_LOCK_PASSWORD); }

} // namespace LinkSettings
