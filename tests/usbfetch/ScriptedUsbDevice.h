#pragma once
// A controller on a scripted USB bus for the real libusb code: umockdev's
// testbed holds the device in sysfs and /dev/bus/usb, and answers the usbfs
// ioctls of its node from here. Every bulk OUT transfer is recorded; every
// bulk IN transfer takes the next reply of the script: bytes, a failed
// transfer, a stall, or nothing at all (the transfer stays pending until
// cancelled). A stall halts the IN endpoint as a real device does: every IN
// transfer fails with EPIPE, without taking a reply, until the host clears the
// halt (CLEAR_HALT of the endpoint, or a reset of the device). Its interface
// is held by one claim at a time, as usbfs holds it for one open file: a
// second claim fails with EBUSY until the first is released.
//
// The test binary runs with libumockdev-preload (see CMakeLists.txt); the
// testbed must exist before the libusb context that should see the device.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct _UMockdevTestbed;
struct _UMockdevIoctlBase;
struct _UMockdevIoctlClient;
struct _UMockdevIoctlData;

class ScriptedUsbDevice {
public:
    struct Reply {
        enum Kind { Bytes, Fail, Stall, Never } kind = Never;
        std::vector<unsigned char> bytes;
    };
    static Reply bytes(std::vector<unsigned char> b) { return {Reply::Bytes, std::move(b)}; }
    static Reply fail() { return {Reply::Fail, {}}; }
    static Reply never() { return {Reply::Never, {}}; }
    static Reply stall() { return {Reply::Stall, {}}; }

    ScriptedUsbDevice();
    ~ScriptedUsbDevice();
    ScriptedUsbDevice(const ScriptedUsbDevice&) = delete;
    ScriptedUsbDevice& operator=(const ScriptedUsbDevice&) = delete;

    // Adds the controller: one interface of the given class with bulk IN 0x81
    // and bulk OUT 0x02.
    void plugIn(std::uint16_t vendor, std::uint16_t product, std::uint8_t interfaceClass = 0xFF);

    // Replies for the coming IN transfers, in order; with none left a
    // transfer never completes.
    void script(std::vector<Reply> replies);

    // Completes the oldest IN transfer left pending (by a never() reply) with
    // these bytes; false when none is pending.
    bool completePending(const std::vector<unsigned char>& bytes);
    // Claims refused because another one held the interface.
    int claimsRefused() const;
    // Whether the interface is claimed now.
    bool claimed() const;

    // The device node's file in the testbed.
    std::string nodeFile() const;
    // The testbed's folder: another process with UMOCKDEV_DIR set to it (and the preload library) sees this
    // controller, and its transfers are answered here.
    std::string rootDir() const;

    std::vector<std::vector<unsigned char>> outTransfers() const;
    int inTransfers() const;
    int discarded() const;
    // CLEAR_HALT requests of the IN endpoint, and device resets.
    int haltsCleared() const;
    int resets() const;
    // CLEAR_HALT fails (EPIPE) and leaves the endpoint halted; a reset still clears it.
    void refuseClearHalt() { refuseClearHalt_ = true; }

private:
    static int onIoctl(_UMockdevIoctlBase* handler, _UMockdevIoctlClient* client, void* self);
    bool handle(_UMockdevIoctlClient* client);

    _UMockdevTestbed* testbed_ = nullptr;
    _UMockdevIoctlBase* handler_ = nullptr;

    mutable std::mutex mutex_;
    std::deque<Reply> replies_;
    std::vector<std::vector<unsigned char>> out_;
    int in_ = 0;
    int discarded_ = 0;
    bool inHalted_ = false;
    int haltsCleared_ = 0;
    int resets_ = 0;
    bool refuseClearHalt_ = false;
    bool claimed_ = false;
    int claimsRefused_ = 0;
    std::vector<_UMockdevIoctlData*> pending_;   // IN transfers waiting for data
    std::deque<_UMockdevIoctlData*> completed_;  // ready to be reaped
};
