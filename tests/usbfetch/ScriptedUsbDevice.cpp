/*
 * Emulates a USB device node for tests by attaching an ioctl handler to a umockdev testbed and
 * answering usbdevfs requests from a script. plugIn registers the node and its sysfs record,
 * script queues replies for IN bulk transfers, and handle, reached through onIoctl, records OUT
 * data, tracks claims, halts, resets and discards, and moves URBs between the pending and
 * completed queues. Completed URBs go back to the client through REAPURB in the order they
 * completed. Pending ones wait for completePending or DISCARDURB. Queues and counters are guarded
 * by mutex_ because handle runs on umockdev's thread while the test reads results from its own.
 */
#include "ScriptedUsbDevice.h"

#include <umockdev.h>

#include <sys/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {
// Node path, matching bus 001 and device 005 in plugIn's sysfs record; nodeFile prefixes it with
// the testbed root.
const char* const DevNode = "/dev/bus/usb/001/005";
}

ScriptedUsbDevice::ScriptedUsbDevice()
{
    testbed_ = umockdev_testbed_new();
    handler_ = umockdev_ioctl_base_new();
    // onIoctl receives this pointer as user data and casts it back, so the object must outlive the
    // handler's use.
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&ScriptedUsbDevice::onIoctl), this);
}

ScriptedUsbDevice::~ScriptedUsbDevice()
{
    // URBs still queued hold the references taken when SUBMITURB resolved them, so they are
    // released here.
    for (auto* d : pending_)
        umockdev_ioctl_data_unref(d);
    for (auto* d : completed_)
        umockdev_ioctl_data_unref(d);
    g_object_unref(testbed_);
    g_object_unref(handler_);
}

void ScriptedUsbDevice::plugIn(std::uint16_t vendor, std::uint16_t product, std::uint8_t interfaceClass)
{
    GError* error = nullptr;
    // On failure the GError message is thrown, or a fixed text if no error was set.
    if (!umockdev_testbed_attach_ioctl(testbed_, DevNode, handler_, &error))
        throw std::runtime_error(error ? error->message : "attach_ioctl");
    // Device descriptor, then configuration 1: one interface, two bulk
    // endpoints of 512 bytes.
    char descriptors[256];
    // Vendor and product are written low byte first, e.g. vendor 0x1234 becomes "3412".
    // interfaceClass fills the interface descriptor's class byte.
    std::snprintf(descriptors, sizeof descriptors,
                  "1201000200000040%02x%02x%02x%02x0001010203" "01"
                  "09022000010100c032"
                  "0904000002%02x000000"
                  "07058102000200"
                  "07050202000200",
                  vendor & 0xFF, vendor >> 8, product & 0xFF, product >> 8, interfaceClass);
    // Each line is a umockdev record entry: P is the sysfs path, N the node, E udev properties, A
    // attributes, and H a binary attribute given as hex. Attribute values carry an escaped
    // trailing newline.
    const std::string device = std::string("P: /devices/pci0000:00/usb1/1-1\n"
                                           "N: bus/usb/001/005\n"
                                           "E: SUBSYSTEM=usb\n"
                                           "E: DEVTYPE=usb_device\n"
                                           "E: DRIVER=usb\n"
                                           "E: BUSNUM=001\n"
                                           "E: DEVNUM=005\n"
                                           "E: DEVNAME=/dev/bus/usb/001/005\n"
                                           "A: busnum=1\\n\n"
                                           "A: devnum=5\\n\n"
                                           "A: bConfigurationValue=1\\n\n"
                                           "A: speed=480\\n\n"
                                           "H: descriptors=")
        + descriptors + "\n";
    if (!umockdev_testbed_add_from_string(testbed_, device.c_str(), &error))
        throw std::runtime_error(error ? error->message : "add_from_string");
}

void ScriptedUsbDevice::script(std::vector<Reply> replies)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces any earlier script rather than appending. Each IN submission takes one reply from
    // the front.
    replies_.assign(replies.begin(), replies.end());
}

