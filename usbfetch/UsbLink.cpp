/*
 * Implements the controller's USB access over libusb. UsbLink lists the devices, picks the
 * controller by matching descriptors against the ids parsed from the id file, and opens a pipe by
 * opening the device and claiming the matched interface. It can also hold the controller with a
 * flock on its device node. UsbPipe owns the opened handle and the claimed interface. Writes are
 * blocking bulk transfers; reads are asynchronous transfers driven by polling the event loop, so
 * that cancel() can stop them from another thread under the mutex. Every pipe uses the context
 * created by UsbLink, so pipes must be destroyed before the UsbLink that opened them.
 */
#include "UsbLink.h"

#include <libusb.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// ---- pipe ----

UsbPipe::UsbPipe(libusb_context* ctx, libusb_device_handle* handle, int interfaceNumber, unsigned char endpoint)
    : ctx_(ctx), handle_(handle), interface_(interfaceNumber), endpoint_(endpoint)
{
}

UsbPipe::~UsbPipe()
{
    // Undoes OpenPipe's claim before closing; each pipe owns its own handle, so closing it leaves
    // other pipes open.
    libusb_release_interface(handle_, interface_);
    libusb_close(handle_);
}

bool UsbPipe::write(const unsigned char* data, int length, unsigned timeoutMs)
{
    int done = 0;
    // libusb takes a non-const buffer even for an OUT transfer; a partial write (done below
    // length) counts as failure.
    const int r = libusb_bulk_transfer(handle_, endpoint_, const_cast<unsigned char*>(data), length, &done,
                                       timeoutMs);
    return r == 0 && done == length;
}

// Runs inside libusb's event handling on the reading thread and sets the flag that read() polls.
void UsbPipe::transferDone(libusb_transfer* transfer)
{
    *static_cast<int*>(transfer->user_data) = 1;
}

int UsbPipe::read(unsigned char* data, int length)
{
    libusb_transfer* transfer = libusb_alloc_transfer(0);
    if (!transfer)
        return -1;
    int completed = 0;
    // Timeout 0 means libusb never times the read out: it ends only by completion, error or
    // cancel(). `completed` lives on this frame, which stays valid because read() does not return
    // before the callback sets it.
    libusb_fill_bulk_transfer(transfer, handle_, endpoint_, data, length, &UsbPipe::transferDone, &completed, 0);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checking cancelled_ and submitting under the lock cancel() takes means a cancel either
        // comes first, so the read fails at once, or finds inFlight_ set and cancels this
        // transfer.
        if (cancelled_ || libusb_submit_transfer(transfer) != 0) {
            libusb_free_transfer(transfer);
            return -1;
        }
        inFlight_ = transfer;
    }
    while (!completed) {
        // Polls in 100 ms slices until the callback fires.
        timeval tv{0, 100000};
        if (libusb_handle_events_timeout_completed(ctx_, &tv, &completed) != 0 && !completed) {
            // The event loop broke down: stop the transfer and wait for its end.
            libusb_cancel_transfer(transfer);
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared under the lock before the transfer is freed, so cancel() never touches a freed
        // transfer.
        inFlight_ = nullptr;
    }
    // Cancelled, stalled or errored transfers give -1; a completed zero-length read gives 0.
    const int result = transfer->status == LIBUSB_TRANSFER_COMPLETED ? transfer->actual_length : -1;
    const bool stalled = transfer->status == LIBUSB_TRANSFER_STALL;
    libusb_free_transfer(transfer);
    // A stalled endpoint stays halted until the host clears it; clear it now
    // so that the next attempt can read, and reset the device when even that
    // fails.
    if (stalled && libusb_clear_halt(handle_, endpoint_) != 0)
        libusb_reset_device(handle_);
    return result;
}

void UsbPipe::cancel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    if (inFlight_)
        libusb_cancel_transfer(inFlight_);
}

// ---- link ----

UsbLink::UsbLink(const std::string& programFolder)
{
    // Without a context, ok() is false and find() returns null, so every lookup reports the
    // controller absent.
    if (libusb_init(&ctx_) != 0)
        ctx_ = nullptr;
    // A missing id file leaves ids_ empty, which selects the vendor-specific-class rule in
    // matches().
    std::ifstream file(idFilePath(programFolder), std::ios::binary);
    if (file) {
        std::stringstream text;
        text << file.rdbuf();
        ids_ = parseIds(text.str());
    }
}

UsbLink::~UsbLink()
{
    ReleaseDevice();
    if (ctx_)
        libusb_exit(ctx_);
}

std::string UsbLink::idFilePath(const std::string& programFolder)
{
    return programFolder + "/UsbIds.CFG";
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> UsbLink::parseIds(const std::string& text)
{
    std::vector<std::pair<std::uint16_t, std::uint16_t>> ids;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned vendor = 0, product = 0;
        char rest = 0;
        // "04d8:0053" converts 2 fields and is kept. "04d8:0053 x" and "04d8:00531" also convert a
        // trailing character, give 3, and are skipped. Trailing spaces alone still give 2.
        if (std::sscanf(line.c_str(), " %4x:%4x %c", &vendor, &product, &rest) == 2)
            ids.emplace_back(static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product));
    }
    return ids;
}

