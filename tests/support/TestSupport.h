#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

namespace testsupport {

// Folder of the fixtures (the tests/ folder of the source tree).
QString fixtureDir();
// Folder that holds the built programs (qz415-sim among them).
QString binDir();

// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

// Runs the Qt event loop until pred() holds or timeoutMs passes; returns pred().
bool waitFor(const std::function<bool()>& pred, int timeoutMs);

// Keys as a user types them: each goes to the control that has the focus
// then (start when none has it); a tab character is the Tab key.
void typeKeys(QWidget* start, const QString& keys);

// Runs the Qt event loop for about spanMs; returns the CPU time (ms) the
// calling thread used meanwhile and, in wallMs, the time that passed. An idle
// loop uses little of it; a loop that spins on an event uses nearly all.
qint64 eventLoopCpuMs(int spanMs, qint64* wallMs);

// Bytes from a hex string such as "02 30 30 31"; blanks are ignored.
QByteArray hex(const char* text);
// Two data bytes, high byte first, as a request carries a word.
QByteArray two(int hi, int lo);

} // namespace testsupport