std::string ScriptedUsbDevice::rootDir() const
{
    // The root string is newly allocated by umockdev and must be freed with g_free once copied.
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    const std::string dir(root);
    g_free(root);
    return dir;
}

std::string ScriptedUsbDevice::nodeFile() const
{
    return rootDir() + DevNode;
}

std::vector<std::vector<unsigned char>> ScriptedUsbDevice::outTransfers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, so the caller can inspect it without holding the lock.
    return out_;
}

int ScriptedUsbDevice::inTransfers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return in_;
}

int ScriptedUsbDevice::discarded() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return discarded_;
}

int ScriptedUsbDevice::haltsCleared() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return haltsCleared_;
}

int ScriptedUsbDevice::resets() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return resets_;
}

bool ScriptedUsbDevice::completePending(const std::vector<unsigned char>& bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns false when no IN URB is waiting, e.g. when every IN submission was answered from the
    // script.
    if (pending_.empty())
        return false;
    UMockdevIoctlData* urbData = pending_.front();
    pending_.erase(pending_.begin());
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    // Resolving the buffer field gives access to the client's transfer buffer. The copy is capped
    // at its length: 600 bytes into a 512-byte URB gives actual_length 512, while 10 bytes gives
    // 10.
    UMockdevIoctlData* buffer =
        umockdev_ioctl_data_resolve(urbData, G_STRUCT_OFFSET(usbdevfs_urb, buffer), urb->buffer_length, nullptr);
    const int n = std::min<int>(urb->buffer_length, static_cast<int>(bytes.size()));
    std::memcpy(buffer->data, bytes.data(), n);
    umockdev_ioctl_data_unref(buffer);
    urb->status = 0;
    urb->actual_length = n;
    // Queued for the next REAPURB, which hands the URB to the client and drops this reference.
    completed_.push_back(urbData);
    return true;
}

int ScriptedUsbDevice::claimsRefused() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return claimsRefused_;
}

bool ScriptedUsbDevice::claimed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return claimed_;
}

int ScriptedUsbDevice::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    // FALSE tells umockdev that the request was not handled here.
    return static_cast<ScriptedUsbDevice*>(self)->handle(client) ? TRUE : FALSE;
}