bool UsbLink::matches(libusb_device* device, Match* match) const
{
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(device, &desc) != 0)
        return false;
    const bool listed = [&] {
        for (const auto& id : ids_)
            if (id.first == desc.idVendor && id.second == desc.idProduct)
                return true;
        return false;
    }();
    // With ids listed, an unlisted device is rejected; with none, every device goes on to the
    // interface check.
    if (!ids_.empty() && !listed)
        return false;

    libusb_config_descriptor* config = nullptr;
    // Falls back to configuration 0 when the active one cannot be read.
    if (libusb_get_active_config_descriptor(device, &config) != 0
        && libusb_get_config_descriptor(device, 0, &config) != 0)
        return false;
    bool found = false;
    for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
        const libusb_interface& iface = config->interface[i];
        if (iface.num_altsetting < 1)
            continue;
        // Only the first alternate setting of each interface is examined.
        const libusb_interface_descriptor& alt = iface.altsetting[0];
        if (ids_.empty() && alt.bInterfaceClass != LIBUSB_CLASS_VENDOR_SPEC)
            continue;
        int ins = 0, outs = 0;
        unsigned char in = 0, out = 0;
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
                continue;
            if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
                ++ins;
                in = ep.bEndpointAddress;
            } else {
                ++outs;
                out = ep.bEndpointAddress;
            }
        }
        // An interface with two IN endpoints is rejected even when it also has one OUT.
        if (ins == 1 && outs == 1) {
            match->interfaceNumber = alt.bInterfaceNumber;
            match->in = in;
            match->out = out;
            found = true;
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

libusb_device* UsbLink::find(Match* match)
{
    if (!ctx_)
        return nullptr;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(ctx_, &list);
    libusb_device* found = nullptr;
    for (ssize_t i = 0; i < count && !found; ++i) {
        if (matches(list[i], match))
            found = libusb_ref_device(list[i]);
    }
    if (list)
        libusb_free_device_list(list, 1);
    return found;
}

static std::string nodePath(libusb_device* device)
{
    char path[64];
    // Bus 1, address 5 gives "/dev/bus/usb/001/005".
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device),
                  libusb_get_device_address(device));
    return path;
}

UsbLink::Presence UsbLink::FindDevice(std::string* path)
{
    Match match;
    libusb_device* device = find(&match);
    if (!device)
        return Presence::Absent;
    if (path)
        *path = nodePath(device);
    libusb_device_handle* handle = nullptr;
    const int r = libusb_open(device, &handle);
    libusb_unref_device(device);
    // Reported apart from Absent, so the caller can tell a missing device from one it lacks
    // permission to open.
    if (r == LIBUSB_ERROR_ACCESS)
        return Presence::NoAccess;
    if (r != 0)
        return Presence::Absent;
    libusb_close(handle);
    return Presence::Present;
}

bool UsbLink::IsDevicePresent()
{
    return FindDevice(nullptr) == Presence::Present;
}

std::unique_ptr<UsbPipe> UsbLink::OpenPipe(const std::string& name, std::string* devicePath,
                                           const std::atomic<bool>* stop, bool* busy)
{
    if (busy)
        *busy = false;
    const bool isWrite = name == "PIPE01";
    if (!isWrite && name != "PIPE00")
        return nullptr;
    // Discovery repeats on each try, so a device that re-enumerates at a new address is found
    // again. Open failures retry at once, with no pause.
    for (int tries = 1; tries < 1000; ++tries) {
        if (stop && stop->load())
            return nullptr;
        Match match;
        libusb_device* device = find(&match);
        if (!device)
            return nullptr;
        if (devicePath)
            *devicePath = nodePath(device);
        libusb_device_handle* handle = nullptr;
        const int r = libusb_open(device, &handle);
        libusb_unref_device(device);
        if (r != 0)
            continue;
        // Lets the claim succeed when a kernel driver is bound to the interface.
        libusb_set_auto_detach_kernel_driver(handle, 1);
        const int claim = libusb_claim_interface(handle, match.interfaceNumber);
        if (claim != 0) {
            libusb_close(handle);
            // Other claim errors are retried; only BUSY stops at once.
            if (claim != LIBUSB_ERROR_BUSY)
                continue;
            // Another program (another Logfetch) is talking to the controller.
            if (busy)
                *busy = true;
            return nullptr;
        }
        return std::unique_ptr<UsbPipe>(
            new UsbPipe(ctx_, handle, match.interfaceNumber, isWrite ? match.out : match.in));
    }
    return nullptr;
}

UsbLink::Hold UsbLink::HoldDevice(int* error)
{
    // Drops any earlier hold first, so at most one descriptor is ever held.
    ReleaseDevice();
    Match match;
    libusb_device* device = find(&match);
    if (!device)
        return Hold::Absent;
    const std::string node = nodePath(device);
    libusb_unref_device(device);
    // The controller's own node: every program that reaches the controller opens it, whatever its environment
    // (runtime and temporary folders), its user or its session.
    const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return Hold::Failed;
    }
    // LOCK_NB keeps the caller from blocking behind another holder; EINTR just retries the lock.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK)
            return Hold::Busy;
        // Without the lock another Logfetch could upload beside this one: no upload.
        if (error)
            *error = why;
        return Hold::Failed;
    }
    // The lock lasts as long as this descriptor stays open.
    holdFd_ = fd;
    return Hold::Held;
}

void UsbLink::ReleaseDevice()
{
    if (holdFd_ >= 0)
        ::close(holdFd_); // closing the file ends the lock
    // Resetting to -1 makes a second call, such as the one from the destructor, a no-op.
    holdFd_ = -1;
}
