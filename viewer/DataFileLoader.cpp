/*
 * Each start makes a Job holding the path, its stop control and its thread. The thread reads into
 * a new DataFile and posts finished back to the loader's thread. There the job is looked up in
 * m_jobs, joined and dropped. Only the job still held in m_current reports through m_done; a
 * stopped or replaced job is joined without a word.
 */
#include "DataFileLoader.h"

#include <algorithm>
#include <system_error>
#include <thread>

struct DataFileLoader::Job {
    QString path;
    DataFile::Control control;
    std::thread thread;
    std::shared_ptr<DataFile> data; // set by the thread before it reports
    DataFile::Error error = DataFile::Error::None;
};

DataFileLoader::DataFileLoader(Done done, QObject* parent) : QObject(parent), m_done(std::move(done)) {}

DataFileLoader::~DataFileLoader()
{
    // Every read is told to stop before any is joined, so they wind down together rather than one
    // after another.
    for (const auto& job : m_jobs)
        job->control.stop = true;
    for (const auto& job : m_jobs)
        if (job->thread.joinable())
            job->thread.join();
}

void DataFileLoader::start(const QString& path)
{
    stop();
    auto job = std::make_shared<Job>();
    job->path = path;
    if (m_sized)
        job->control.sized = [sized = m_sized, path] { sized(path); };
    // The thread holds a plain pointer: the Job stays alive in m_jobs until finished has joined
    // that thread.
    Job* const j = job.get();
    try {
        job->thread = std::thread([this, j] {
            auto data = std::make_shared<DataFile>();
            if (data->load(j->path, &j->error, &j->control))
                j->data = std::move(data);
            // Queued to the loader's thread with the loader as context, so the call is dropped if
            // the loader is gone by then.
            QMetaObject::invokeMethod(this, [this, j] { finished(j); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        m_done(path, nullptr, DataFile::Error::Read); // no thread to read on
        return;
    }
    m_jobs.push_back(job);
    m_current = job;
}

void DataFileLoader::stop()
{
    if (!m_current)
        return;
    m_current->control.stop = true;
    m_current.reset();
}

void DataFileLoader::finished(Job* job)
{
    const auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [job](const auto& j) { return j.get() == job; });
    if (it == m_jobs.end())
        return;
    const std::shared_ptr<Job> done = *it;
    m_jobs.erase(it);
    done->thread.join(); // it has nothing left to do but end
    if (done != m_current)
        return; // ended or replaced: it reports nothing
    m_current.reset();
    m_done(done->path, std::move(done->data), done->error);
}
