/*
 * Carries out the device and file steps of one upload. SendUploadCommand opens a write pipe, sends
 * the command and closes the pipe each time it is called. ReadBlockThread, on a worker, reads one
 * block, turns its records into lines and appends them to the temporary output file.
 * CreateOutputFile, CommitOutputFile and DiscardOutputFile manage that temporary: ownsPart_
 * decides whether it may be renamed or unlinked, and writeFailed_/writeError_ keep the first
 * failure across all these steps. pipeMutex_ guards ReadPipe between the worker and the dialog
 * thread's cancel and close.
 */
#include "UploaderApp.h"

#include "UploadFormat.h"
#include "WholeFile.h"
#include "WriteAll.h"

#include <QFile>

#include <cerrno>
#include <new>

#include <unistd.h>

UploaderApp::UploaderApp(const std::string& programFolder) : usb_(programFolder)
{
}

UploaderApp::~UploaderApp()
{
    // The read pipe is closed first. The temporary is removed only if this object still owns it.
    CloseReadPipe();
    WritePipe.reset();
    DiscardOutputFile();
}

UploaderApp::CommandResult UploaderApp::SendUploadCommand()
{
    bool busy = false;
    WritePipe = usb_.OpenPipe("PIPE01", &DevicePath, nullptr, &busy);
    if (!WritePipe)
        return busy ? CommandResult::DeviceBusy : CommandResult::PipeNotOpened;
    const auto& command = UploadFormat::UploadCommand();
    const bool ok = WritePipe->write(command.data(), static_cast<int>(command.size()), 1000);
    WritePipe.reset();
    return ok ? CommandResult::Sent : CommandResult::NotSent;
}

std::string UploaderApp::PartFileName(const std::string& totalFileName)
{
    return totalFileName + ".qz415-part";
}

void UploaderApp::RemoveLeftovers(const std::string& folder)
{
    WholeFile::removeLeftovers(QFile::decodeName(folder.c_str()),
                               {QStringLiteral("*.qz415-part"), QStringLiteral("*.qz415-sort")});
}

void UploaderApp::NoteWriteFailure(int error)
{
    // Only the first failure's number is kept. An errno of 0 becomes EIO, so WriteError() is
    // non-zero whenever OutputWriteFailed() is true.
    if (!writeFailed_)
        writeError_ = error ? error : EIO;
    writeFailed_ = true;
}

bool UploaderApp::CreateOutputFile(const std::string& totalFileName)
{
    // Any earlier attempt's temporary is removed, and its failure state is reset, before a new one
    // is made.
    DiscardOutputFile();
    RecordCount = 0;
    writeFailed_ = false;
    writeError_ = 0;
    totalFileName_ = totalFileName;
    const QString part = QFile::decodeName(PartFileName(totalFileName).c_str());
    // Held while it is written: another Logfetch's start never takes it for a killed run's.
    const int fd = WholeFile::openHeld(part);
    // On success the stream owns the descriptor. If fdopen fails, the name is unlinked while the
    // descriptor still holds it, and only then is it closed.
    OutputFile = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!OutputFile) {
        NoteWriteFailure(errno);
        if (fd >= 0) {
            ::unlink(QFile::encodeName(part).constData());
            ::close(fd);
        }
        return false;
    }
    ownsPart_ = true;
    // Written through its descriptor only (WriteAll): the stream holds no data.
    std::setvbuf(OutputFile, nullptr, _IONBF, 0);
    return true;
}

void UploaderApp::CloseOutputFile()
{
    if (OutputFile) {
        if (std::fclose(OutputFile) != 0)
            NoteWriteFailure(errno);
        OutputFile = nullptr;
    }
}

bool UploaderApp::CommitOutputFile()
{
    if (!ownsPart_) {
        NoteWriteFailure(EBADF);
        return false;
    }
    // The data reaches the disk before the rename, so the day's name never points at unsynced
    // lines.
    if (::fdatasync(fileno(OutputFile)) != 0)
        NoteWriteFailure(errno);
    // Renamed while still held: the name moved is the file written here.
    if (!writeFailed_ && std::rename(PartFileName(totalFileName_).c_str(), totalFileName_.c_str()) != 0)
        NoteWriteFailure(errno);
    if (writeFailed_) {
        DiscardOutputFile();
        return false;
    }
    // This is cleared before the close, so a later DiscardOutputFile (the destructor or the next
    // attempt) never unlinks the name, which now belongs to the day's file.
    ownsPart_ = false;
    CloseOutputFile();
    return true;
}

