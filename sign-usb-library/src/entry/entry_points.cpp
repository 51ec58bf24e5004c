// The exported functions: one link at a time, shared by whoever loaded the library.
#include "betabrite_usb.h"

#include "link_choice/open_link.h"
#include "settings/pacing.h"
#include "settings/settings.h"
#include "transports/link.h"

#include <memory>
#include <mutex>
#include <optional>

namespace {

std::mutex linkMutex;
std::unique_ptr<betabrite::Link> activeLink;
std::optional<betabrite::Pacing> pacing;

std::unique_ptr<betabrite::Link> makeLink()
{
    auto settings = betabrite::readSettings();
    if (!settings)
        return nullptr;
    pacing.emplace(std::chrono::milliseconds(settings->gapMs), std::chrono::milliseconds(settings->settleMs));
    return betabrite::openLink(*settings);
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
    const auto wanted = static_cast<std::size_t>(length);
    // The pause is part of the call, so a caller's "a call runs to its end" rule covers it.
    pacing->waitForTurn();
    auto sent = activeLink->write(frame, wanted);
    pacing->transmissionEnded(betabrite::holdsMemoryConfiguration(frame, wanted));
    // Part of a frame is no frame: the sign drops it, so the caller must not count it as sent.
    return sent == wanted ? static_cast<float>(sent) : 0.0f;
}

BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Close()
{
    std::lock_guard lock(linkMutex);
    if (!activeLink)
        return 0.0f;
    activeLink.reset();
    return 1.0f;
}
}
