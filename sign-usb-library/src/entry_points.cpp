// The exported functions: one link at a time, shared by whoever loaded the library.
#include "betabrite_usb.h"

#include "link.h"
#include "settings.h"
#include "socket_link.h"
#include "usb_link.h"

#include <memory>
#include <mutex>

namespace {

std::mutex link_mutex;
std::unique_ptr<betabrite::Link> open_link;

std::unique_ptr<betabrite::Link> make_link()
{
    auto settings = betabrite::read_settings();
    if (!settings)
        return nullptr;
    if (!settings->socket_path.empty())
        return betabrite::SocketLink::connect_to(settings->socket_path);
    return betabrite::UsbLink::open_sign(*settings);
}

} // namespace

extern "C" {

BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Open()
{
    std::lock_guard lock(link_mutex);
    if (!open_link)
        open_link = make_link();
    return open_link ? 1.0f : 0.0f;
}

BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Write(const char* bytes, std::int32_t length)
{
    std::lock_guard lock(link_mutex);
    // The program writes its frames even after a failed open; that must be a quiet no-op.
    if (!open_link || bytes == nullptr || length <= 0)
        return 0.0f;
    auto sent = open_link->write(reinterpret_cast<const unsigned char*>(bytes), static_cast<std::size_t>(length));
    return static_cast<float>(sent);
}

BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Close()
{
    std::lock_guard lock(link_mutex);
    if (!open_link)
        return 0.0f;
    open_link.reset();
    return 1.0f;
}
}
