#pragma once
// The small settings files of the main program and the values worked out
// from them. Every reader takes the program folder and falls back to the
// defaults when its file is missing or cannot be read.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

namespace LinkSettings {

// Lines of a text file in CP949, CR LF or LF ended; false when it cannot be
// read. A line end after the last line does not start another line.
// Settings lines are short: with maxLines >= 0 at most maxLines lines are
// read, each cut to kMaxLineBytes bytes, and no more than
// maxLines x (kMaxLineBytes + 2) bytes of the file, so an overlong line can
// use up the room of the lines after it. A negative maxLines reads the whole
// file.
constexpr int kMaxLineBytes = 512;
constexpr int kSettingsLines = 16; // enough for every small settings file
bool readLines(const QString& path, QStringList* lines, int maxLines = -1);
// Writes the lines, each followed by CR LF, in CP949, replacing the file whole; on failure the earlier file
// stays and `reason` holds the system's reason.
bool writeLines(const QString& path, const QStringList& lines, QString* reason = nullptr);
// writeLines for code that may run while a save waits for the folder: `done` gets the outcome when this save
// ends, unless `context` is gone by then (WholeFile::write with a callback).
void writeLines(const QString& path, const QStringList& lines, QObject* context,
                std::function<void(bool ok, const QString& reason)> done);

// CommPort.CFG: port, baud, parity, data bits, stop bits, protocol.
struct PortSettings {
    QString PortText = QStringLiteral("COM1"); // line 1, trimmed: "COMn" (any case) or an absolute device path
    int PortNumber = 1;                         // n of "COMn"; 0 for a path
    QString BaudText = QStringLiteral("115200");
    QString ParityText = QStringLiteral("N");
    QString DataBitsText = QStringLiteral("8");
    QString StopBitsText = QStringLiteral("1");
    bool UseFrameSum = false;

    bool isPath() const { return PortText.startsWith(QLatin1Char('/')); }
    // Status bar panel 1: "COM" + number, or the path.
    QString portPanelText() const;
    // Status bar panel 2: "baud,parity,data,stop".
    QString settingsText() const;
    // Status bar panel 6.
    QString protocolText() const;
};
// The port settings that the six texts of CommPort.CFG (or of the port dialog's boxes) name, or nothing,
// with `why` the refusal (a sentence that names the item) and `line` the line refused. Each text counts trimmed
// (the protocol as it stands): the port "COM" (any case) and a whole number from 1, or an absolute device path;
// the baud a whole number from 1; the parity N, E, O, M or S (any case); the data bits 5 to 8; the stop bits 1,
// 1.5 or 2. Only the exact protocol "PC Link + crc" turns the frame sum on. The reader at start-up and the port
// dialog take the same texts.
std::optional<PortSettings> portSettingsFrom(const QStringList& six, QString* why = nullptr, int* line = nullptr);
PortSettings LoadCommPortCfg(const QString& programFolder);

// CommWait.TM: reply-wait addition in ms; rewritten as "0" when unreadable.
int LoadCommWait(const QString& programFolder);
void ResetCommWait(const QString& programFolder);

// PTN_Recv.OPT: pattern-data source option, 0 (controller) or 1 (file).
int LoadPtnRecvOpt(const QString& programFolder);
// Writes the option; false (and the reason) when the file cannot be written.
bool SavePtnRecvOpt(const QString& programFolder, int option, QString* reason = nullptr);
QString ptnRecvOptPath(const QString& programFolder);

// WriteLog.INI: trace switch; rewritten as "0" when missing or empty.
bool LoadWriteLogFlag(const QString& programFolder);
void ResetWriteLogFlag(const QString& programFolder);

// Reply time-out of the engine by baud text plus the reply-wait addition;
// 500 ms without the addition for a baud text outside the table. Kept within
// what a timer takes.
int replyTimeoutMs(const QString& baudText, int commWaitMs);
// Wait before reading a WHO reply, by baud text; `previous` for a text
// outside the table.
int whoReplyWaitMs(const QString& baudText, int previous);

// Lock password of the System menu while QZ415_ID.INI holds none. Its value
// is the build setting QZ415_DEFAULT_LOCK_PASSWORD (main/link/CMakeLists.txt).
QString defaultLockPassword();

} // namespace LinkSettings
