/*
 * Builds an animated GIF in memory with giflib, one frame per add call, and writes it out on
 * write. The first add opens the encoder on a byte vector through appendBytes, fixes the screen
 * size from that image and writes the looping extension. Each frame gets its own 256-entry palette
 * from indexed, plus a control block with its delay. Any failure latches in State::failed, so
 * later adds and write refuse. write closes the encoder, which finishes the bytes, and then
 * replaces the file.
 */
#include "outputs/gif_writer.h"

#include <gif_lib.h>

#include <cstdint>
#include <map>
#include <vector>

#include "outputs/replace_file.h"

namespace signemu {

// gif is non-null from the first add until write or the destructor closes it.
struct GifMaker::State {
    std::vector<std::uint8_t> bytes;
    GifFileType* gif = nullptr;
    int width = 0;
    int height = 0;
    bool failed = false;
};

namespace {

// giflib's output callback: UserData is the vector given to EGifOpen, and returning length reports
// every byte taken.
int appendBytes(GifFileType* gif, const GifByteType* data, int length)
{
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

// Packs a colour into 24 bits. Example: (255,128,0) gives 0xFF8000. The top byte is always zero.
std::uint32_t key(Rgb c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

// A frame's palette and its pixels as indices into it.
struct Indexed {
    std::vector<GifColorType> palette;
    std::vector<GifPixelType> pixels;
};

Indexed indexed(const Image& image)
{
    Indexed out;
    std::map<std::uint32_t, GifPixelType> seen;
    out.pixels.reserve(image.rgb.size() / 3);
    // Runs of one colour are the rule (the board, the discs): look up only a change.
    std::uint32_t lastKey = ~0U;
    GifPixelType lastIndex = 0;
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
        const Rgb colour{image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
        if (key(colour) != lastKey) {
            // A new colour gets the next index, seen.size() before insertion. Past 256 colours the
            // index wraps, but those pixels are rewritten by the cube pass below.
            const auto [entry, added] = seen.try_emplace(key(colour), static_cast<GifPixelType>(seen.size() & 0xFF));
            if (added && seen.size() <= 256)
                out.palette.push_back(GifColorType{colour.r, colour.g, colour.b});
            lastKey = key(colour);
            lastIndex = entry->second;
        }
        out.pixels.push_back(lastIndex);
    }
    // Up to 256 distinct colours keep an exact palette.
    if (seen.size() <= 256)
        return out;
    // Too many colours (a rainbow's blends): the nearest of a fixed cube.
    out.palette.clear();
    // 6 × 7 × 6 = 252 entries. Red and blue step by 51; green takes 0, 42, 85, 127, 170, 212, 255.
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 7; ++g) {
            for (int b = 0; b < 6; ++b)
                out.palette.push_back(GifColorType{static_cast<GifByteType>(r * 51),
                    static_cast<GifByteType>(g * 255 / 6), static_cast<GifByteType>(b * 51)});
        }
    }
    for (std::size_t i = 0, p = 0; i < image.rgb.size(); i += 3, ++p) {
        // Each channel rounds to its nearest level. Example: (200,100,30) gives r 4, g 2, b 1, so
        // index (4*7+2)*6+1 = 181; the largest index is 251.
        const int r = (image.rgb[i] + 25) / 51;
        const int g = (image.rgb[i + 1] * 6 + 127) / 255;
        const int b = (image.rgb[i + 2] + 25) / 51;
        out.pixels[p] = static_cast<GifPixelType>((r * 7 + g) * 6 + b);
    }
    return out;
}

// The NETSCAPE2.0 block: loop for ever.
bool putLoop(GifFileType* gif)
{
    const GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // A first byte of 1, then the loop count 0 in little-endian, which GIF readers take as looping
    // for ever.
    const GifByteType loops[] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
        && EGifPutExtensionBlock(gif, sizeof name, name) == GIF_OK
        && EGifPutExtensionBlock(gif, sizeof loops, loops) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

} // namespace

GifMaker::GifMaker() : state_(std::make_unique<State>()) {}

GifMaker::~GifMaker()
{
    // Closing an unfinished animation here discards its bytes. write nulls gif, so a written
    // animation is not closed twice.
    if (state_->gif != nullptr)
        EGifCloseFile(state_->gif, nullptr);
}

bool GifMaker::add(const Image& image, int delayCs, std::string& error)
{
    State& s = *state_;
    if (s.gif == nullptr) {
        int code = 0;
        s.gif = EGifOpen(&s.bytes, appendBytes, &code);
        s.width = image.width;
        s.height = image.height;
        s.failed = s.gif == nullptr;
        if (!s.failed) {
            // Selects GIF89a, which the extension blocks need.
            EGifSetGifVersion(s.gif, true);
            // Colour resolution is 8 bits, background 0, and there is no global map, because each
            // frame carries its own palette.
            s.failed = EGifPutScreenDesc(s.gif, s.width, s.height, 8, 0, nullptr) != GIF_OK || !putLoop(s.gif);
        }
    }
    // A frame of another size fails the whole animation, not just that frame.
    if (!s.failed && (image.width != s.width || image.height != s.height))
        s.failed = true;
    if (!s.failed) {
        Indexed frame = indexed(image);
        // Frames stay in place rather than being cleared; the delay is in hundredths of a second,
        // and no colour is transparent.
        GraphicsControlBlock control{DISPOSE_DO_NOT, false, delayCs, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        const auto length = EGifGCBToExtension(&control, extension);
        // The map always has 256 entries; those past the frame's palette are not set here.
        ColorMapObject* palette = GifMakeMapObject(256, nullptr);
        s.failed = palette == nullptr;
        if (!s.failed) {
            std::copy(frame.palette.begin(), frame.palette.end(), palette->Colors);
            s.failed = EGifPutExtension(s.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK
                || EGifPutImageDesc(s.gif, 0, 0, s.width, s.height, false, palette) != GIF_OK
                || EGifPutLine(s.gif, frame.pixels.data(), static_cast<int>(frame.pixels.size())) != GIF_OK;
            GifFreeMapObject(palette);
        }
    }
    if (s.failed)
        error = "could not make the animation's frames";
    return !s.failed;
}

bool GifMaker::write(const std::string& path, std::string& error)
{
    State& s = *state_;
    if (s.gif == nullptr || s.failed) {
        error = "no animation to write";
        return false;
    }
    // gif is cleared even if closing fails, so the destructor never closes it again.
    const int closed = EGifCloseFile(s.gif, nullptr);
    s.gif = nullptr;
    if (closed != GIF_OK) {
        error = "could not finish the animation";
        return false;
    }
    // The finished bytes are handed to replaceFile, whose result becomes write's result.
    return replaceFile(path, std::string_view(reinterpret_cast<const char*>(s.bytes.data()), s.bytes.size()), error);
}

} // namespace signemu
