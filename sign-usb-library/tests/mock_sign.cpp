/*
 * Emulates USB signs for libusb tests. Each Sign adds a sysfs record and a device node to a
 * umockdev testbed and attaches an ioctl handler, so every usbdevfs request on that node arrives
 * in handle() with the mutex held. URB submission, reaping and discarding move resolved URB data
 * through the pending_ and done_ queues. Driver, interface and reset requests read and change
 * flags that the public fault setters arm beforehand. Bulk OUT data is recorded as Packet entries
 * split at maxPacket, and a reset can re-enumerate the sign onto a new node while its old node
 * answers ENODEV.
 */
#include "mock_sign.h"

#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace mock {
namespace {

// Appends low byte first, as USB descriptors store 16-bit fields; 0x0200 becomes 00 02.
void put16(std::vector<unsigned char>& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

// Two lowercase digits per byte, so {18, 1} becomes "1201"; plugIn uses it for the record's
// descriptors line.
std::string hex(const std::vector<unsigned char>& bytes)
{
    std::string text;
    char pair[3];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof(pair), "%02x", b);
        text += pair;
    }
    return text;
}

// The child it returns is the caller's to unref, or to hand on as submit does with URBs; on null
// the caller answers EFAULT or sets -EFAULT in the URB status.
UMockdevIoctlData* resolve(UMockdevIoctlData* data, std::size_t offset, std::size_t length)
{
    GError* error = nullptr;
    UMockdevIoctlData* child = umockdev_ioctl_data_resolve(data, offset, length, &error);
    if (!child) {
        std::fprintf(stderr, "mock sign: cannot resolve client memory: %s\n", error ? error->message : "?");
        g_clear_error(&error);
    }
    return child;
}

usbdevfs_urb* asUrb(UMockdevIoctlData* data) { return reinterpret_cast<usbdevfs_urb*>(data->data); }

// Index 0 is the language list; index 3 matches the serial-number field that descriptors() writes,
// and answerControl answers only these two.
constexpr std::uint8_t languageIndex = 0;
constexpr std::uint8_t serialIndex = 3;

} // namespace

// A Sign that is constructed is already in the testbed with its handler attached; any plugIn
// failure throws instead.
Sign::Sign(UMockdevTestbed* testbed, const SignDescription& description)
    : description_(description), testbed_(testbed), boundDriver_(description.kernelDriver)
{
    // The port keeps its number when the sign comes back with another address.
    if (description_.port == 0)
        description_.port = description_.address;
    std::string failure = plugIn();
    if (!failure.empty())
        throw std::runtime_error(failure);
}

// Detaches the handler of every node the sign has had, including nodes left dead by
// re-enumeration, then drops the URB references still queued.
Sign::~Sign()
{
    for (auto& node : nodes_) {
        umockdev_testbed_detach_ioctl(testbed_, node->path.c_str(), nullptr);
        g_object_unref(node->handler);
    }
    for (Urb& urb : done_)
        g_object_unref(urb.data);
    for (Urb& urb : pending_)
        g_object_unref(urb.data);
}

// Built from the port, not the address, so it stays the same across re-enumeration; bus 1, port 11
// gives .../usb1/1-11.
std::string Sign::sysPath() const
{
    char path[96];
    std::snprintf(path, sizeof(path), "/devices/pci0000:00/0000:00:14.0/usb%d/%d-%d", description_.bus,
        description_.bus, description_.port);
    return path;
}

