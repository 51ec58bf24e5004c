// The exported functions: one link at a time, shared by whoever loaded the library.
#include "betabrite_usb.h"

#include "delivery/delivery.h"
#include "link_choice/open_link.h"
#include "settings/settings.h"
#include "transports/serial_line_link.h"

#include <memory>
#include <mutex>

namespace {

std::mutex linkMutex;
std::unique_ptr<betabrite::Delivery> activeLink;

std::unique_ptr<betabrite::Delivery> makeLink()
{
    auto settings = betabrite::readSettings();
    if (!settings)
        return nullptr;
    auto link = betabrite::openLink(*settings);
    if (!link)
        return nullptr;
    return std::make_unique<betabrite::Delivery>(std::move(link), *settings);
}

} // namespace

extern "C" {

BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Open()
{
    std::lock_guard lock(linkMutex);
    if (!activeLink)
        activeLink = makeLink();
    return activeLink ? 1.0f : 0.0f;
}

BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Write(const char* bytes, std::int32_t length)
{
    std::lock_guard lock(linkMutex);
    // The program writes its frames even after a failed open; that must be a quiet no-op.
    if (!activeLink || bytes == nullptr || length <= 0)
        return 0.0f;
    const auto* frame = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<float>(activeLink->write(frame, static_cast<std::size_t>(length)));
}

BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Close()
{
    std::lock_guard lock(linkMutex);
    if (!activeLink)
        return 0.0f;
    activeLink.reset();
    return 1.0f;
}

// No lock: the process is ending, perhaps from a signal handler that broke into a call holding it.
BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Release() { return betabrite::giveBackSerialLineAtOnce() ? 1.0f : 0.0f; }
}
