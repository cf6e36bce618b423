/*
 * Opens a movie through FFmpeg on top of a TheoraDataSource and hands out its pictures by frame
 * number. open builds the chain from byte callbacks to demuxer, decoder and converter; after that
 * the caller seeks if it wants, calls decodeNext, and calls convert for the picture just decoded.
 * Frame numbers come from timestamps where the stream has them and from a running count otherwise.
 * A seek records its target, and decodeNext then discards earlier pictures and repeats the seek
 * from further back when it landed too late.
 */
#include "platform/video/TheoraClipDecoder.h"

#include "platform/video/VideoLibraries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr int kIoBufferSize = 32 * 1024;
// Larger pictures come only from damaged headers; refusing them avoids giant allocations.
constexpr int kMaxDimension = 16384;
// A stream whose decoder refuses this many packets in a row is treated as ended.
constexpr int kMaxBadPackets = 256;

// FFmpeg expects an error code rather than 0 at the end of the data, so both 0 and a negative
// count become AVERROR_EOF.
int readPacket(void *opaque, uint8_t *buffer, int size) {
    auto *source = static_cast<TheoraDataSource *>(opaque);
    int n = source->read(buffer, size);
    return n > 0 ? n : AVERROR_EOF;
}

// Serves both position changes and size queries. AVSEEK_FORCE is only a hint and is masked off
// before the choice. With a size of 1000, SEEK_END with offset -10 moves the source to 990 and
// returns that.
int64_t seekStream(void *opaque, int64_t offset, int whence) {
    auto *source = static_cast<TheoraDataSource *>(opaque);
    const int64_t size = static_cast<int64_t>(source->size());
    int64_t position;
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size > 0 ? size : -1;  // 0: the size is not known
        case SEEK_SET: position = offset; break;
        case SEEK_CUR: position = static_cast<int64_t>(source->tell()) + offset; break;
        case SEEK_END: position = size + offset; break;
        default: return -1;
    }
    if (position < 0) return -1;
    source->seek(static_cast<uint64_t>(position));
    return position;
}

