// Decoding a 1024x768 picture from a file image in memory, as a scene load does for each of its
// backgrounds and sprite sheets. The input is made by the image layer's own encoders from a
// picture with smooth gradients, edges and some noise, so neither codec meets a trivial case.
// JPEG is also decoded (untimed, in the same iteration) by bare libjpeg-turbo straight into a new
// BGRA buffer: the counter "ratio" is the image layer's time over that floor's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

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

using Clock = std::chrono::steady_clock;

// The least a program can do with libjpeg-turbo to get the same pixels: the library's memory
// source, BGRA output, whole rows into one new buffer.
bool bareJpegDecode(const std::vector<uint8_t> &file) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    const size_t width = cinfo.output_width;
    uint32_t *pixels = new uint32_t[width * cinfo.output_height];
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION first = cinfo.output_scanline;
        JDIMENSION count = cinfo.output_height - first < 16 ? cinfo.output_height - first : 16;
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = reinterpret_cast<JSAMPROW>(pixels + (first + i) * width);
        jpeg_read_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels);
    delete[] pixels;
    return true;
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
    const bool withFloor = fileFormat == KImage::kFileJpg;
    Clock::duration ours{}, bare{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        KImage image;
        if (!image.decode(fileFormat, file.data(), file.size()) || image.width != kWidth) {
            state.SkipWithError("the picture could not be decoded");
            image.freePixels();
            return;
        }
        benchmark::DoNotOptimize(image.pixels);
        image.freePixels();
        if (!withFloor) continue;
        const Clock::time_point middle = Clock::now();
        state.PauseTiming();
        bareJpegDecode(file);
        bare += Clock::now() - middle;
        ours += middle - start;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.counters["file_bytes"] = double(file.size());
    if (withFloor) {
        const double floorSeconds = std::chrono::duration<double>(bare).count();
        state.counters["floor_ms"] = floorSeconds * 1e3 / double(state.iterations());
        state.counters["ratio"] = floorSeconds > 0 ? std::chrono::duration<double>(ours).count() / floorSeconds : 0.0;
    }
}
BENCHMARK_CAPTURE(BM_Decode, png_rgba, int(KImage::kFilePng), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, png_rgb, int(KImage::kFilePng), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, jpeg, int(KImage::kFileJpg), false)->Unit(benchmark::kMillisecond);

}  // namespace
