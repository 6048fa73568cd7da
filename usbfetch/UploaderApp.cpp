#include "UploaderApp.h"

#include "UploadFormat.h"

#include <new>

UploaderApp::UploaderApp(const std::string& programFolder) : usb_(programFolder)
{
}

UploaderApp::~UploaderApp()
{
    CloseReadPipe();
    WritePipe.reset();
    CloseOutputFile();
}

UploaderApp::CommandResult UploaderApp::SendUploadCommand()
{
    WritePipe = usb_.OpenPipe("PIPE01", &DevicePath);
    if (!WritePipe)
        return CommandResult::PipeNotOpened;
    const auto& command = UploadFormat::UploadCommand();
    const bool ok = WritePipe->write(command.data(), static_cast<int>(command.size()), 1000);
    WritePipe.reset();
    return ok ? CommandResult::Sent : CommandResult::NotSent;
}

std::string UploaderApp::PartFileName(const std::string& totalFileName)
{
    return totalFileName + ".part";
}

bool UploaderApp::CreateOutputFile(const std::string& totalFileName)
{
    CloseOutputFile();
    RecordCount = 0;
    writeFailed_ = false;
    totalFileName_ = totalFileName;
    OutputFile = std::fopen(PartFileName(totalFileName).c_str(), "wb");
    return OutputFile != nullptr;
}

void UploaderApp::CloseOutputFile()
{
    if (OutputFile) {
        if (std::fclose(OutputFile) != 0)
            writeFailed_ = true;
        OutputFile = nullptr;
    }
}

bool UploaderApp::CommitOutputFile()
{
    CloseOutputFile();
    if (writeFailed_)
        return false;
    return std::rename(PartFileName(totalFileName_).c_str(), totalFileName_.c_str()) == 0;
}

void UploaderApp::DiscardOutputFile()
{
    CloseOutputFile();
    if (!totalFileName_.empty())
        std::remove(PartFileName(totalFileName_).c_str());
}

void UploaderApp::CancelBlockRead()
{
    std::lock_guard<std::mutex> lock(pipeMutex_);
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
        if (ReadPipe && cancel_)
            ReadPipe->cancel();
    }
    const int got = ReadPipe ? ReadPipe->read(block->data(), static_cast<int>(block->size())) : -1;
    if (got < 0) {
        CloseReadPipe();
        UploadStatus = StatusReadFailed;
        return;
    }

    // Only whole records of the bytes delivered hold samples; a block shorter
    // than a full one ends the data like an end mark.
    const std::size_t records = static_cast<std::size_t>(got) / UploadFormat::UploadRecordSize;
    bool endOfData = records < UploadFormat::UploadBlockRecords;
    for (std::size_t i = 0; i < records; ++i) {
        const auto record = UploadFormat::UploadRecord::parse(block->data() + i * UploadFormat::UploadRecordSize);
        if (record.time == 0) {
            if (i < 2)
                continue;
            endOfData = true;
            break;
        }
        const std::string line = UploadFormat::UploaderLine(record, RecordCount + 1);
        if (!OutputFile || std::fwrite(line.data(), 1, line.size(), OutputFile) != line.size())
            writeFailed_ = true;
        ++RecordCount;
    }

    if (!endOfData) {
        CloseReadPipe();
        UploadStatus = StatusBlockFull;
        return;
    }
    long size = 0;
    if (OutputFile) {
        if (std::fflush(OutputFile) != 0)
            writeFailed_ = true;
        size = std::ftell(OutputFile);
    }
    CloseOutputFile();
    CloseReadPipe();
    UploadStatus = size > 0 ? StatusEndOfData : StatusNoData;
}