void UploaderApp::DiscardOutputFile()
{
    // Removed while still held: the name removed is the file made here, never another Logfetch's.
    if (ownsPart_)
        ::unlink(PartFileName(totalFileName_).c_str());
    ownsPart_ = false;
    CloseOutputFile();
}

void UploaderApp::CancelBlockRead()
{
    std::lock_guard<std::mutex> lock(pipeMutex_);
    // cancel_ is set under the same mutex that ReadBlockThread uses when it stores the pipe, so a
    // pipe opened after this point is cancelled there.
    cancel_ = true;
    if (ReadPipe)
        ReadPipe->cancel();
}

void UploaderApp::CloseReadPipe()
{
    std::lock_guard<std::mutex> lock(pipeMutex_);
    ReadPipe.reset();
}

void UploaderApp::BeginBlockRead()
{
    cancel_ = false;
    UploadStatus = StatusRunning;
}

void UploaderApp::ReadBlockThread()
{
    UploadStatus = StatusRunning;
    std::unique_ptr<UploadFormat::UploadBlock> block;
    try {
        // The 57,600-byte block lives on the heap. A failed allocation ends the read as
        // StatusNoMemory before the device is touched.
        block = std::make_unique<UploadFormat::UploadBlock>();
    } catch (const std::bad_alloc&) {
        UploadStatus = StatusNoMemory;
        return;
    }

    std::string path;
    std::unique_ptr<UsbPipe> pipe = usb_.OpenPipe("PIPE00", &path, &cancel_);
    {
        std::lock_guard<std::mutex> lock(pipeMutex_);
        if (!path.empty())
            DevicePath = path;
        ReadPipe = std::move(pipe);
        // This covers a cancel that arrived while OpenPipe was running, before ReadPipe was set.
        if (ReadPipe && cancel_)
            ReadPipe->cancel();
    }
    // The read runs outside the mutex, so CancelBlockRead can lock it and cancel the pipe while
    // the read waits.
    const int got = ReadPipe ? ReadPipe->read(block->data(), static_cast<int>(block->size())) : -1;
    if (got < 0) {
        CloseReadPipe();
        UploadStatus = StatusReadFailed;
        return;
    }

    // Only whole records of the bytes delivered hold samples; a block shorter
    // than a full one ends the data like an end mark.
    const std::size_t records = static_cast<std::size_t>(got) / UploadFormat::UploadRecordSize;
    // For example, 1,600 bytes delivered give 100 records, fewer than 3600, so this block is the
    // last one.
    bool endOfData = records < UploadFormat::UploadBlockRecords;
    std::string lines;
    lines.reserve(records * 72);
    for (std::size_t i = 0; i < records; ++i) {
        const auto record = UploadFormat::UploadRecord::parse(block->data() + i * UploadFormat::UploadRecordSize);
        // A zero stamp in record 0 or 1 is skipped. From record 2 on, a zero stamp ends the data,
        // and the records after it are ignored.
        if (record.time == 0) {
            if (i < 2)
                continue;
            endOfData = true;
            break;
        }
        // RecordCount is not reset per block, so the serials run on from 1 across all blocks of
        // one attempt.
        lines += UploadFormat::UploaderLine(record, RecordCount + 1);
        ++RecordCount;
    }
    if (!lines.empty() && (!OutputFile || !WriteAll(fileno(OutputFile), lines.data(), lines.size()))) {
        // The disk is full or the folder went read-only: nothing more is read.
        NoteWriteFailure(OutputFile ? errno : EBADF);
        CloseReadPipe();
        UploadStatus = StatusFileFailed;
        return;
    }

    if (!endOfData) {
        CloseReadPipe();
        UploadStatus = StatusBlockFull;
        return;
    }
    // A file that is non-empty after all blocks of the attempt ends as StatusEndOfData. An empty
    // file, or none, ends as StatusNoData.
    const long size = OutputFile ? std::ftell(OutputFile) : 0;
    CloseReadPipe();
    UploadStatus = size > 0 ? StatusEndOfData : StatusNoData;
}
