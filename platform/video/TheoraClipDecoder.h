#pragma once
// Internal to the video player: the FFmpeg back end of one clip. Demuxes through an AVIOContext
// that reads the clip's TheoraDataSource, decodes the first video stream with libavcodec and
// converts pictures into frame buffers. Used by one thread at a time.

#include "platform/video/TheoraDataSource.h"
#include "platform/video/TheoraFrameConverter.h"

#include <memory>
#include <string>

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct VideoLibraries;

class TheoraClipDecoder {
public:
    // Opens the stream and its decoder, loading the decoding libraries at the first call; null with
    // `error` set when that fails (the libraries missing among the reasons).
    static std::unique_ptr<TheoraClipDecoder> open(TheoraDataSource &source, TheoraOutputMode mode, bool alphaPacked,
                                                   std::string &error);
    ~TheoraClipDecoder();
    TheoraClipDecoder(const TheoraClipDecoder &) = delete;
    TheoraClipDecoder &operator=(const TheoraClipDecoder &) = delete;

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    double fps() const { return mFps; }
    int numFrames() const { return mNumFrames; }

    // Positions the stream so that the next decoded frame is `frame` (or the first one after it
    // the stream holds). A stream that cannot seek ends.
    void seekToFrame(int frame);

    // Decodes the next picture and answers its frame number; false at the end of the stream,
    // or when the stream is damaged beyond the point where decoding can go on.
    bool decodeNext(int &frameNumber);

    // Converts the picture the last decodeNext gave into `dst` (usable width x height).
    void convert(uint8_t *dst);

private:
    TheoraClipDecoder(const VideoLibraries &lib, TheoraDataSource &source);
    int frameNumberOf(const AVFrame &frame);
    void seekFrom(int from, int target);

    const VideoLibraries *mLib;
    TheoraDataSource &mSource;
    AVIOContext *mIo = nullptr;
    AVFormatContext *mFormat = nullptr;
    AVCodecContext *mCodec = nullptr;
    AVFrame *mFrame = nullptr;
    AVPacket *mPacket = nullptr;
    std::unique_ptr<TheoraFrameConverter> mConverter;
    int mStream = -1;
    int mWidth = 0;
    int mHeight = 0;
    double mFps = 25.0;
    int mNumFrames = 0;
    double mTimeBase = 0.0;   // seconds per stream timestamp unit
    int64_t mStartTime = 0;   // stream timestamp of frame 0
    int mSkipBefore = 0;      // frames before this one are decoded but not answered
    int mSeekFrom = 0;        // frame the last seek asked the container for
    int mSeekBack = 0;        // how far before the target the seek went after overshooting
    bool mTargetSeen = true;  // a frame at or after the seek target came out
    int mNextCount = 0;       // frame number for pictures without a timestamp
    bool mDraining = false;   // the demuxer ended; the decoder gives out what it holds
    bool mEnded = false;
    int mBadPackets = 0;  // packets in a row the decoder refused
};
