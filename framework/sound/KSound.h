#pragma once
// One sound of the game: a sample or a stream.
//
// A sample is a .wav or .ogg file decoded whole into one or more output buffers, its voices
// (up to 16, played round robin so that quick repeats overlap). A stream is an .ogg file kept
// compressed in memory, or a caller's fill callback, decoded piece by piece into a looping
// buffer of two halves that the refill thread tops up every 20 ms.
//
// The first KSound constructed starts the sound system (output device, volume and pan tables,
// refill thread); KSound::shutdown ends it. While all sounds are paused (KSound::pauseAll, the
// window lost focus) every operation that plays, stops or loads returns at once.
//
// Threads: everything is called from the main thread. The refill thread services the streams
// of the playing list under the sound lock; a stream joins that list only after its first two
// halves are filled, and leaves it under the same lock.

#include "platform/dsound/DSound.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct OggVorbis_File;

// The operations of a sound that can be overridden, in their fixed order.
class KSoundBase {
public:
    virtual void playStream(bool loop, bool randomStart) = 0;
    virtual void stopStream() = 0;
    virtual void createCallbackStream(int channels, int bitsPerSample, int sampleRate,
                                      void (*resetCallback)(void *user),
                                      int (*fillCallback)(void *user, void *buffer, int bytes), void *user,
                                      int halfBufferBytes) = 0;
    virtual void pause(bool pause) = 0;

protected:
    ~KSoundBase() = default;
};

class KSound final : public KSoundBase {
public:
    static constexpr int kMaxVoices = 16;
    static constexpr int kDefaultHalfBufferBytes = 32768;
    static constexpr int kTypeNone = -1;
    static constexpr int kTypeWav = 0;
    static constexpr int kTypeOgg = 1;  // also callback streams

    using ResetCallback = void (*)(void *user);
    // Writes up to `bytes` bytes of PCM into buffer; returns the bytes written, 0 at the end,
    // negative on error.
    using FillCallback = int (*)(void *user, void *buffer, int bytes);

    KSound();
    ~KSound();
    KSound(const KSound &) = delete;
    KSound &operator=(const KSound &) = delete;

    // --- Samples ---

    // Loads a .wav or .ogg file (by extension, case-insensitive) through the archive chain as a
    // sample of one voice at volume 100.
    bool loadSample(const char *path, bool loop);
    // Builds a sample from a whole file in memory. The sound takes `data` (an array made with
    // new[]) in every case; it keeps it to rebuild the sample when its buffers are lost.
    // type: kTypeWav or kTypeOgg; voiceCount is clamped to 1..16. WAV files must hold PCM of 8
    // or 16 bits. False while all sounds are paused, without sound output, for a file larger
    // than the decoding buffer (12 MB at first) or one that cannot be decoded.
    bool createSample(char *data, int size, int type, int volume, bool loop, int voiceCount);
    // Plays the next voice from its start.
    void playSample();
    // Stops every voice; the sample is no longer paused.
    void stopSample();

    // --- Streams ---

    // Loads a whole .ogg file through the archive chain and prepares a stream over it.
    bool loadStream(const char *path);
    void createCallbackStream(int channels, int bitsPerSample, int sampleRate, ResetCallback resetCallback,
                              FillCallback fillCallback, void *user, int halfBufferBytes) override;
    // Starts from the beginning or, with randomStart, from a random time of an Ogg stream. A
    // stream without loop plays out the half that holds its last sound, then stops by itself.
    void playStream(bool loop, bool randomStart) override;
    // Stops and rewinds.
    void stopStream() override;

    // --- Both ---

    // true pauses, false resumes.
    void pause(bool pause) override;
    bool isPlaying();
    // How many times the sound has started (a sample's voice or the stream), so that a watcher
    // polling isPlaying now and then also sees a short sound that started and ended in between.
    uint32_t startCount() const { return m_starts.load(std::memory_order_relaxed); }
    // Applies `volume` (0..100) to every voice.
    void applyVolume();
    // Stops and releases everything; the sound can be loaded again.
    void unload();

