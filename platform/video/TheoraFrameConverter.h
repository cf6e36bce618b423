#pragma once
// Internal to the video player: turns decoded pictures into the clip's output layout. Planar YUV
// 4:2:0, 4:2:2 and 4:4:4 go through libyuv; every other layout, and pictures whose size differs
// from the clip's, through swscale. Alpha-packed clips take colour from the left half and alpha
// from the grey right half.

#include "platform/video/TheoraOutputMode.h"

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;
struct VideoLibraries;

class TheoraFrameConverter {
public:
    // width, height: the decoded clip size (both halves of an alpha-packed clip).
    TheoraFrameConverter(const VideoLibraries &lib, int width, int height, bool alphaPacked, TheoraOutputMode mode);
    ~TheoraFrameConverter();
    TheoraFrameConverter(const TheoraFrameConverter &) = delete;
    TheoraFrameConverter &operator=(const TheoraFrameConverter &) = delete;

    int usableWidth() const { return mUsableWidth; }
    int bytesPerPixel() const { return mBytesPerPixel; }

    // Writes usable width x height pixels, rows tightly packed from the top.
    void convert(const AVFrame &frame, uint8_t *dst);

private:
    bool convertPlanar(const AVFrame &frame, uint8_t *dst);
    void convertScaled(const AVFrame &frame, uint8_t *dst);

    const VideoLibraries &mLib;
    int mWidth;
    int mHeight;
    int mUsableWidth;
    bool mAlphaPacked;
    int mBytesPerPixel;
    SwsContext *mSws = nullptr;
    std::vector<uint8_t> mScratch;  // whole decoded picture as RGBA for the swscale path
};