// Puts the sign's sysfs entry and node in the testbed, with a handler answering on the node.
std::string Sign::plugIn()
{
    char numbers[64];
    // Zero-padded to three digits, e.g. BUSNUM=001 and DEVNUM=011.
    std::snprintf(numbers, sizeof(numbers), "E: BUSNUM=%03d\nE: DEVNUM=%03d\n", description_.bus, description_.address);
    char ids[96];
    std::snprintf(ids, sizeof(ids), "A: idVendor=%04x\nA: idProduct=%04x\nE: PRODUCT=%x/%x/100\n", description_.vendor,
        description_.product, description_.vendor, description_.product);

    // nodePath uses the current address, so the plugIn after a re-enumeration makes a new node;
    // stripping "/dev/" leaves "bus/usb/001/011" for the N: line.
    const std::string node = nodePath();
    std::string nodeName = node.substr(std::strlen("/dev/"));
    std::string record = "P: " + sysPath() + "\n" + "N: " + nodeName + "\n" + "E: DEVNAME=" + node
        + "\n"
          "E: SUBSYSTEM=usb\n"
          "E: DEVTYPE=usb_device\n"
          "E: DRIVER=usb\n"
        + numbers + ids + "A: busnum=" + std::to_string(description_.bus) + "\n"
        + "A: devnum=" + std::to_string(description_.address) + "\n"
        + "A: bConfigurationValue=1\n"
          "A: bNumConfigurations=1\n"
          "A: bNumInterfaces= 1\n"
          "A: speed=12\n"
          "A: serial="
        + description_.serial + "\n" + "H: descriptors=" + hex(descriptors()) + "\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
        std::string message = error ? error->message : "?";
        g_clear_error(&error);
        return "cannot add the emulated sign: " + message;
    }
    // Each Node lives on the heap because its address is the signal's user data and must stay put
    // while nodes_ grows.
    auto entry = std::make_unique<Node>();
    entry->sign = this;
    entry->path = node;
    entry->handler = umockdev_ioctl_base_new();
    g_signal_connect(entry->handler, "handle-ioctl", G_CALLBACK(&Sign::onIoctl), entry.get());
    if (!umockdev_testbed_attach_ioctl(testbed_, node.c_str(), entry->handler, &error)) {
        std::string message = error ? error->message : "?";
        g_clear_error(&error);
        g_object_unref(entry->handler);
        return "cannot attach the emulated sign's ioctl handler: " + message;
    }
    nodes_.push_back(std::move(entry));
    return {};
}

// What the kernel does when a device re-enumerates: a "remove" event for the old device,
// then an "add" event for the new one at the same place in sysfs. umockdev sends the "add"
// itself when a device is added, but nothing on removal; the "remove" is built from the
// sysfs entry, so it goes out before the entry does. Both are sent before the reset returns;
// libusb's event thread takes them in a few milliseconds later.
void Sign::reenumerate()
{
    const std::string device = "/sys" + sysPath();
    umockdev_testbed_uevent(testbed_, device.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, device.c_str());
    // The new device starts unclaimed with its original kernel driver bound again.
    claimed_ = false;
    boundDriver_ = description_.kernelDriver;
    // Address 0 is what leavesAfterReset sets: the sign stays gone, so later requests on its node
    // answer ENODEV.
    if (addressAfterReset_ == 0) {
        gone_ = true;
        return;
    }
    description_.address = addressAfterReset_;
    // An empty serial keeps the one the sign already had.
    if (!serialAfterReset_.empty())
        description_.serial = serialAfterReset_;
    std::string failure = plugIn();
    if (!failure.empty()) {
        std::fprintf(stderr, "mock sign: %s\n", failure.c_str());
        gone_ = true;
    }
}

std::string Sign::node() const
{
    // Locked because a reset handled on another thread can change the address.
    std::lock_guard lock(mutex_);
    return nodePath();
}

std::string Sign::deviceDir() const
{
    std::lock_guard lock(mutex_);
    return "/sys" + sysPath();
}

// Takes no lock; callers already hold the mutex or are still constructing.
std::string Sign::nodePath() const
{
    char path[32];
    std::snprintf(path, sizeof(path), "/dev/bus/usb/%03d/%03d", description_.bus, description_.address);
    return path;
}

// An 18-byte device descriptor followed by one configuration holding one vendor-class interface
// with two bulk endpoints.
std::vector<unsigned char> Sign::descriptors() const
{
    std::vector<unsigned char> d = {18, 1};
    put16(d, 0x0200);                 // bcdUSB
    d.insert(d.end(), {0, 0, 0, 64}); // class, subclass, protocol, ep0 size
    put16(d, description_.vendor);
    put16(d, description_.product);
    put16(d, 0x0100);                          // bcdDevice
    // Manufacturer, product and serial string indices 1, 2 and serialIndex, then one
    // configuration.
    d.insert(d.end(), {1, 2, serialIndex, 1}); // strings, one configuration
    d.insert(d.end(), {9, 2});
    // Total length 32: the configuration, interface and two 7-byte endpoint descriptors.
    put16(d, 9 + 9 + 7 + 7);
    // Attribute 0x80 is bus powered; 50 is in 2 mA units, so 100 mA.
    d.insert(d.end(), {1, 1, 0, 0x80, 50});            // one interface, value 1, bus powered
    d.insert(d.end(), {9, 4, 0, 0, 2, 0xff, 0, 0, 0}); // interface 0, vendor class
    // Each endpoint is type 2 (bulk) with the sign's maxPacket and interval 0.
    for (std::uint8_t endpoint : {description_.inEndpoint, description_.outEndpoint}) {
        d.insert(d.end(), {7, 5, endpoint, 2});
        put16(d, description_.maxPacket);
        d.push_back(0);
    }
    return d;
}

