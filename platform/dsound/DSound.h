#pragma once
// Sound output of the framework: one device that mixes any number of sound buffers into a
// 44100 Hz, 16-bit stereo stream played through SDL2. A buffer holds PCM of its own format (any
// rate from 100 to 200000 Hz, mono or stereo, 8-bit unsigned or 16-bit signed samples) and is
// resampled on the fly, played once or looping, at its own volume and pan.
//
// The calls, flags, result codes and ranges are those the sound code of the framework was
// written against, so the codes it logs keep their meaning: volume and pan are in hundredths of
// a decibel, a region lock wraps around the end of the buffer in two parts, a duplicate shares
// its original's samples but has its own cursor, volume and pan.
//
// Threading: every buffer call takes the device's mixer lock, and the output mixes under it.
// lock() hands out a private copy of the region that unlock() writes back, so one part of a
// buffer can be filled while the device plays another part of it.
//
// Objects are counted references: create() and the factory calls hand out one reference, which
// release() gives back. A buffer keeps its device alive.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace dsound {

using Result = int32_t;

inline constexpr Result DS_OK = 0;
inline constexpr Result DSERR_INVALIDPARAM = static_cast<Result>(0x80070057u);
inline constexpr Result DSERR_OUTOFMEMORY = static_cast<Result>(0x8007000Eu);
inline constexpr Result DSERR_INVALIDCALL = static_cast<Result>(0x88780032u);
inline constexpr Result DSERR_CONTROLUNAVAIL = static_cast<Result>(0x8878001Eu);
inline constexpr Result DSERR_BADFORMAT = static_cast<Result>(0x88780064u);
inline constexpr Result DSERR_NODRIVER = static_cast<Result>(0x88780078u);
inline constexpr Result DSERR_BUFFERLOST = static_cast<Result>(0x88780096u);

// Buffer capabilities (BufferDesc::flags).
inline constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x00000001;
inline constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x00000008;
inline constexpr uint32_t DSBCAPS_CTRLPAN = 0x00000040;
inline constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x00008000;
inline constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

inline constexpr uint32_t DSSCL_PRIORITY = 2;   // cooperative level
inline constexpr uint32_t DSBPLAY_LOOPING = 1;  // Buffer::play
inline constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 1;
inline constexpr uint32_t DSBLOCK_ENTIREBUFFER = 2;
inline constexpr uint32_t DSBSTATUS_PLAYING = 1;  // Buffer::getStatus
inline constexpr uint32_t DSBSTATUS_LOOPING = 4;

inline constexpr int32_t DSBVOLUME_MIN = -10000;
inline constexpr int32_t DSBVOLUME_MAX = 0;
inline constexpr int32_t DSBPAN_LEFT = -10000;
inline constexpr int32_t DSBPAN_RIGHT = 10000;
inline constexpr uint32_t DSBSIZE_MIN = 4;
inline constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;
inline constexpr uint32_t DSBFREQUENCY_MIN = 100;
inline constexpr uint32_t DSBFREQUENCY_MAX = 200000;

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The output format of the device.
inline constexpr int kOutputRate = 44100;
inline constexpr int kOutputChannels = 2;

struct WaveFormat {
    uint16_t formatTag = WAVE_FORMAT_PCM;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;  // samplesPerSec x blockAlign
    uint16_t blockAlign = 0;      // channels x bitsPerSample / 8
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

struct BufferDesc {
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;            // 0 for the primary buffer
    const WaveFormat *format = nullptr;  // null for the primary buffer
};

class Device;

class Buffer {
public:
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;

    uint32_t addRef();
    uint32_t release();

    // Play cursor: the next byte the device reads. Write cursor: the first byte that is safe
    // to write, a little ahead of the play cursor while playing, equal to it while stopped.
    Result getCurrentPosition(uint32_t *playCursor, uint32_t *writeCursor);
    Result setCurrentPosition(uint32_t position);
    // DSBSTATUS_PLAYING and DSBSTATUS_LOOPING.
    Result getStatus(uint32_t *status);

    // Hundredths of a decibel: volume DSBVOLUME_MIN..DSBVOLUME_MAX, pan DSBPAN_LEFT..DSBPAN_RIGHT
    // (a negative pan attenuates the right channel, a positive one the left channel).
    Result getVolume(int32_t *volume);
    Result setVolume(int32_t volume);
    Result getPan(int32_t *pan);
    Result setPan(int32_t pan);

