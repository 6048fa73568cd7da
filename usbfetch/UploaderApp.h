#pragma once
// The upload state shared by the dialog thread and the block reader, and the
// steps that touch the device and the output file. No windows here.
//
// One block read (ReadBlockThread) runs on a worker thread while the dialog
// thread waits for it with a time-out; the dialog reads UploadStatus only after
// the worker has ended. After a time-out the dialog calls CancelBlockRead(),
// which stops the transfer in flight, and joins the worker before it closes
// anything the worker uses.
//
// The output file is written as "<day's file>.qz415-part" and replaces the day's
// file only when the upload succeeds (CommitOutputFile, after fdatasync), so a
// failed attempt never destroys the file of an earlier upload. The temporary is
// held (locked) from its creation until it is renamed or removed, and only a
// temporary this object created is ever removed or renamed: another Logfetch's
// upload into the same folder is left alone. Each block's
// lines go out in one checked write, unbuffered: the first write that fails
// (a full disk) ends the block read with StatusFileFailed, and no further
// block is read.

#include "UsbLink.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

class UploaderApp {
public:
    // Results of a block read.
    enum Status {
        StatusRunning = -1,
        StatusBlockFull = 0,   // 3600 samples written, more may follow
        StatusNoMemory = 1,
        StatusFileFailed = 2,  // set by the transfer loop
        StatusEndOfData = 3,   // output file not empty
        StatusReadFailed = 4,
        StatusNoData = 5,      // end of data, output file empty
        StatusDeviceBusy = 6,  // another program holds the controller (set by the transfer loop)
        StatusNotHeld = 7,     // the controller could not be held for this upload (set by the transfer loop)
    };
    enum class CommandResult { Sent, NotSent, PipeNotOpened, DeviceBusy };

    explicit UploaderApp(const std::string& programFolder);
    ~UploaderApp();

    UsbLink& Usb() { return usb_; }

    // Shared upload state.
    std::string DevicePath;
    std::unique_ptr<UsbPipe> ReadPipe;
    std::unique_ptr<UsbPipe> WritePipe;
    std::FILE* OutputFile = nullptr;
    int UploadStatus = 0;
    long RecordCount = 0;

    bool IsDevicePresent() { return usb_.IsDevicePresent(); }
    UsbLink::Presence FindDevice() { return usb_.FindDevice(&DevicePath); }

    // Opens the write pipe, sends the 32-byte command and closes the pipe;
    // DeviceBusy when another program holds the controller.
    CommandResult SendUploadCommand();

    // Starts a new attempt: the temporary output file beside `totalFileName`,
    // created anew; RecordCount = 0. False when it cannot be created (also
    // when another Logfetch holds it).
    bool CreateOutputFile(const std::string& totalFileName);
    // Closes the output file if open.
    void CloseOutputFile();
    // The temporary file replaces the day's file; false when that failed.
    bool CommitOutputFile();
    // Closes the temporary file and deletes it, when this object created it.
    void DiscardOutputFile();
    // True when a line could not be written in this attempt; WriteError() is
    // the system's error number of the first failure (creating, writing,
    // syncing or renaming the file).
    bool OutputWriteFailed() const { return writeFailed_; }
    int WriteError() const { return writeError_; }
    static std::string PartFileName(const std::string& totalFileName);
    // Removes the temporary files (upload, sort) that a killed Logfetch left in `folder`; never those of a
    // Logfetch at work, never any other file.
    static void RemoveLeftovers(const std::string& folder);

    // Dialog thread, before it starts a worker: a new block read may run.
    void BeginBlockRead();
    // The body of one block read: opens the read pipe, reads one block,
    // appends its lines and sets UploadStatus.
    void ReadBlockThread();
    // Thread-safe: stops a block read in flight.
    void CancelBlockRead();
    // Closes the read pipe if open (dialog thread, after the worker ended).
    void CloseReadPipe();

private:
    UsbLink usb_;
    std::string totalFileName_;
    bool ownsPart_ = false; // the temporary is ours: created and held by OutputFile
    bool writeFailed_ = false;
    int writeError_ = 0;
    void NoteWriteFailure(int error);
    std::mutex pipeMutex_;
    std::atomic<bool> cancel_{false};
};
