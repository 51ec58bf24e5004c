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

// umockdev's own type names, declared ahead so its GLib headers stay out of the tests.
// NOLINTBEGIN(bugprone-reserved-identifier)
typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;
// NOLINTEND(bugprone-reserved-identifier)

namespace mock {

struct SignDescription {
    int bus = 1;
    int address = 11;
    int port = 0; // hub port in the sysfs path; 0 means the same number as the address
    std::uint16_t vendor = 0x8765;
    std::uint16_t product = 0x1234;
    std::uint8_t outEndpoint = 0x02;
    std::uint8_t inEndpoint = 0x82;
    std::uint16_t maxPacket = 64;
    std::string serial = "SIGN0001";
    std::string kernelDriver; // empty: no driver bound to interface 0
};

// One packet as the sign's endpoint saw it; an empty one is a zero-length packet.
struct Packet {
    std::uint8_t endpoint = 0;
    std::vector<unsigned char> bytes;
    std::string node; // the device node it came through
};

class Sign {
public:
    Sign(UMockdevTestbed* testbed, const SignDescription& description);
    ~Sign();
    Sign(const Sign&) = delete;
    Sign& operator=(const Sign&) = delete;

    std::string node() const;      // e.g. /dev/bus/usb/001/011
    std::string deviceDir() const; // its sysfs folder, e.g. /sys/devices/.../usb1/1-11

    // Faults the next requests meet.
    void unplugAfter(std::size_t bytes); // takes that many bytes, then disappears
    void stallOut();                     // bulk OUT answers with a stall until cleared
    void neverComplete();                // bulk OUT URBs stay pending until cancelled
    void claimedElsewhere();             // claiming interface 0 says busy
    void refuseDetach();                 // the kernel driver cannot be detached
    // Until the next device reset: bulk OUT URBs stay pending (silent) or fail with a bus error.
    void silentUntilReset();
    void busErrorsUntilReset();
    // The next reset ends the device's handle and the sign re-enumerates: it leaves the bus
    // and comes back on the same port with a new address and node (and, when given, another
    // serial number, as if a different sign had been plugged in there). Its old node is dead.
    void comesBackNewAfterReset(int address, const std::string& serial = {});
    void leavesAfterReset(); // the next reset ends the handle and the sign does not come back
    void resetFails();       // the next reset fails with an I/O error; the sign stays as it was

    std::vector<Packet> packets() const;
    std::vector<unsigned char> bytesTo(std::uint8_t endpoint) const;
    bool interfaceClaimed() const;
    bool driverDetached() const;
    bool driverReattached() const;
    int clearedHalts() const;
    int resets() const;

private:
    struct Urb {
        UMockdevIoctlData* data = nullptr; // owned reference
    };
    // One device node the sign has had; only the newest one answers.
    struct Node {
        Sign* sign = nullptr;
        std::string path;
        UMockdevIoctlBase* handler = nullptr;
    };

    static int onIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* node);
    std::string plugIn(); // empty, or what went wrong
    void reenumerate();
    std::string nodePath() const;
    std::string sysPath() const;
    void handle(UMockdevIoctlClient* client, const Node& node);
    void answerCapabilities(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void answerDriver(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void driverIoctl(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void interfaceRequest(UMockdevIoctlClient* client, unsigned long request);
    void reset(UMockdevIoctlClient* client);
    void submit(UMockdevIoctlClient* client);
    void answerControl(UMockdevIoctlData* urbData);
    void takeBulkOut(UMockdevIoctlData* urbData);
    void discard(UMockdevIoctlClient* client);
    void reap(UMockdevIoctlClient* client);
    std::vector<unsigned char> descriptors() const;

    SignDescription description_;
    UMockdevTestbed* testbed_;
    std::vector<std::unique_ptr<Node>> nodes_;

    mutable std::mutex mutex_;
    std::vector<Packet> packets_;
    std::deque<Urb> done_;
    std::vector<Urb> pending_;
    std::string boundDriver_;
    bool unplugArmed_ = false;
    std::size_t unplugBudget_ = 0;
    bool gone_ = false;
    bool stalled_ = false;
    bool holdUrbs_ = false;
    bool busErrors_ = false;
    bool faultEndsWithReset_ = false;
    bool resetEndsHandle_ = false;
    bool resetFails_ = false;
    int addressAfterReset_ = 0; // 0: the sign leaves the bus with the reset
    std::string serialAfterReset_;
    int resets_ = 0;
    bool busy_ = false;
    bool refuseDetach_ = false;
    bool claimed_ = false;
    bool detached_ = false;
    bool reattached_ = false;
    int clearedHalts_ = 0;
};

// The emulated bus: a fresh umockdev testbed holding any number of signs.
class Bus {
public:
    Bus();
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    Sign& attach(const SignDescription& description = {});
    std::string rootDir() const;

private:
    UMockdevTestbed* testbed_;
    std::vector<std::unique_ptr<Sign>> signs_;
};

} // namespace mock
