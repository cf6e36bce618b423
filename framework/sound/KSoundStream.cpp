// Streams: a looping buffer of two halves; while one half plays, the refill thread decodes the
// next piece of sound into the other.

#include "framework/resource/KResource.h"
#include "framework/sound/KSound.h"
#include "framework/sound/KSoundSystem.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace dsound;

// The new file is read before unload, so a path that cannot be loaded leaves the previous sound as
// it was; a failure after that leaves the sound unloaded. The compressed bytes stay in m_data
// while the stream exists, because the decoder reads from them as it plays.
bool KSound::loadStream(const char *path) {
    if (KSoundSystem::allPaused || !KSoundSystem::device || !path) return false;
    char *data = nullptr;
    int size = 0;
    if (!KResource::loadFile(path, &data, &size)) return false;
    unload();
    m_data = data;
    m_dataSize = size;
    m_dataPosition = 0;
    m_halfBufferBytes = kDefaultHalfBufferBytes;
    m_type = kTypeOgg;
    if (!openDecoder()) {
        unload();
        return false;
    }
    if (!prepareStreamBuffers()) {
        unload();
        return false;
    }
    return true;
}

// There is no result to test: on failure the sound is simply left unloaded. A missing fill
// callback or a size of zero or less still drops the previous sound, since unload runs before that
// test.
void KSound::createCallbackStream(int channels, int bitsPerSample, int sampleRate, ResetCallback resetCallback,
                                  FillCallback fillCallback, void *user, int halfBufferBytes) {
    if (KSoundSystem::allPaused) return;
    unload();
    if (!fillCallback || halfBufferBytes <= 0) return;
    m_resetCallback = resetCallback;
    m_fillCallback = fillCallback;
    m_user = user;
    m_halfBufferBytes = halfBufferBytes;
    m_type = kTypeOgg;
    m_format.formatTag = WAVE_FORMAT_PCM;
    m_format.channels = static_cast<uint16_t>(channels);
    m_format.samplesPerSec = static_cast<uint32_t>(sampleRate);
    m_format.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
    m_format.blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
    m_format.avgBytesPerSec = m_format.samplesPerSec * m_format.blockAlign;
    if (!prepareStreamBuffers()) unload();
}

// m_format and m_halfBufferBytes must be set before this call. m_streamBuffer is the size of one
// half, as only one half is produced at a time before it is copied into the voice.
bool KSound::prepareStreamBuffers() {
    // The buffer holds two halves; the output refuses sizes beyond its limit.
    if (!createVoiceBuffer(0, 2u * static_cast<uint32_t>(m_halfBufferBytes))) return false;
    m_streamBuffer = new uint8_t[static_cast<size_t>(m_halfBufferBytes)];
    m_loaded = true;
    m_voiceCount = 1;
    m_isStream = true;
    return true;
}

// Starts the stream from its beginning, or from a random point for a decoded file. It takes the
// stream off the playing list under the lock, fills both halves without holding it, and joins the
// playing list only once the voice was told to play.
void KSound::playStream(bool loop, bool randomStart) {
    {
        std::lock_guard<std::recursive_mutex> guard(soundLock());
        // A stream paused by itself ignores a new play request.
        if (m_paused && !KSoundSystem::allPaused) return;
        // Out of the playing list whatever the pause state, so that the halves below are
        // filled while the refill thread cannot see the stream.
        stopStreamLocked();
    }
    if (!m_loaded || !m_voices[0] || !m_streamBuffer) return;

    m_streamTime = 0.0;
    m_playing = false;
    // Known before the first fills, so a short looping stream continues in the first halves.
    m_streamLoops = loop;
    m_nextVoice = 0;
    m_wrapped = false;
    // Zeroed because a fill that fails early leaves its count untouched, and serviceStream would
    // take an old count for sound still to be heard.
    m_halfBytes[0] = m_halfBytes[1] = 0;
    if (m_fillCallback) {
        if (m_resetCallback) m_resetCallback(m_user);
    } else if (randomStart && m_decoderOpen) {
        const double total = ov_time_total(m_decoder, -1);
        // A fraction in [0, 1) over the generator's whole range.
        const double fraction = std::rand() / (static_cast<double>(RAND_MAX) + 1.0);
        if (total > 0.0) ov_time_seek(m_decoder, total * fraction);
    }
    // Without sound in the first half there is nothing to play. The second may stay empty when the
    // sound is short: serviceStream then stops the stream as soon as the cursor enters it.
    if (!fillHalf(0)) return;
    fillHalf(1);

    Buffer *voice = m_voices[0];
    voice->setVolume(volumeTableEntry(volume));
    voice->setCurrentPosition(0);
    // The voice loops even when the stream does not, since the two halves are reused in turn.
    // Whether the source starts over is decided by m_streamLoops in fillHalf.
    Result result = voice->play(DSBPLAY_LOOPING);
    if (result == DSERR_BUFFERLOST) {
        KLog::info("Sound", "buffer lost, re-creating for stream");
        createVoiceBuffer(0, 2u * static_cast<uint32_t>(m_halfBufferBytes));
    }
    if (result != DS_OK) KLog::warning("Sound", "Play returned 0x%X for stream", resultCode(result));

    std::lock_guard<std::recursive_mutex> guard(soundLock());
    leaveList();
    joinList(true);
    m_playing = true;
    m_streamLoops = loop;
    m_starts.fetch_add(1, std::memory_order_relaxed);
}

