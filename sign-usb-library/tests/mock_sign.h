// An emulated sign on an emulated USB bus: umockdev supplies sysfs and the device
// node, and this class answers the usbdevfs requests that libusb makes on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace mock {

struct SignDescription {
    int bus = 1;
    int address = 11;
    int port = 0; // hub port in the sysfs path; 0 means the same number as the address
    std::uint16_t vendor = 0x8765;
    std::uint16_t product = 0x1234;
    std::uint8_t out_endpoint = 0x02;
    std::uint8_t in_endpoint = 0x82;
    std::uint16_t max_packet = 64;
    std::string serial = "SIGN0001";
    std::string kernel_driver; // empty: no driver bound to interface 0
};

// One packet as the sign's endpoint saw it; an empty one is a zero-length packet.
struct Packet {
    std::uint8_t endpoint = 0;
    std::vector<unsigned char> bytes;
};

class Sign {
public:
    Sign(UMockdevTestbed* testbed, const SignDescription& description);
    ~Sign();
    Sign(const Sign&) = delete;
    Sign& operator=(const Sign&) = delete;

    std::string node() const; // e.g. /dev/bus/usb/001/011

    // Faults the next requests meet.
    void unplug_after(std::size_t bytes); // takes that many bytes, then disappears
    void stall_out();                     // bulk OUT answers with a stall until cleared
    void never_complete();                // bulk OUT URBs stay pending until cancelled
    void claimed_elsewhere();             // claiming interface 0 says busy
    void refuse_detach();                 // the kernel driver cannot be detached

    std::vector<Packet> packets() const;
    std::vector<unsigned char> bytes_to(std::uint8_t endpoint) const;
    bool interface_claimed() const;
    bool driver_detached() const;
    bool driver_reattached() const;
    int cleared_halts() const;

private:
    struct Urb {
        UMockdevIoctlData* data = nullptr; // owned reference
    };

    static int on_ioctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    void handle(UMockdevIoctlClient* client);
    void submit(UMockdevIoctlClient* client);
    void answer_control(UMockdevIoctlData* urb_data);
    void take_bulk_out(UMockdevIoctlData* urb_data);
    void discard(UMockdevIoctlClient* client);
    void reap(UMockdevIoctlClient* client);
    std::vector<unsigned char> descriptors() const;

    SignDescription description_;
    UMockdevTestbed* testbed_;
    UMockdevIoctlBase* handler_ = nullptr;

    mutable std::mutex mutex_;
    std::vector<Packet> packets_;
    std::deque<Urb> done_;
    std::vector<Urb> pending_;
    std::string bound_driver_;
    bool unplug_armed_ = false;
    std::size_t unplug_budget_ = 0;
    bool gone_ = false;
    bool stalled_ = false;
    bool hold_urbs_ = false;
    bool busy_ = false;
    bool refuse_detach_ = false;
    bool claimed_ = false;
    bool detached_ = false;
    bool reattached_ = false;
    int cleared_halts_ = 0;
};

// The emulated bus: a fresh umockdev testbed holding any number of signs.
class Bus {
public:
    Bus();
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    Sign& attach(const SignDescription& description = {});
    std::string root_dir() const;

private:
    UMockdevTestbed* testbed_;
    std::vector<std::unique_ptr<Sign>> signs_;
};

} // namespace mock