// takeBulkOut counts the budget down; a budget of 0 makes the sign gone at once.
void Sign::unplugAfter(std::size_t bytes)
{
    std::lock_guard lock(mutex_);
    unplugArmed_ = true;
    unplugBudget_ = bytes;
    gone_ = bytes == 0;
}
void Sign::stallOut()
{
    std::lock_guard lock(mutex_);
    stalled_ = true;
}
void Sign::neverComplete()
{
    std::lock_guard lock(mutex_);
    holdUrbs_ = true;
}
// The same hold as neverComplete, except the next reset lifts it.
void Sign::silentUntilReset()
{
    std::lock_guard lock(mutex_);
    holdUrbs_ = true;
    faultEndsWithReset_ = true;
}
void Sign::busErrorsUntilReset()
{
    std::lock_guard lock(mutex_);
    busErrors_ = true;
    faultEndsWithReset_ = true;
}
// The address must be nonzero to come back; 0 behaves as leavesAfterReset.
void Sign::comesBackNewAfterReset(int address, const std::string& serial)
{
    std::lock_guard lock(mutex_);
    resetEndsHandle_ = true;
    addressAfterReset_ = address;
    serialAfterReset_ = serial;
}
void Sign::resetFails()
{
    std::lock_guard lock(mutex_);
    resetFails_ = true;
}
void Sign::leavesAfterReset()
{
    std::lock_guard lock(mutex_);
    resetEndsHandle_ = true;
    addressAfterReset_ = 0;
}
void Sign::claimedElsewhere()
{
    std::lock_guard lock(mutex_);
    busy_ = true;
}
void Sign::refuseDetach()
{
    std::lock_guard lock(mutex_);
    refuseDetach_ = true;
}

// Returns a copy, so the caller can read it while the handler keeps appending.
std::vector<Packet> Sign::packets() const
{
    std::lock_guard lock(mutex_);
    return packets_;
}
bool Sign::interfaceClaimed() const
{
    std::lock_guard lock(mutex_);
    return claimed_;
}
bool Sign::driverDetached() const
{
    std::lock_guard lock(mutex_);
    return detached_;
}
bool Sign::driverReattached() const
{
    std::lock_guard lock(mutex_);
    return reattached_;
}
int Sign::clearedHalts() const
{
    std::lock_guard lock(mutex_);
    return clearedHalts_;
}
int Sign::resets() const
{
    std::lock_guard lock(mutex_);
    return resets_;
}

// Joins the bytes of every packet to that endpoint in order, losing packet boundaries; zero-length
// packets add nothing.
std::vector<unsigned char> Sign::bytesTo(std::uint8_t endpoint) const
{
    std::lock_guard lock(mutex_);
    std::vector<unsigned char> all;
    for (const Packet& packet : packets_) {
        if (packet.endpoint == endpoint)
            all.insert(all.end(), packet.bytes.begin(), packet.bytes.end());
    }
    return all;
}

// Static trampoline for the handle-ioctl signal; handle() always completes the client itself, and
// TRUE tells umockdev the request was taken.
int Sign::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* node)
{
    const Node& entry = *static_cast<Node*>(node);
    entry.sign->handle(client, entry);
    return TRUE;
}

// Order matters: the stale-node check comes first, and URB submit, reap and discard come before
// the gone_ check, so a client can still reap finished URBs after an unplug before reap answers
// ENODEV.
void Sign::handle(UMockdevIoctlClient* client, const Node& node)
{
    std::lock_guard lock(mutex_);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);

    // A node left behind by a re-enumeration belongs to a device that no longer exists.
    if (node.path != nodePath())
        return umockdev_ioctl_client_complete(client, -1, ENODEV);

    if (request == USBDEVFS_SUBMITURB)
        return submit(client);
    if (request == USBDEVFS_REAPURBNDELAY || request == USBDEVFS_REAPURB)
        return reap(client);
    if (request == USBDEVFS_DISCARDURB)
        return discard(client);
    if (gone_)
        return umockdev_ioctl_client_complete(client, -1, ENODEV);

    if (request == USBDEVFS_GET_CAPABILITIES)
        return answerCapabilities(client, arg);
    if (request == USBDEVFS_GETDRIVER)
        return answerDriver(client, arg);
    if (request == USBDEVFS_IOCTL)
        return driverIoctl(client, arg);
    if (request == USBDEVFS_CLAIMINTERFACE || request == USBDEVFS_RELEASEINTERFACE
        || request == USBDEVFS_DISCONNECT_CLAIM)
        return interfaceRequest(client, request);
    if (request == USBDEVFS_RESET)
        return reset(client);
    // Clearing a halt ends any stall from stallOut and is counted for clearedHalts().
    if (request == USBDEVFS_CLEAR_HALT) {
        stalled_ = false;
        ++clearedHalts_;
        return umockdev_ioctl_client_complete(client, 0, 0);
    }
    std::fprintf(stderr, "mock sign: unhandled ioctl 0x%lx\n", request);
    umockdev_ioctl_client_complete(client, -1, ENOTTY);
}

