// The exported functions: one link at a time, shared by whoever loaded the library.
#include "betabrite_usb.h"

#include "link.h"
#include "settings.h"
#include "socket_link.h"
#include "usb_link.h"

#include <memory>
#include <mutex>

namespace {

std::mutex linkMutex;
std::unique_ptr<betabrite::Link> openLink;

std::unique_ptr<betabrite::Link> makeLink()
{
    auto settings = betabrite::readSettings();
    if (!settings)
        return nullptr;
    if (!settings->socketPath.empty())
        return betabrite::SocketLink::connectTo(settings->socketPath);
    return betabrite::UsbLink::openSign(*settings);
}

} // namespace

extern "C" {

BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Open()
{
    std::lock_guard lock(linkMutex);
    if (!openLink)
        openLink = makeLink();
    return openLink ? 1.0f : 0.0f;
}

BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Write(const char* bytes, std::int32_t length)
{
    std::lock_guard lock(linkMutex);
    // The program writes its frames even after a failed open; that must be a quiet no-op.
    if (!openLink || bytes == nullptr || length <= 0)
        return 0.0f;
    auto sent = openLink->write(reinterpret_cast<const unsigned char*>(bytes), static_cast<std::size_t>(length));
    return static_cast<float>(sent);
}

BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Close()
{
    std::lock_guard lock(linkMutex);
    if (!openLink)
        return 0.0f;
    openLink.reset();
    return 1.0f;
}
}
