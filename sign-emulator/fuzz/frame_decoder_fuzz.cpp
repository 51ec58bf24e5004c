// Whatever a sender can make the sign do. The input is the byte stream as it
// arrives; it is decoded whole and again in pieces (the two must leave the
// same memory, log and answers), every read is answered and its reply frame
// checked, and then everything that shows the memory runs over it: the JSON
// state, the snapshot, the strip, the window's show followed from change to
// change at several moments, and each page drawn alone; each page and the
// whole show are drawn again in other display settings.
//
// Moments, host times, settings and the cuts come from a hash of the input,
// so every byte stays part of the stream and a reproducer is the plain bytes
// a sender would send.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/utf8_sequences.h"
#include "outputs/state_json.h"
#include "show/page_animation.h"
#include "show/sign_show.h"
#include "wire/frame_decoder.h"

namespace {

using namespace signemu;

// The host's clock while the bytes arrive.
constexpr std::time_t hostStart = 1700000000;
constexpr unsigned ownAddress = 0x01;
// Pages drawn alone, at most: a long input may hold thousands.
constexpr std::size_t pagesDrawnAlone = 48;

// Says which promise broke, then stops as a crash would, so the fuzzer keeps the input.
[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    __builtin_trap();
}

// FNV-1a, 64 bits.
std::uint64_t hashOf(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325U;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3U;
    }
    return hash;
}

// Draws numbers from the input's hash.
class Choices {
public:
    explicit Choices(std::uint64_t seed) : state_(seed) {}

    std::uint64_t below(std::uint64_t bound)
    {
        // splitmix64 step.
        state_ += 0x9e3779b97f4a7c15U;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9U;
        z = (z ^ (z >> 27U)) * 0x94d049bb133111ebU;
        z ^= z >> 31U;
        return bound == 0 ? 0 : z % bound;
    }

private:
    std::uint64_t state_;
};

// A log line goes to a terminal: never a raw control byte.
// Printable ASCII, and above it whole UTF-8 characters from U+00A0 on (the
// sign's characters as it shows them): no C0 or C1 control, no stray byte.
void checkLogLine(const std::string& line)
{
    for (std::size_t at = 0; at < line.size();) {
        const auto byte = static_cast<unsigned char>(line[at]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F)
                fault("a log line holds a raw control byte");
            ++at;
            continue;
        }
        const std::size_t length = utf8SequenceAt(line, at);
        if (length == 0)
            fault("a log line holds a byte that is not UTF-8");
        if (decodeUtf8(std::string_view(line).substr(at, length)) < 0xA0)
            fault("a log line holds a C1 control character");
        at += length;
    }
}

// 20 NULs, SOH "000" STX, the payload, ETX, its checksum, EOT; the payload
// holds no framing byte, or the host would cut the answer short.
void checkReply(std::string_view reply)
{
    const std::string_view head("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01"
                                "000\x02",
        25);
    if (reply.size() < head.size() + 6 || reply.substr(0, head.size()) != head || reply.back() != '\x04')
        fault("a reply is not framed as NULs, SOH \"000\" STX ... EOT");
    const std::string_view payload = reply.substr(head.size(), reply.size() - head.size() - 6);
    unsigned sum = 0x02 + 0x03;
    for (const char c : payload) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x01 && byte <= 0x04)
            fault("a reply's payload holds a framing byte");
        sum += byte;
    }
    static constexpr std::string_view hexDigits = "0123456789ABCDEF";
    const std::string_view tail = reply.substr(reply.size() - 6);
    if (tail[0] != '\x03')
        fault("a reply has no ETX before its checksum");
    for (int i = 0; i < 4; ++i) {
        if (tail[static_cast<std::size_t>(1 + i)] != hexDigits[(sum >> (12U - 4U * static_cast<unsigned>(i))) & 0xFU])
            fault("a reply's checksum does not add up");
    }
}

struct Decoded {
    SignMemory memory = SignMemory::powerOn();
    std::string log;
    std::string replies;
    unsigned long frames = 0;
    unsigned long changes = 0;
};

// Feeds the stream cut at `cuts` (ascending offsets), then ends it.
Decoded decode(std::string_view bytes, const std::vector<std::size_t>& cuts, SignModel model)
{
    Decoded out;
    out.memory.model = model;
    FrameDecoder decoder(
        out.memory,
        [&out](const std::string& line) {
            checkLogLine(line);
            out.log += line;
            out.log += '\n';
        },
        ownAddress);
    decoder.setReply([&out](std::string_view reply) {
        checkReply(reply);
        out.replies += reply;
    });
    decoder.setHostClock([] { return hostStart; });
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        decoder.feed(bytes.substr(from, cut - from));
        from = cut;
    }
    decoder.feed(bytes.substr(from));
    decoder.endOfStream();
    out.frames = decoder.framesCompleted();
    out.changes = decoder.memoryChanges();
    return out;
}

