// How fast the report prints into the text screen: plain report lines and
// banner-sized lines that wrap and scroll.

#include <benchmark/benchmark.h>

#include "console/text_screen.h"

namespace {

// The screen persists across iterations, so each print lands on whatever earlier prints left.
// Reading cell(1, 1) through DoNotOptimize keeps the print from being optimised away, and
// throughput is iterations times line length.
void printLines(benchmark::State& state, const ByteString& line)
{
    console::TextScreen screen;
    for (auto _ : state) {
        screen.printLine(line);
        benchmark::DoNotOptimize(screen.cell(1, 1));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(line.size()));
}

void plainText(benchmark::State& state)
{
    printLines(state, ByteString("string built.  write string to sign, then wait for it to finish"));
}

void bannerLines(benchmark::State& state)
{
    ByteString banner;
    // Ten copies of the 52-byte phrase make a 520-byte line.
    for (int i = 0; i < 10; ++i) {
        banner.append(std::string_view("*** The quick brown fox jumps over the lazy dog *** "));
    }
    printLines(state, banner);
}

void controlBytes(benchmark::State& state)
{
    // The length 27 is passed explicitly because the bytes start with NULs, which would end a
    // C-string length at once.
    printLines(state,
        ByteString(std::string_view("\x00\x00\x00\x00\x00\x01Z00\x02"
                                    "E$AAU07D0FFFF\x04\t\x1c\x1d",
            27)));
}

} // namespace

BENCHMARK(plainText);
BENCHMARK(bannerLines);
BENCHMARK(controlBytes);
BENCHMARK_MAIN();