std::string avError(const VideoLibraries &lib, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    lib.av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

TheoraClipDecoder::TheoraClipDecoder(const VideoLibraries &lib, TheoraDataSource &source)
    : mLib(&lib), mSource(source) {}

// Also runs when open gives up halfway, so each member may still be null; the FFmpeg free calls
// accept that. The format context closes before mIo because it still points to it. The buffer is
// freed through mIo->buffer, since FFmpeg may have replaced the one allocated in open.
TheoraClipDecoder::~TheoraClipDecoder() {
    mLib->av_packet_free(&mPacket);
    mLib->av_frame_free(&mFrame);
    mLib->avcodec_free_context(&mCodec);
    mLib->avformat_close_input(&mFormat);  // a custom AVIOContext stays ours
    if (mIo) {
        mLib->av_freep(&mIo->buffer);
        mLib->avio_context_free(&mIo);
    }
}

std::unique_ptr<TheoraClipDecoder> TheoraClipDecoder::open(TheoraDataSource &source, TheoraOutputMode mode,
                                                           bool alphaPacked, std::string &error) {
    std::string missing;
    const VideoLibraries *lib = VideoLibraries::get(missing);
    if (!lib) {
        error = "the video libraries are missing: " + missing;
        return nullptr;
    }
    // From here on, an early return destroys d, which releases whatever has been set up so far.
    std::unique_ptr<TheoraClipDecoder> d(new TheoraClipDecoder(*lib, source));
    source.seek(0);

    auto *buffer = static_cast<unsigned char *>(lib->av_malloc(kIoBufferSize));
    if (!buffer) {
        error = "out of memory";
        return nullptr;
    }
    d->mIo = lib->avio_alloc_context(buffer, kIoBufferSize, 0, &source, readPacket, nullptr, seekStream);
    if (!d->mIo) {
        // Without a context nobody owns the buffer yet, so it is freed by hand; after a success
        // the destructor does it.
        lib->av_free(buffer);
        error = "out of memory";
        return nullptr;
    }
    d->mFormat = lib->avformat_alloc_context();
    if (!d->mFormat) {
        error = "out of memory";
        return nullptr;
    }
    d->mFormat->pb = d->mIo;
    // The name helps the container probe (by its extension); the bytes come from the source.
    const std::string name = source.name();
    int rc = lib->avformat_open_input(&d->mFormat, name.c_str(), nullptr, nullptr);
    if (rc < 0) {
        // avformat_open_input frees the context on failure.
        error = "not a readable movie (" + avError(*lib, rc) + ")";
        return nullptr;
    }
    rc = lib->avformat_find_stream_info(d->mFormat, nullptr);
    if (rc < 0) {
        error = "cannot read the stream headers (" + avError(*lib, rc) + ")";
        return nullptr;
    }
    const AVCodec *codec = nullptr;
    d->mStream = lib->av_find_best_stream(d->mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d->mStream < 0 || !codec) {
        error = d->mStream == AVERROR_DECODER_NOT_FOUND ? "no decoder for its video stream" : "no video stream";
        return nullptr;
    }
    AVStream *stream = d->mFormat->streams[d->mStream];
    // Packets of audio and other streams are dropped by the demuxer instead of being passed up to
    // decodeNext.
    for (unsigned i = 0; i < d->mFormat->nb_streams; ++i)
        if (static_cast<int>(i) != d->mStream) d->mFormat->streams[i]->discard = AVDISCARD_ALL;

    d->mCodec = lib->avcodec_alloc_context3(codec);
    if (!d->mCodec || lib->avcodec_parameters_to_context(d->mCodec, stream->codecpar) < 0) {
        error = "cannot set up the decoder";
        return nullptr;
    }
    d->mCodec->thread_count = 1;  // the player's workers give the parallelism
    rc = lib->avcodec_open2(d->mCodec, codec, nullptr);
    if (rc < 0) {
        error = "cannot open the decoder (" + avError(*lib, rc) + ")";
        return nullptr;
    }
    d->mWidth = d->mCodec->width;
    d->mHeight = d->mCodec->height;
    // An alpha-packed clip shows only half its width, so one that is a single pixel wide has a
    // usable width of 0 and is refused below.
    const int usableWidth = alphaPacked ? d->mWidth / 2 : d->mWidth;
    if (usableWidth < 1 || d->mHeight < 1 || d->mWidth > kMaxDimension || d->mHeight > kMaxDimension) {
        char text[64];
        std::snprintf(text, sizeof text, "unusable picture size %dx%d", d->mWidth, d->mHeight);
        error = text;
        return nullptr;
    }

    // The average rate is preferred and the stream's base rate is the fallback. If neither is
    // positive, or the result is above 1000, mFps keeps its default of 25, so it is never zero
    // when used as a divisor.
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 1000.0) d->mFps = av_q2d(rate);
    d->mTimeBase = av_q2d(stream->time_base);
    d->mStartTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;

    // A frame count given by the container wins. Otherwise it is estimated from the stream's
    // duration, then the file's: 10 s at 25 fps gives 250. With neither, mNumFrames stays 0,
    // meaning unknown.
    if (stream->nb_frames > 0 && stream->nb_frames < std::numeric_limits<int>::max()) {
        d->mNumFrames = static_cast<int>(stream->nb_frames);
    } else {
        double seconds = 0.0;
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) seconds = stream->duration * d->mTimeBase;
        else if (d->mFormat->duration != AV_NOPTS_VALUE && d->mFormat->duration > 0)
            seconds = static_cast<double>(d->mFormat->duration) / AV_TIME_BASE;
        double frames = std::round(seconds * d->mFps);
        if (frames > 0 && frames < std::numeric_limits<int>::max()) d->mNumFrames = static_cast<int>(frames);
    }

    d->mFrame = lib->av_frame_alloc();
    d->mPacket = lib->av_packet_alloc();
    if (!d->mFrame || !d->mPacket) {
        error = "out of memory";
        return nullptr;
    }
    d->mConverter = std::make_unique<TheoraFrameConverter>(*lib, d->mWidth, d->mHeight, alphaPacked, mode);
    return d;
}

// Turns a timestamp into a frame number. With a time base of 1/1000, start 0 and 25 fps, timestamp
// 80 is 0.08 s and gives frame 2. Rounding absorbs timestamps that are slightly off. Without a
// usable timestamp, or when the number does not fit an int, the running count answers.
int TheoraClipDecoder::frameNumberOf(const AVFrame &frame) {
    int64_t pts = frame.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = frame.pts;
    if (pts == AV_NOPTS_VALUE || mTimeBase <= 0.0) return mNextCount;
    double number = std::round(static_cast<double>(pts - mStartTime) * mTimeBase * mFps);
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return mNextCount;
    return static_cast<int>(number);
}