// A few cuts anywhere, or now and then every byte apart, as a slow link delivers them.
std::vector<std::size_t> cutsFor(std::size_t size, Choices& choices)
{
    std::vector<std::size_t> cuts;
    if (size <= 256 && choices.below(4) == 0) {
        for (std::size_t at = 1; at < size; ++at)
            cuts.push_back(at);
        return cuts;
    }
    const auto pieces = static_cast<std::size_t>(1 + choices.below(4));
    for (std::size_t i = 0; i < pieces; ++i)
        cuts.push_back(static_cast<std::size_t>(choices.below(size + 1)));
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// A page in the settings the input's hash picks: a sender can give any page
// any mode, position, speed and hold, and faults hide in the combinations
// (an unknown mode letter and an unknown special among them).
Page resettled(const Page& page, Choices& choices)
{
    static constexpr std::array<std::string_view, 45> modes{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",
        "m", "o", "p", "q", "r", "s", "t", "u", "v", "w", "n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9",
        "nA", "nB", "nC", "nD", "nS", "nT", "nU", "nV", "nW", "nX", "nY", "nZ", "n:"};
    static constexpr std::string_view positions = " \"&012?";
    Page out = page;
    out.mode = modes[static_cast<std::size_t>(choices.below(modes.size()))];
    out.position = positions[static_cast<std::size_t>(choices.below(positions.size()))];
    out.speed = static_cast<std::uint8_t>(choices.below(6));
    out.noHold = choices.below(2) == 0;
    return out;
}

// The memory with every text page resettled alike, so that the whole show,
// however many pages it has, runs in the picked settings.
SignMemory resettledMemory(const SignMemory& memory, Choices& choices)
{
    const Page settings = resettled(Page{}, choices);
    SignMemory out = memory;
    const auto resettle = [&settings](MemoryFile& file) {
        for (Page& page : file.pages) {
            page.mode = settings.mode;
            page.position = settings.position;
            page.speed = settings.speed;
            page.noHold = settings.noHold;
        }
    };
    for (auto& [label, file] : out.files)
        resettle(file);
    if (out.priority)
        resettle(*out.priority);
    return out;
}

// When the picture next changes lies ahead, or it stays (-1); a promise of
// now or the past would have the window redraw without end.
TimedFrame shownAt(const SignMemory& memory, long at, std::time_t hostNow)
{
    TimedFrame shown = showAt(memory, at, hostNow);
    if (shown.nextChangeMs == 0 || shown.nextChangeMs < -1)
        fault("the show promises a change now or in the past");
    return shown;
}

// The window redraws when the picture changes: from `start`, follow the changes.
void followShow(const SignMemory& memory, long start, std::time_t hostNow, int steps)
{
    long at = start;
    for (int i = 0; i < steps; ++i) {
        const long next = shownAt(memory, at, hostNow).nextChangeMs;
        if (next == -1)
            return;
        at += next;
    }
}

void drawShow(const SignMemory& memory, std::time_t hostLater, Choices& choices)
{
    // The snapshot, as the PNG file shows it. (Drawing the LEDs as a picture
    // costs more than all the rest and sees only the colours, so it is left out.)
    (void)showAt(memory, 0, hostStart, Animation::firstFrameHeld);
    // The strip: eight frames a quarter second apart from the start.
    for (long at = 0; at < 2000; at += 250)
        (void)shownAt(memory, at, hostStart);
    // The window a while later, and days later at another host time.
    followShow(memory, static_cast<long>(choices.below(600000)), hostLater, 4);
    followShow(memory, 7L * 86400000L + static_cast<long>(choices.below(86400000)), hostLater, 2);
    // The same show resettled.
    followShow(resettledMemory(memory, choices), static_cast<long>(choices.below(600000)), hostLater, 2);
}

// Each page alone, as the preview draws it, as it is and resettled.
void drawPagesAlone(const SignMemory& memory, Choices& choices)
{
    std::vector<const Page*> pages;
    for (const auto& [label, file] : memory.files) {
        for (const auto& page : file.pages)
            pages.push_back(&page);
    }
    if (memory.priority) {
        for (const auto& page : memory.priority->pages)
            pages.push_back(&page);
    }
    if (pages.size() > pagesDrawnAlone)
        pages.resize(pagesDrawnAlone);
    for (const Page* page : pages) {
        (void)renderPage(*page, 0);
        (void)renderPage(*page, static_cast<long>(choices.below(600000)));
        (void)renderPage(*page, 0, Animation::firstFrameHeld);
        (void)renderPage(resettled(*page, choices), static_cast<long>(choices.below(600000)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Choices choices(hashOf(bytes));

    // Bytes may arrive in any pieces: the sign ends the same either way.
    const auto model = static_cast<SignModel>(choices.below(3));
    const Decoded whole = decode(bytes, {}, model);
    const Decoded cut = decode(bytes, cutsFor(size, choices), model);
    // A while later the clock, the day and the files within their times have moved on.
    const std::time_t hostLater = hostStart + static_cast<std::time_t>(choices.below(400 * 86400));
    const std::string json = stateJson(cut.memory, hostLater);
    if (json != stateJson(whole.memory, hostLater) || cut.log != whole.log || cut.replies != whole.replies
        || cut.frames != whole.frames || cut.changes != whole.changes)
        fault("the stream decoded in pieces differs from the stream decoded whole");
    // Scripts read the file with strict parsers: it must be JSON, its strings UTF-8.
    if (!nlohmann::json::accept(json))
        fault("the state JSON is not well formed");

    drawShow(cut.memory, hostLater, choices);
    drawPagesAlone(cut.memory, choices);
    return 0;
}