    // Primary buffer only: the format asked of the output.
    Result setFormat(const WaveFormat *format);

    // Locks `bytes` bytes from `offset` (the write cursor with DSBLOCK_FROMWRITECURSOR, the
    // whole buffer with DSBLOCK_ENTIREBUFFER). A region that passes the end of the buffer comes
    // in two parts, the second from the start; part 2 is null and 0 bytes otherwise.
    Result lock(uint32_t offset, uint32_t bytes, void **part1, uint32_t *bytes1, void **part2, uint32_t *bytes2,
                uint32_t flags);
    // Writes back the parts of an earlier lock (the counts are the bytes actually written).
    Result unlock(void *part1, uint32_t bytes1, void *part2, uint32_t bytes2);

    // Starts playing from the current position; DSBPLAY_LOOPING plays on at the end.
    Result play(uint32_t flags);
    // Stops; the position stays where it is.
    Result stop();

private:
    friend class Device;
    struct PendingLock {
        std::unique_ptr<uint8_t[]> copy;
        uint32_t offset = 0;
        uint32_t bytes1 = 0;
        uint32_t bytes2 = 0;
    };

    Buffer(Device *device, uint32_t flags);
    ~Buffer();

    void updateGains();
    uint32_t playCursorLocked() const;
    uint32_t writeCursorLocked() const;
    void mixInto(float *out, int frames);
    template <int Bits, int Channels>
    void mixFormat(float *out, int frames);

    Device *m_device;
    std::atomic<uint32_t> m_refs{1};
    const uint32_t m_flags;
    const bool m_primary;
    WaveFormat m_format{};
    std::shared_ptr<std::vector<uint8_t>> m_samples;  // shared with duplicates
    uint32_t m_bytes = 0;
    uint32_t m_frames = 0;
    uint64_t m_position = 0;  // in frames, 32.32 fixed point
    uint64_t m_step = 0;      // source frames per output frame, 32.32 fixed point
    bool m_playing = false;
    bool m_looping = false;
    bool m_lost = false;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    float m_gainLeft = 1.0f;
    float m_gainRight = 1.0f;
    std::vector<PendingLock> m_locks;
};

// How create() reaches the speakers. The setting is read by each create().
enum class Output {
    Audio,        // the SDL2 audio device (default)
    Manual,       // no audio device: the caller drives the mixer with Device::mix
    Unavailable,  // test hook: create() fails with DSERR_NODRIVER, as without a sound card
};
void setOutput(Output output);

// Creates the device (the window argument of the cooperative level is not needed here).
Result create(Device **device);

class Device {
public:
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    uint32_t addRef();
    uint32_t release();

    Result setCooperativeLevel(void *window, uint32_t level);
    Result createSoundBuffer(const BufferDesc &desc, Buffer **buffer);
    // A new buffer over the same samples, stopped at position 0, with the original's volume
    // and pan.
    Result duplicateSoundBuffer(Buffer *original, Buffer **duplicate);

    // Mixes the next `frames` frames of output (interleaved stereo, 44100 Hz) into `out`,
    // advancing every playing buffer. The audio output calls it from its own thread; with
    // Output::Manual the caller does.
    void mix(int16_t *out, int frames);

    // Test hook: every buffer of the device reports DSERR_BUFFERLOST from play() and lock() from
    // now on, as if the output had been taken away (which never happens by itself here).
    void loseAllBuffers();

    // The most recently created device that still exists, or null.
    static Device *current();

private:
    friend class Buffer;
    friend Result create(Device **device);

    Device() = default;
    ~Device();
    bool openOutput();
    void closeOutput();
    static void audioCallback(void *user, uint8_t *stream, int bytes);

    std::atomic<uint32_t> m_refs{1};
    std::mutex m_mutex;               // the mixer lock
    std::vector<Buffer *> m_buffers;  // secondary buffers, in creation order
    std::vector<float> m_mixBuffer;
    uint32_t m_audioDevice = 0;  // SDL audio device id, 0 without output
    uint32_t m_cooperativeLevel = 0;
};

}  // namespace dsound
