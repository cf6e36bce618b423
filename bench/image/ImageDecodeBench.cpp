// Decoding a 1024x768 picture from a file image in memory, as a scene load does for each of its
// backgrounds and sprite sheets. The input is made by the image layer's own encoders from a
// picture with smooth gradients, edges and some noise, so neither codec meets a trivial case.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/image/KImage.h"
#include "framework/system/KSystem.h"
#include "tests/support/TestPictures.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

std::vector<uint8_t> encodedPicture(int fileFormat, bool alpha) {
    KSystem::initialize();
    std::vector<uint32_t> words(size_t(kWidth) * kHeight);
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const uint32_t grain = noise >> 29;
            const uint32_t r = uint32_t(x * 255 / kWidth) ^ ((x / 64 + y / 64) % 2 ? 0x20 : 0);
            const uint32_t g = uint32_t(y * 255 / kHeight) + grain;
            const uint32_t b = uint32_t((x + y) / 8 % 256);
            const uint32_t a = alpha ? uint32_t((x / 4) % 256) : 0xFFu;
            words[size_t(y) * kWidth + x] = a << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
        }
    }
    return encodePicture(words.data(), kWidth, kHeight, alpha, fileFormat);
}

void BM_Decode(benchmark::State &state, int fileFormat, bool alpha) {
    const std::vector<uint8_t> file = encodedPicture(fileFormat, alpha);
    if (file.empty()) {
        state.SkipWithError("the picture could not be encoded");
        return;
    }
    // One decode before timing: the first one in the program also pays for page faults and the
    // codec's own set-up, which a game pays once.
    KImage warmUp;
    const bool decodes = warmUp.decode(fileFormat, file.data(), file.size());
    warmUp.freePixels();
    if (!decodes) {
        state.SkipWithError("the picture could not be decoded");
        return;
    }
    for (auto _ : state) {
        KImage image;
        if (!image.decode(fileFormat, file.data(), file.size()) || image.width != kWidth) {
            state.SkipWithError("the picture could not be decoded");
            image.freePixels();
            return;
        }
        benchmark::DoNotOptimize(image.pixels);
        image.freePixels();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.counters["file_bytes"] = double(file.size());
}
BENCHMARK_CAPTURE(BM_Decode, png_rgba, int(KImage::kFilePng), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, png_rgb, int(KImage::kFilePng), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, jpeg, int(KImage::kFileJpg), false)->Unit(benchmark::kMillisecond);

}  // namespace
