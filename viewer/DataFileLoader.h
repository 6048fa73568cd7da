#pragma once
// Reads data files for Plotwise's window off its thread: each read runs on a
// thread of its own (DataFile::load, which spreads the file over every core)
// and reports back on the window's thread. One read is current at a time:
// starting another, or stop(), ends the one under way at once, and a read so
// ended never reports. The destructor ends every read and waits for its
// thread, which stops within a moment: a read never waits on its file (the
// open does not wait, and a path that is no regular file, a FIFO, is refused
// before anything is read).

#include "DataFile.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class DataFileLoader : public QObject {
    Q_OBJECT
public:
    // A current read ended: the file read whole (data), or why it could not
    // be (data null).
    using Done = std::function<void(const QString& path, std::shared_ptr<DataFile> data, DataFile::Error error)>;

    explicit DataFileLoader(Done done, QObject* parent = nullptr);
    ~DataFileLoader() override;

    void start(const QString& path);
    void stop();
    bool isBusy() const { return m_current != nullptr; }

    // Called on a read's thread once the part of the file it reads is fixed,
    // before its lines are read (tests pause a read there, or add lines).
    using Sized = std::function<void(const QString& path)>;
    void setSized(Sized sized) { m_sized = std::move(sized); }

private:
    struct Job;
    void finished(Job* job);

    Done m_done;
    Sized m_sized;
    std::shared_ptr<Job> m_current;
    std::vector<std::shared_ptr<Job>> m_jobs; // every read whose thread is not yet joined
};