void KSound::stopStream() {
    if (KSoundSystem::allPaused) return;
    std::lock_guard<std::recursive_mutex> guard(soundLock());
    stopStreamLocked();
}

// The caller must hold the sound lock. Moves the stream to the idle list and rewinds the decoder;
// a callback source is instead reset by the next playStream.
void KSound::stopStreamLocked() {
    if (m_inPlayingList) {
        leaveList();
        joinList(false);
    }
    if (m_loaded && m_isStream) {
        if (m_voices[0]) m_voices[0]->stop();
        if (m_decoderOpen) ov_time_seek(m_decoder, 0.0);
    }
    m_pausePositions[0] = KSoundSystem::kNoPosition;
    m_paused = false;
    m_playing = false;
    m_streamLoops = false;
    m_finished = false;
}

// Both sources answer alike: a positive count of bytes, possibly fewer than asked for, 0 at the
// end, or a negative value on failure.
int KSound::produce(uint8_t *buffer, int bytes) {
    if (m_fillCallback) return m_fillCallback(m_user, buffer, bytes);
    if (!m_decoderOpen) return -1;
    int bitstream = 0;
    return static_cast<int>(ov_read(m_decoder, reinterpret_cast<char *>(buffer), bytes, 0, 2, 1, &bitstream));
}

void KSound::restartStream() {
    if (m_fillCallback) {
        if (m_resetCallback) m_resetCallback(m_user);
    } else if (m_decoderOpen) {
        ov_time_seek(m_decoder, 0.0);
    }
}

// Gathers one half in m_streamBuffer, then copies it into the voice; true means that the half
// received some sound. With 1000 bytes to fill and 300 left in the source, a looping stream adds
// 700 from its start, while another gets 700 zero bytes.
bool KSound::fillHalf(int half) {
    const int halfBytes = m_halfBufferBytes;
    int produced = 0;
    while (produced < halfBytes) {
        int bytes = produce(m_streamBuffer + produced, halfBytes - produced);
        // A source that still gives nothing right after its restart ends the fill, so an empty
        // looping sound cannot keep this loop running.
        if (bytes <= 0 && m_streamLoops) {
            restartStream();
            m_streamTime = 0.0;
            m_wrapped = true;
            bytes = produce(m_streamBuffer + produced, halfBytes - produced);
        }
        if (bytes < 0) return false;
        if (bytes == 0) break;
        bytes = std::min(bytes, halfBytes - produced);  // a callback never gets to write more
        produced += bytes;
        // Counts the seconds queued since the start or the last restart, which runs ahead of what
        // has been heard.
        if (m_format.avgBytesPerSec) m_streamTime += double(bytes) / m_format.avgBytesPerSec;
    }
    m_halfBytes[half] = produced;

    void *part1 = nullptr, *part2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    // Half 1 begins at halfBytes and ends exactly at the buffer's end, so the range does not wrap
    // and the whole half arrives in the first part.
    Result result = m_voices[0]->lock(static_cast<uint32_t>(half * halfBytes), static_cast<uint32_t>(halfBytes), &part1,
                                      &bytes1, &part2, &bytes2, 0);
    if (result != DS_OK) {
        KSystem::log("Sound: Lock (stream) returned 0x%X, FAILED", resultCode(result));
        return false;
    }
    const uint32_t copied = std::min<uint32_t>(bytes1, static_cast<uint32_t>(produced));
    std::memcpy(part1, m_streamBuffer, copied);
    // Clears what the previous lap left in the half, which would otherwise be heard again after
    // the end.
    std::memset(static_cast<uint8_t *>(part1) + copied, 0, bytes1 - copied);
    m_voices[0]->unlock(part1, bytes1, part2, bytes2);
    return produced > 0;
}

// Runs with the sound lock held. m_nextVoice is the half that was playing at the last visit: with
// halves of 1000 bytes, a cursor at 1200 while it is 0 means half 0 is free to refill. A half must
// last longer than the time between visits, because a cursor that crossed twice looks as if it had
// not moved.
void KSound::serviceStream() {
    Buffer *voice = m_voices[0];
    if (!voice || m_paused) return;
    uint32_t playCursor = 0, writeCursor = 0;
    if (voice->getCurrentPosition(&playCursor, &writeCursor) != DS_OK) return;
    const int cursorHalf = playCursor >= static_cast<uint32_t>(m_halfBufferBytes) ? 1 : 0;
    if (!m_finished && cursorHalf != m_nextVoice) {
        // The cursor left the half being played: refill it, the other one plays now.
        const bool refilled = fillHalf(m_nextVoice);
        m_nextVoice = cursorHalf;
        // A looping stream is not finished by a failed fill; it tries again at the next crossing.
        if (!refilled && !m_streamLoops) m_finished = true;
    }
    // Finished: the half being played holds the last sound queued; once the cursor has left
    // it (or at once when it holds none) everything has been heard.
    if (m_finished && (cursorHalf != m_nextVoice || m_halfBytes[m_nextVoice] == 0)) stopStreamLocked();
}

void KSound::serviceStreams() {
    std::lock_guard<std::recursive_mutex> guard(soundLock());
    KSound *sound = KSoundSystem::playing.first;
    while (sound) {
        KSound *next = sound->m_next;  // a finished stream moves to the idle list
        sound->serviceStream();
        sound = next;
    }
}

// The flag is tested once a pass, so whoever waits for this thread waits for up to one sleep and
// one round of refills.
void KSound::refillThreadMain(void *, void *) {
    while (!KSoundSystem::stopThread) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        serviceStreams();
    }
}