    int volume = 100;  // 0..100; the owner writes it, then calls applyVolume
    int pan = 0;       // -100 (left) .. 100 (right)

    bool isLoaded() const { return m_loaded; }
    bool isStream() const { return m_isStream; }
    int getVoiceCount() const { return m_voiceCount; }
    bool isPaused();
    // Streams: the stream has restarted at its end at least once; seconds queued since the
    // stream (re)started.
    bool hasWrapped();
    double getStreamTime();

    // --- The sound system ---

    // Window deactivated: pauses every playing sound. Window activated: resumes those, or with
    // keepPaused leaves them paused and forgets them, so a later resumeAll does not resume them.
    static void pauseAll();
    static void resumeAll(bool keepPaused);
    static bool isAllPaused();
    // Program end: stops the refill thread, unloads every sound, releases the output.
    static void shutdown();
    // True once the sound system was started and found no sound output; every load then fails.
    static bool isSoundUnavailable();

    // The attenuation tables, in hundredths of a decibel.
    static int volumeTableEntry(int volume);  // volume clamped to 0..99
    static int panTableEntry(int pan);        // pan clamped to -100..100

    // The sound lock (re-entrant). The refill thread holds it while servicing streams.
    static std::recursive_mutex &soundLock();
    // One pass of the refill thread over the playing streams (tests call it to step streams
    // without waiting for the thread).
    static void serviceStreams();

private:
    friend struct KSoundSystem;

    static void startSystem();
    static void refillThreadMain(void *user, void *argument);

    bool createVoiceBuffer(int voice, uint32_t bytes);
    bool decodeWav(const uint8_t *file, int size, int &pcmBytes);
    bool decodeOgg(int &pcmBytes);
    void setVoiceVolumeAndPan(int voice);
    bool restartSampleAfterLoss();
    bool openDecoder();
    bool prepareStreamBuffers();
    void closeDecoder();
    bool fillHalf(int half);
    int produce(uint8_t *buffer, int bytes);
    void restartStream();
    void serviceStream();
    void stopStreamLocked();
    void releaseVoices();
    void joinList(bool playingList);
    void leaveList();

    // Decoder memory callbacks over m_data.
    static size_t memoryRead(void *target, size_t size, size_t count, void *source);
    static int memorySeek(void *source, int64_t offset, int whence);
    static int memoryClose(void *source);
    static long memoryTell(void *source);

    // Links of the list the sound is in (the playing-streams list or the idle list).
    KSound *m_previous = nullptr;
    KSound *m_next = nullptr;
    bool m_inPlayingList = false;
    std::atomic<uint32_t> m_starts{0};

    int m_halfBufferBytes = kDefaultHalfBufferBytes;
    OggVorbis_File *m_decoder;
    bool m_decoderOpen = false;
    dsound::WaveFormat m_format{};
    dsound::Buffer *m_voices[kMaxVoices] = {};
    bool m_duplicated[kMaxVoices] = {};
    uint32_t m_pausePositions[kMaxVoices] = {};
    bool m_loaded = false;
    bool m_paused = false;
    bool m_pausedByPauseAll = false;
    bool m_finished = false;
    bool m_loop = false;
    int m_voiceCount = 0;
    int m_nextVoice = 0;  // samples: the voice the next play uses; streams: the half playing
    bool m_isStream = false;
    bool m_playing = false;
    bool m_streamLoops = false;
    short m_requestedVoices = 0;
    int m_type = kTypeNone;
    char *m_data = nullptr;
    int m_dataSize = 0;
    int m_dataPosition = 0;
    uint8_t *m_streamBuffer = nullptr;
    int m_halfBytes[2] = {};  // bytes of sound (not padding) in each half of a stream
    bool m_wrapped = false;
    double m_streamTime = 0.0;
    ResetCallback m_resetCallback = nullptr;
    FillCallback m_fillCallback = nullptr;
    void *m_user = nullptr;
};