void Sign::answerCapabilities(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
{
    UMockdevIoctlData* caps = resolve(arg, 0, sizeof(std::uint32_t));
    if (!caps)
        return umockdev_ioctl_client_complete(client, -1, EFAULT);
    // The zero-packet capability is what lets clients set USBDEVFS_URB_ZERO_PACKET, which
    // takeBulkOut honours.
    std::uint32_t value = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
    std::memcpy(caps->data, &value, sizeof(value));
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(caps);
}

void Sign::answerDriver(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
{
    // With no driver bound the request fails with ENODATA; otherwise snprintf truncates the name
    // to the struct field.
    if (boundDriver_.empty())
        return umockdev_ioctl_client_complete(client, -1, ENODATA);
    UMockdevIoctlData* query = resolve(arg, 0, sizeof(usbdevfs_getdriver));
    if (!query)
        return umockdev_ioctl_client_complete(client, -1, EFAULT);
    auto* getdriver = reinterpret_cast<usbdevfs_getdriver*>(query->data);
    std::snprintf(getdriver->driver, sizeof(getdriver->driver), "%s", boundDriver_.c_str());
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(query);
}

// Detaching and reattaching the kernel's driver.
void Sign::driverIoctl(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
{
    UMockdevIoctlData* wrapped = resolve(arg, 0, sizeof(usbdevfs_ioctl));
    if (!wrapped)
        return umockdev_ioctl_client_complete(client, -1, EFAULT);
    // Only the wrapped code is needed, so the data is released before acting on it.
    int code = reinterpret_cast<usbdevfs_ioctl*>(wrapped->data)->ioctl_code;
    g_object_unref(wrapped);
    if (code == static_cast<int>(USBDEVFS_DISCONNECT)) {
        // Detaching fails with ENODATA when nothing is bound, or with EPERM once refuseDetach is
        // set.
        if (boundDriver_.empty())
            return umockdev_ioctl_client_complete(client, -1, ENODATA);
        if (refuseDetach_)
            return umockdev_ioctl_client_complete(client, -1, EPERM);
        boundDriver_.clear();
        detached_ = true;
        return umockdev_ioctl_client_complete(client, 0, 0);
    }
    if (code == static_cast<int>(USBDEVFS_CONNECT)) {
        // The kernel will not bind a driver to an interface someone still holds.
        if (claimed_)
            return umockdev_ioctl_client_complete(client, -1, EBUSY);
        boundDriver_ = description_.kernelDriver;
        reattached_ = true;
        return umockdev_ioctl_client_complete(client, 0, 0);
    }
    umockdev_ioctl_client_complete(client, -1, ENOTTY);
}

// Claiming fails with EBUSY while claimedElsewhere is set or a kernel driver is still bound, so a
// client has to detach first.
void Sign::interfaceRequest(UMockdevIoctlClient* client, unsigned long request)
{
    if (request == USBDEVFS_CLAIMINTERFACE) {
        if (busy_ || !boundDriver_.empty())
            return umockdev_ioctl_client_complete(client, -1, EBUSY);
        claimed_ = true;
        return umockdev_ioctl_client_complete(client, 0, 0);
    }
    if (request == USBDEVFS_RELEASEINTERFACE) {
        // Releasing an interface that was never claimed fails with EINVAL.
        if (!claimed_)
            return umockdev_ioctl_client_complete(client, -1, EINVAL);
        claimed_ = false;
        return umockdev_ioctl_client_complete(client, 0, 0);
    }
    // The kernel's "take it from any driver but usbfs and claim it", used after a reset.
    if (busy_)
        return umockdev_ioctl_client_complete(client, -1, EBUSY);
    // This path does not set detached_, so driverDetached() stays false for a claim made this way.
    boundDriver_.clear();
    claimed_ = true;
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Counted even when it fails. resetFails and resetEndsHandle are one-shot; URBs already held in
// pending_ stay there until discarded, and only later ones reach takeBulkOut.
void Sign::reset(UMockdevIoctlClient* client)
{
    ++resets_;
    if (resetFails_) {
        resetFails_ = false;
        return umockdev_ioctl_client_complete(client, -1, EIO);
    }
    if (faultEndsWithReset_) {
        holdUrbs_ = false;
        busErrors_ = false;
        faultEndsWithReset_ = false;
    }
    if (resetEndsHandle_) {
        resetEndsHandle_ = false;
        reenumerate();
        // The reset itself answers ENODEV because the handle's node is dead after re-enumeration.
        return umockdev_ioctl_client_complete(client, -1, ENODEV);
    }
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Only control URBs on endpoint 0 and bulk OUT URBs are accepted, others fail with EINVAL.
// Accepted submissions complete with 0, and failures show up in the URB status at reap. The
// urbData reference moves into pending_ or done_, and reap or the destructor releases it.
void Sign::submit(UMockdevIoctlClient* client)
{
    if (gone_)
        return umockdev_ioctl_client_complete(client, -1, ENODEV);
    UMockdevIoctlData* urbData = resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_urb));
    if (!urbData)
        return umockdev_ioctl_client_complete(client, -1, EFAULT);
    usbdevfs_urb* urb = asUrb(urbData);
    urb->status = 0;
    urb->actual_length = 0;

    if (urb->type == USBDEVFS_URB_TYPE_CONTROL && urb->endpoint == 0) {
        answerControl(urbData);
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && (urb->endpoint & 0x80) == 0) {
        if (holdUrbs_) {
            pending_.push_back({urbData});
            return umockdev_ioctl_client_complete(client, 0, 0);
        }
        takeBulkOut(urbData);
    } else {
        g_object_unref(urbData);
        return umockdev_ioctl_client_complete(client, -1, EINVAL);
    }
    done_.push_back({urbData});
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Stall is checked before bus errors; either leaves actual_length at 0 and records no packet.
void Sign::takeBulkOut(UMockdevIoctlData* urbData)
{
    usbdevfs_urb* urb = asUrb(urbData);
    if (stalled_) {
        urb->status = -EPIPE;
        return;
    }
    if (busErrors_) {
        urb->status = -EPROTO; // what the host controller reports for a garbled transaction
        return;
    }
    std::vector<unsigned char> bytes;
    // A zero-length packet's URB carries no buffer at all.
    if (urb->buffer_length > 0) {
        UMockdevIoctlData* buffer
            = resolve(urbData, offsetof(usbdevfs_urb, buffer), static_cast<std::size_t>(urb->buffer_length));
        if (!buffer) {
            urb->status = -EFAULT;
            return;
        }
        urb = asUrb(urbData);
        bytes.assign(buffer->data, buffer->data + urb->buffer_length);
        g_object_unref(buffer);
    }
    std::size_t taken = bytes.size();
    // With a budget of 100 and a 150-byte URB, taken becomes 100, the status becomes -ESHUTDOWN,
    // the budget reaches 0 and the sign is gone.
    if (unplugArmed_) {
        if (unplugBudget_ < taken) {
            taken = unplugBudget_;
            urb->status = -ESHUTDOWN;
        }
        unplugBudget_ -= taken;
        gone_ = unplugBudget_ == 0;
    }
    urb->actual_length = static_cast<int>(taken);

    // What the endpoint sees: full packets, a short last one, or one empty packet.
    const std::size_t size = description_.maxPacket;
    // With maxPacket 64, 100 bytes become packets of 64 and 36.
    for (std::size_t at = 0; at < taken; at += size) {
        std::size_t end = std::min(taken, at + size);
        packets_.push_back({urb->endpoint,
            {bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end)}, nodePath()});
    }
    // A zero-length end packet follows only full-size data with the flag set: 128 bytes give two
    // packets plus an empty one, but not when this URB used up the unplug budget.
    bool explicitEnd = (urb->flags & USBDEVFS_URB_ZERO_PACKET) && taken > 0 && taken % size == 0;
    if ((taken == 0 && bytes.empty()) || (explicitEnd && !gone_)) {
        packets_.push_back({urb->endpoint, {}, nodePath()});
    }
}

// The buffer starts with the 8-byte setup packet and the answer goes after it; a buffer shorter
// than the setup stalls.
void Sign::answerControl(UMockdevIoctlData* urbData)
{
    usbdevfs_urb* urb = asUrb(urbData);
    if (urb->buffer_length < 8) {
        urb->status = -EPIPE;
        return;
    }
    UMockdevIoctlData* buffer
        = resolve(urbData, offsetof(usbdevfs_urb, buffer), static_cast<std::size_t>(urb->buffer_length));
    if (!buffer) {
        urb->status = -EFAULT;
        return;
    }
    urb = asUrb(urbData);
    unsigned char* setup = buffer->data;
    // wValue's low byte is the descriptor index and its high byte the descriptor type; wLength is
    // read little-endian from bytes 6 and 7.
    const int requestType = setup[0], request = setup[1], index = setup[2], type = setup[3];
    const int wanted = setup[6] | (setup[7] << 8);

    // Only string descriptors are asked for: the language list and the serial number.
    std::vector<unsigned char> answer;
    if (requestType == 0x80 && request == 6 && type == 3 && index == languageIndex) {
        // One language ID, 0x0409, little-endian.
        answer = {4, 3, 0x09, 0x04};
    } else if (requestType == 0x80 && request == 6 && type == 3 && index == serialIndex) {
        // The serial in UTF-16LE, each character followed by 0; "SIGN0001" gives 2 + 16 = 18
        // bytes.
        answer = {static_cast<unsigned char>(2 + 2 * description_.serial.size()), 3};
        for (char c : description_.serial)
            answer.insert(answer.end(), {static_cast<unsigned char>(c), 0});
    } else {
        urb->status = -EPIPE;
        g_object_unref(buffer);
        return;
    }
    // Clipped to the answer, wLength and the room after the setup; wLength 255 with the 18-byte
    // serial answer and a 263-byte buffer gives 18.
    int length = std::min({static_cast<int>(answer.size()), wanted, urb->buffer_length - 8});
    std::memcpy(setup + 8, answer.data(), static_cast<std::size_t>(length));
    urb->actual_length = length;
    g_object_unref(buffer);
}

// The argument holds the client's URB address, matched against client_addr; only held URBs can be
// cancelled, and any other address fails with EINVAL.
void Sign::discard(UMockdevIoctlClient* client)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    unsigned long address = 0;
    std::memcpy(&address, arg->data, sizeof(address));
    auto it = std::find_if(
        pending_.begin(), pending_.end(), [&](const Urb& urb) { return urb.data->client_addr == address; });
    if (it == pending_.end())
        return umockdev_ioctl_client_complete(client, -1, EINVAL);
    // The cancelled URB gets -ENOENT and moves to done_, so it is still reaped once.
    asUrb(it->data)->status = -ENOENT;
    done_.push_back(*it);
    pending_.erase(it);
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Hands out finished URBs in submission order; both reap requests act without blocking, answering
// EAGAIN on an empty queue, or ENODEV once the sign is gone.
void Sign::reap(UMockdevIoctlClient* client)
{
    if (done_.empty())
        return umockdev_ioctl_client_complete(client, -1, gone_ ? ENODEV : EAGAIN);
    UMockdevIoctlData* slot = resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(void*));
    if (!slot)
        return umockdev_ioctl_client_complete(client, -1, EFAULT);
    Urb urb = done_.front();
    done_.pop_front();
    // Points the client's slot at its URB, then drops both references this sign held.
    umockdev_ioctl_data_set_ptr(slot, 0, urb.data);
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(slot);
    g_object_unref(urb.data);
}

Bus::Bus() : testbed_(umockdev_testbed_new()) {}

// The signs go first so their destructors detach handlers from a testbed that still exists.
Bus::~Bus()
{
    signs_.clear();
    g_object_unref(testbed_);
}

// Signs share this testbed; the reference stays valid as long as the Bus, since each Sign is held
// by a unique_ptr.
Sign& Bus::attach(const SignDescription& description)
{
    signs_.push_back(std::make_unique<Sign>(testbed_, description));
    return *signs_.back();
}

std::string Bus::rootDir() const
{
    // umockdev returns a newly allocated string, copied here and then freed with g_free.
    gchar* dir = umockdev_testbed_get_root_dir(testbed_);
    std::string text = dir;
    g_free(dir);
    return text;
}

} // namespace mock
