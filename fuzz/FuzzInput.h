#pragma once
// The fuzzer's input as a file: the readers under test take a path.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace fuzzinput {

// The one folder of this run (removed at exit).
inline QString folder()
{
    static QTemporaryDir dir;
    return dir.path();
}

// Writes the bytes as the file `name` of the folder, replacing it; its path,
// or an empty text when it cannot be written.
inline QString writeFile(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = QDir(folder()).filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return QString();
    return path;
}

} // namespace fuzzinput
