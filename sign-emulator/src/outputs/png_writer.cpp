#include "outputs/png_writer.h"

#include "outputs/replace_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace signemu {
namespace {

struct PngTarget {
    std::vector<std::uint8_t> bytes;
    const char* failure = nullptr;
};

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* target = static_cast<PngTarget*>(png_get_io_ptr(png));
    target->bytes.insert(target->bytes.end(), data, data + length);
}

void noFlush(png_structp) {}

// libpng reports a failure by long-jumping back to the setjmp in encode();
// the message is kept for the caller's error line.
[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    auto* target = static_cast<PngTarget*>(png_get_error_ptr(png));
    target->failure = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Only trivially destructible locals live between setjmp and a longjmp.
bool encode(png_structp png, png_infop info, const Image& image, PngTarget& target)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &target, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
        PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A strip of a few hundred frames is written after every transmission:
    // speed matters more than the last few percent of size.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.rgb.data() + stride * static_cast<std::size_t>(y));
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool writePng(const std::string& path, const Image& image, std::string& error)
{
    PngTarget target;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool encoded = info && encode(png, info, image, target);
    png_destroy_write_struct(&png, &info);
    if (!encoded) {
        error = std::string("could not encode the image: ") + (target.failure ? target.failure : "out of memory");
        return false;
    }
    return replaceFile(
        path, std::string_view(reinterpret_cast<const char*>(target.bytes.data()), target.bytes.size()), error);
}

} // namespace signemu
