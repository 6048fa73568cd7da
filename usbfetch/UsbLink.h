#pragma once
// The controller's USB side over libusb: finding it, and its two bulk pipes,
// "PIPE01" (OUT, PC to controller) and "PIPE00" (IN, controller to PC).
//
// The controller is the first USB device whose vendor:product id is listed in
// the id file of the program folder (UsbIds.CFG, one "vvvv:pppp" per line);
// with no ids listed, the first device with an interface of vendor-specific
// class. Its interface is the first one with exactly one bulk IN and one bulk
// OUT endpoint. Each pipe opens the device on its own and claims that
// interface, as the pipes of the controller's driver are files of their own.
// An upload holds the controller from its start until its file is in place
// and sorted (HoldDevice), so that a second Logfetch finds it busy also
// between two of its pipes and while the file is synced, renamed and sorted.
//
// A pipe read runs on a worker thread and can be cancelled from another
// thread: cancel() stops the transfer in flight, and the read returns as
// failed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;
struct libusb_transfer;

class UsbPipe {
public:
    ~UsbPipe();
    UsbPipe(const UsbPipe&) = delete;
    UsbPipe& operator=(const UsbPipe&) = delete;

    // Writes all bytes; false on failure or after timeoutMs.
    bool write(const unsigned char* data, int length, unsigned timeoutMs);
    // One transfer of up to `length` bytes, waiting until it ends or is
    // cancelled; the number of bytes read, or -1 when the read failed.
    int read(unsigned char* data, int length);
    // Thread-safe: ends a read in flight (and any read that starts later).
    void cancel();

private:
    friend class UsbLink;
    UsbPipe(libusb_context* ctx, libusb_device_handle* handle, int interfaceNumber, unsigned char endpoint);
    static void transferDone(libusb_transfer* transfer);

    libusb_context* ctx_;
    libusb_device_handle* handle_;
    int interface_;
    unsigned char endpoint_;
    std::mutex mutex_;
    libusb_transfer* inFlight_ = nullptr;
    bool cancelled_ = false;
};

class UsbLink {
public:
    enum class Presence { Absent, Present, NoAccess };

    // The id file is read here; "vvvv:pppp" lines, anything else ignored.
    explicit UsbLink(const std::string& programFolder);
    ~UsbLink();
    UsbLink(const UsbLink&) = delete;
    UsbLink& operator=(const UsbLink&) = delete;

    static std::string idFilePath(const std::string& programFolder);
    // The ids of an id file's text.
    static std::vector<std::pair<std::uint16_t, std::uint16_t>> parseIds(const std::string& text);

    bool ok() const { return ctx_ != nullptr; }

    // Finds the controller and opens it once: Present when it opened,
    // NoAccess when it is there but may not be opened (no udev rule yet).
    // `path` receives its device node.
    Presence FindDevice(std::string* path);
    // The last FindDevice found the controller and could open it.
    bool IsDevicePresent();
    // Opens the named pipe: "PIPE01" or "PIPE00"; up to 999 tries while the
    // controller is there. Null when it cannot be opened; at once, with
    // `busy` set, when another program holds the controller's interface.
    std::unique_ptr<UsbPipe> OpenPipe(const std::string& name, std::string* devicePath,
                                      const std::atomic<bool>* stop = nullptr, bool* busy = nullptr);

    // Holds the controller for this program until ReleaseDevice(), or until
    // the program ends (also by a kill): an advisory lock (flock) on the
    // controller's own device node (/dev/bus/usb/BBB/DDD), found the same way
    // by every program whatever its environment. Busy when another program
    // holds it; Absent when no controller is there; Failed when its node
    // cannot be opened or locked for another reason (`error` gets errno):
    // an upload goes on only when it is Held.
    enum class Hold { Held, Busy, Absent, Failed };
    Hold HoldDevice(int* error = nullptr);
    void ReleaseDevice();

private:
    struct Match {
        libusb_device* device = nullptr;
        int interfaceNumber = -1;
        unsigned char in = 0, out = 0;
    };
    bool matches(libusb_device* device, Match* match) const;
    // The controller, referenced (unref it); null when absent.
    libusb_device* find(Match* match);

    libusb_context* ctx_ = nullptr;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> ids_;
    int holdFd_ = -1;
};