void TheoraClipDecoder::seekToFrame(int frame) {
    // A new target starts with no step back; only the retries in decodeNext build it up.
    mSeekBack = 0;
    seekFrom(frame, frame);
}

// Asks the container for frame `from` while decodeNext withholds everything before `target`; the
// two differ only on a retry. Frame 50 at 25 fps with a time base of 1/1000 becomes timestamp 2000
// plus the start time.
void TheoraClipDecoder::seekFrom(int from, int target) {
    mEnded = false;
    mDraining = false;
    mBadPackets = 0;
    int64_t ts = mStartTime;
    if (mTimeBase > 0.0) ts += static_cast<int64_t>(std::floor(from / mFps / mTimeBase));
    int rc = mLib->av_seek_frame(mFormat, mStream, ts, AVSEEK_FLAG_BACKWARD);
    // Some containers refuse the first form of seek, so a range ending at the same timestamp is
    // tried next, and for the start of the clip finally byte 0.
    if (rc < 0) rc = mLib->avformat_seek_file(mFormat, mStream, std::numeric_limits<int64_t>::min(), ts, ts, 0);
    if (rc < 0 && from <= 0) rc = mLib->av_seek_frame(mFormat, mStream, 0, AVSEEK_FLAG_BYTE);
    if (rc < 0) {
        mEnded = true;
        return;
    }
    // The decoder still holds pictures and end-of-stream state from the old position; without the
    // flush they would come out after the seek.
    mLib->avcodec_flush_buffers(mCodec);
    mSkipBefore = target;
    mSeekFrom = from;
    // Nothing precedes frame 0, so a seek there needs no check for overshooting.
    mTargetSeen = target <= 0;
    // Without timestamps only a seek to the start knows where it landed.
    mNextCount = from <= 0 ? 0 : target;
}

// Takes pictures from the decoder first and reads another packet only when it answers EAGAIN. One
// packet may yield no picture or several, hence the loop.
bool TheoraClipDecoder::decodeNext(int &frameNumber) {
    while (!mEnded) {
        int rc = mLib->avcodec_receive_frame(mCodec, mFrame);
        if (rc == 0) {
            int number = frameNumberOf(*mFrame);
            mNextCount = number + 1;
            if (!mTargetSeen && number >= mSkipBefore) {
                mTargetSeen = true;
                if (number > mSkipBefore && mSeekFrom > 0) {
                    // The seek landed past the target: containers place it by decoding order and
                    // frames may need pictures from before the landing point. Start earlier.
                    mSeekBack = mSeekBack == 0 ? 8 : mSeekBack * 2;
                    const int target = mSkipBefore;
                    // The step back doubles with each miss: for target 100 the seeks start at 92,
                    // 84, 68, 36 and then 0. At 0 the mSeekFrom test fails, which ends the
                    // retries, and the first picture at or after the target is accepted.
                    seekFrom(std::max(0, target - mSeekBack), target);
                    continue;
                }
            }
            if (number < mSkipBefore) {
                mLib->av_frame_unref(mFrame);
                continue;
            }
            frameNumber = number;
            return true;
        }
        if (rc != AVERROR(EAGAIN)) {
            // AVERROR_EOF after draining, or a decoder that cannot go on.
            mEnded = true;
            break;
        }
        if (mDraining) {  // the decoder wants input but there is none left
            mEnded = true;
            break;
        }
        rc = mLib->av_read_frame(mFormat, mPacket);
        if (rc < 0) {
            // End of the file, or a container damaged past reading: give out what is decoded.
            mDraining = true;
            // A null packet tells the decoder that no more input follows, so it releases the
            // pictures it held back for reordering.
            mLib->avcodec_send_packet(mCodec, nullptr);
            continue;
        }
        if (mPacket->stream_index == mStream) {
            rc = mLib->avcodec_send_packet(mCodec, mPacket);
            if (rc < 0 && rc != AVERROR(EAGAIN)) {
                // A few refused packets are skipped and an accepted one resets the count; a full
                // run of refusals switches to draining, so pictures already decoded still come
                // out.
                if (++mBadPackets >= kMaxBadPackets) {
                    mDraining = true;
                    mLib->avcodec_send_packet(mCodec, nullptr);
                }
            } else {
                mBadPackets = 0;
            }
        }
        mLib->av_packet_unref(mPacket);
    }
    return false;
}

// Valid once after each decodeNext that answered true, because the picture is released here.
void TheoraClipDecoder::convert(uint8_t *dst) {
    mConverter->convert(*mFrame, dst);
    mLib->av_frame_unref(mFrame);
}
