#pragma once
// One decoded picture in a clip's frame queue: usable width x height pixels, tightly packed rows
// from the top, bytes red, green, blue (and alpha with RGBA output).

#include <cstdint>
#include <vector>

class TheoraVideoFrame {
public:
    TheoraVideoFrame(int width, int height, int bytesPerPixel)
        : mWidth(width), mHeight(height), mBytesPerPixel(bytesPerPixel),
          mPixels(static_cast<size_t>(width) * height * bytesPerPixel) {}

    const uint8_t *getBuffer() const { return mPixels.data(); }
    uint8_t *getBuffer() { return mPixels.data(); }
    // Number of the frame in the stream, counted from 0.
    int getFrameNumber() const { return mFrameNumber; }
    void setFrameNumber(int number) { mFrameNumber = number; }

    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    int getBytesPerPixel() const { return mBytesPerPixel; }
    int getStride() const { return mWidth * mBytesPerPixel; }

private:
    int mWidth;
    int mHeight;
    int mBytesPerPixel;
    int mFrameNumber = 0;
    std::vector<uint8_t> mPixels;
};
