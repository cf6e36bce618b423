/*
 * Turns a decoded picture into tightly packed RGB or RGBA rows. convert first tries libyuv, which
 * handles the common planar layouts at the clip's own size, and falls back to swscale when that
 * path answers false. For alpha-packed clips both paths take colour from the left half and, in
 * RGBA mode, alpha from the right half. The swscale context and scratch picture are kept between
 * calls, so one converter must not run on two threads at once.
 */
#include "platform/video/TheoraFrameConverter.h"

#include "platform/video/VideoLibraries.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using PlanarToRgb = int (*)(const uint8_t *, int, const uint8_t *, int, const uint8_t *, int, uint8_t *, int,
                            const libyuv::YuvConstants *, int, int);

struct PlanarLayout {
    PlanarToRgb toRgba = nullptr;  // writes bytes R, G, B, A
    PlanarToRgb toRgb = nullptr;   // writes bytes R, G, B
    bool fullRange = false;
};

// libyuv names pixel layouts by their little-endian words; its ARGB writes the bytes B, G, R, A.
// Passing V for U with the mirrored ("Yvu") constants swaps red and blue, giving R, G, B(, A).
bool planarLayout(const VideoLibraries &lib, int format, PlanarLayout &layout) {
    switch (format) {
        // The J formats have the same planes as their plain counterparts but full-range values, so
        // they only set the flag and share the next case.
        case AV_PIX_FMT_YUVJ420P: layout.fullRange = true; [[fallthrough]];
        case AV_PIX_FMT_YUV420P:
            layout.toRgba = lib.I420ToARGBMatrix;
            layout.toRgb = lib.I420ToRGB24Matrix;
            return true;
        case AV_PIX_FMT_YUVJ422P: layout.fullRange = true; [[fallthrough]];
        case AV_PIX_FMT_YUV422P:
            layout.toRgba = lib.I422ToARGBMatrix;
            layout.toRgb = lib.I422ToRGB24Matrix;
            return true;
        case AV_PIX_FMT_YUVJ444P: layout.fullRange = true; [[fallthrough]];
        case AV_PIX_FMT_YUV444P:
            layout.toRgba = lib.I444ToARGBMatrix;
            layout.toRgb = lib.I444ToRGB24Matrix;
            return true;
        default: return false;
    }
}

// Full range may be announced by the pixel format or by the frame itself; either is enough. Colour
// spaces not listed are treated as BT.601.
const libyuv::YuvConstants *mirroredConstants(const VideoLibraries &lib, const AVFrame &frame, bool fullRange) {
    fullRange = fullRange || frame.color_range == AVCOL_RANGE_JPEG;
    switch (frame.colorspace) {
        case AVCOL_SPC_BT709: return fullRange ? lib.kYvuF709Constants : lib.kYvuH709Constants;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: return fullRange ? lib.kYvuV2020Constants : lib.kYvu2020Constants;
        default: return fullRange ? lib.kYvuJPEGConstants : lib.kYvuI601Constants;
    }
}

// Grey luma to alpha: studio range 16..235 spans 0..255.
const std::array<uint8_t, 256> &studioToFull() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int y = 0; y < 256; ++y) {
            // The 109 is half of 219 and rounds to nearest. Luma 16 gives 0, 126 gives 128 and 235
            // gives 255; values outside the studio range, such as 0 or 255, are clamped.
            int v = ((y - 16) * 255 + 109) / 219;
            t[y] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
        return t;
    }();
    return table;
}

}  // namespace

TheoraFrameConverter::TheoraFrameConverter(const VideoLibraries &lib, int width, int height, bool alphaPacked,
                                           TheoraOutputMode mode)
    : mLib(lib), mWidth(width), mHeight(height), mUsableWidth(alphaPacked ? width / 2 : width),
      mAlphaPacked(alphaPacked), mBytesPerPixel(mode == TheoraOutputMode::RGBA ? 4 : 3) {}

// The context stays null if the swscale path never ran, which sws_freeContext accepts.
TheoraFrameConverter::~TheoraFrameConverter() { mLib.sws_freeContext(mSws); }