// Runs on umockdev's thread, one ioctl of the device node at a time.
bool ScriptedUsbDevice::handle(UMockdevIoctlClient* client)
{
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::lock_guard<std::mutex> lock(mutex_);

    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        // One URB per transfer, as with scatter-gather host controllers.
        UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr);
        *reinterpret_cast<std::uint32_t*>(caps->data) = USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
        umockdev_ioctl_data_unref(caps);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_CLEAR_HALT: {
        UMockdevIoctlData* ep = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned int), nullptr);
        // Only endpoint 0x81, the IN bulk endpoint in the descriptors, has halt state. Clearing
        // any other endpoint simply succeeds.
        const bool in = *reinterpret_cast<unsigned int*>(ep->data) == 0x81;
        umockdev_ioctl_data_unref(ep);
        // With refuseClearHalt_ set, clearing the IN halt fails with EPIPE and inHalted_ stays
        // set, so later IN submissions keep stalling.
        if (in && refuseClearHalt_) {
            umockdev_ioctl_client_complete(client, -1, EPIPE);
            return true;
        }
        if (in) {
            inHalted_ = false;
            ++haltsCleared_;
        }
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_RESET:
        // A reset also lifts the IN halt and is counted on its own.
        inHalted_ = false;
        ++resets_;
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM:
        // Both claim forms share one flag. A second claim before a release fails with EBUSY and is
        // counted.
        if (claimed_) {
            ++claimsRefused_;
            umockdev_ioctl_client_complete(client, -1, EBUSY);
            return true;
        }
        claimed_ = true;
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    case USBDEVFS_RELEASEINTERFACE:
        // Release clears the flag even when nothing was claimed.
        claimed_ = false;
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    case USBDEVFS_RESETEP:
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    case USBDEVFS_GETDRIVER:
        // No kernel driver holds the interface.
        umockdev_ioctl_client_complete(client, -1, ENODATA);
        return true;

    case USBDEVFS_SUBMITURB: {
        UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
        UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(urbData, G_STRUCT_OFFSET(usbdevfs_urb, buffer),
                                                                urb->buffer_length, nullptr);
        // Only bulk URBs are accepted. Other types fail with EINVAL after both references are
        // dropped.
        if (urb->type != USBDEVFS_URB_TYPE_BULK) {
            umockdev_ioctl_data_unref(buffer);
            umockdev_ioctl_data_unref(urbData);
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return true;
        }
        urb->status = 0;
        // Bit 7 clear means OUT, e.g. endpoint 0x02. The whole buffer is recorded and completes at
        // once with full length.
        if (!(urb->endpoint & 0x80)) {
            out_.emplace_back(buffer->data, buffer->data + urb->buffer_length);
            urb->actual_length = urb->buffer_length;
            completed_.push_back(urbData);
        } else {
            ++in_;
            Reply reply;
            // A halted endpoint stalls each IN URB without consuming the script. When neither
            // branch applies, the default Reply is used. Any kind other than Bytes, Fail or Stall
            // parks the URB in pending_.
            if (inHalted_) {
                reply.kind = Reply::Stall;
            } else if (!replies_.empty()) {
                reply = std::move(replies_.front());
                replies_.pop_front();
            }
            if (reply.kind == Reply::Bytes) {
                // Reply bytes are truncated to the buffer, e.g. a 1000-byte reply into a 512-byte
                // URB yields 512.
                const int n = std::min<int>(urb->buffer_length, static_cast<int>(reply.bytes.size()));
                std::memcpy(buffer->data, reply.bytes.data(), n);
                urb->actual_length = n;
                completed_.push_back(urbData);
            } else if (reply.kind == Reply::Fail || reply.kind == Reply::Stall) {
                // Fail reports -EPROTO and Stall reports -EPIPE. A stall sets inHalted_ until
                // CLEAR_HALT on 0x81 or RESET.
                urb->status = reply.kind == Reply::Fail ? -EPROTO : -EPIPE;
                urb->actual_length = 0;
                completed_.push_back(urbData);
                if (reply.kind == Reply::Stall)
                    inHalted_ = true;
            } else {
                pending_.push_back(urbData);
            }
        }
        // Only the buffer reference is dropped; the URB reference stays with whichever queue took
        // it. The submit ioctl succeeds even for failed or pending transfers, whose outcome shows
        // in status when reaped.
        umockdev_ioctl_data_unref(buffer);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }

    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
        // Both reap forms return EAGAIN when nothing has completed, rather than blocking.
        if (completed_.empty()) {
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return true;
        }
        UMockdevIoctlData* urbData = completed_.front();
        completed_.pop_front();
        // Writes the client's URB address into the pointer argument, so the client learns which
        // submission finished. The queue's reference is then dropped.
        UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        umockdev_ioctl_data_set_ptr(pointer, 0, urbData);
        umockdev_ioctl_data_unref(pointer);
        umockdev_ioctl_data_unref(urbData);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }

    case USBDEVFS_DISCARDURB: {
        // The argument holds the client-side URB pointer. It is matched only against pending URBs,
        // so completed or unknown URBs get EINVAL.
        const auto address = reinterpret_cast<gulong>(*reinterpret_cast<void**>(arg->data));
        const auto it = std::find_if(pending_.begin(), pending_.end(),
                                     [&](UMockdevIoctlData* d) { return d->client_addr == address; });
        if (it == pending_.end()) {
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return true;
        }
        auto* urb = reinterpret_cast<usbdevfs_urb*>((*it)->data);
        // A discarded URB completes with -ENOENT and zero length and still has to be reaped.
        urb->status = -ENOENT;
        urb->actual_length = 0;
        completed_.push_back(*it);
        pending_.erase(it);
        ++discarded_;
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    default:
        // Requests not listed here are left to umockdev.
        return false;
    }
}