void TheoraFrameConverter::convert(const AVFrame &frame, uint8_t *dst) {
    if (!convertPlanar(frame, dst)) convertScaled(frame, dst);
}

bool TheoraFrameConverter::convertPlanar(const AVFrame &frame, uint8_t *dst) {
    PlanarLayout layout;
    // The reads below assume the clip's size, so a picture whose size changed in midstream is left
    // to the scaling path.
    if (frame.width != mWidth || frame.height != mHeight || !planarLayout(mLib, frame.format, layout)) return false;
    const libyuv::YuvConstants *constants = mirroredConstants(mLib, frame, layout.fullRange);
    PlanarToRgb toRgb = mBytesPerPixel == 4 ? layout.toRgba : layout.toRgb;
    const int stride = mUsableWidth * mBytesPerPixel;
    // The colour is the left part of the picture, so the planes are read from column 0.
    if (toRgb(frame.data[0], frame.linesize[0], frame.data[2], frame.linesize[2], frame.data[1], frame.linesize[1], dst,
              stride, constants, mUsableWidth, mHeight) != 0)
        return false;
    // In RGB mode the right half is ignored. For RGBA clips without packing, the alpha of 255
    // written by libyuv stays.
    if (mAlphaPacked && mBytesPerPixel == 4) {
        const bool fullRange = layout.fullRange || frame.color_range == AVCOL_RANGE_JPEG;
        const std::array<uint8_t, 256> &studio = studioToFull();
        for (int y = 0; y < mHeight; ++y) {
            // Alpha for column x lies mUsableWidth columns to the right in the luma plane: in a
            // picture 640 wide, pixel 10 takes it from column 330. The + 3 below selects the A
            // byte of the first pixel.
            const uint8_t *luma = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0] + mUsableWidth;
            uint8_t *alpha = dst + static_cast<ptrdiff_t>(y) * stride + 3;
            for (int x = 0; x < mUsableWidth; ++x) alpha[x * 4] = fullRange ? luma[x] : studio[luma[x]];
        }
    }
    return true;
}

void TheoraFrameConverter::convertScaled(const AVFrame &frame, uint8_t *dst) {
    // The context is reused while size and format stay the same and rebuilt when they change. The
    // output has the clip's full decoded size, whatever the size of the frame.
    mSws = mLib.sws_getCachedContext(mSws, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), mWidth,
                                     mHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const int stride = mUsableWidth * mBytesPerPixel;
    if (!mSws) {
        // A layout nothing here can read: a black (transparent with alpha) picture.
        std::memset(dst, 0, static_cast<size_t>(stride) * mHeight);
        return;
    }
    const int scratchStride = mWidth * 4;
    // The scaler writes both halves, while dst has room for the usable width only, so the whole
    // picture goes to scratch first.
    mScratch.resize(static_cast<size_t>(scratchStride) * mHeight);
    uint8_t *planes[4] = {mScratch.data(), nullptr, nullptr, nullptr};
    int strides[4] = {scratchStride, 0, 0, 0};
    mLib.sws_scale(mSws, frame.data, frame.linesize, 0, frame.height, planes, strides);

    for (int y = 0; y < mHeight; ++y) {
        const uint8_t *src = mScratch.data() + static_cast<size_t>(y) * scratchStride;
        uint8_t *out = dst + static_cast<size_t>(y) * stride;
        for (int x = 0; x < mUsableWidth; ++x) {
            const uint8_t *p = src + x * 4;
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
            if (mBytesPerPixel == 4) {
                if (mAlphaPacked) {
                    const uint8_t *a = src + (mUsableWidth + x) * 4;
                    // Weighs red, green and blue 1:2:1 with 2 added for rounding; grey 200 gives
                    // 802 / 4 = 200. These are RGB values, not luma, so the studio table is not
                    // applied.
                    out[3] = static_cast<uint8_t>((a[0] + 2 * a[1] + a[2] + 2) / 4);
                } else {
                    out[3] = p[3];
                }
            }
            out += mBytesPerPixel;
        }
    }
}
