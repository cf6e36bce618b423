/*
 * Builds samples, plays their voices, pauses and resumes sounds, and starts and ends the shared
 * output. A sample's file is decoded into the one scratch buffer of KSoundSystem, copied from
 * there into the voices, and kept so that lost buffers can be rebuilt. Each live KSound is linked
 * into either the playing or the idle list, which pauseAll, resumeAll and shutdown walk under the
 * sound lock. The allPaused flag gates most operations, so the order in which it changes relative
 * to calls of pause matters.
 */
#include "framework/sound/KSound.h"

#include "framework/resource/KResource.h"
#include "framework/sound/KSoundSystem.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"
#include "framework/system/KThread.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

using namespace dsound;

namespace {

// Maps linear 0..100 volume and -100..100 pan to hundredths of a decibel, computed once so that
// setting a voice needs just a lookup.
struct AttenuationTables {
    int volume[101];
    int pan[201];  // index pan + 100

    AttenuationTables() {
        // Silence is set by hand because the logarithm of 0 is minus infinity, which cannot be
        // converted to int. The formula serves from 1 up: volume 50 gives ln(0.5) / ln(0.92) =
        // 8.31, stored as -831.
        volume[0] = DSBVOLUME_MIN;
        for (int v = 1; v <= 100; ++v) {
            const double db = -100.0 * std::log(v / 100.0) / std::log(0.92);
            volume[v] = std::max(DSBVOLUME_MIN, static_cast<int>(std::trunc(db)));
        }
        // The left half is computed and mirrored with the opposite sign: pan -50 gives -1505 at
        // index 50 and 1505 at index 150. Both ends are left out, since -100 would again take the
        // logarithm of 0.
        for (int p = -99; p <= 0; ++p) {
            const double db = -100.0 * std::log((100 + p) / 100.0) / std::log(0.954999);
            // -99 comes out just beyond the range (-10001); it means fully left.
            pan[p + 100] = std::max(DSBPAN_LEFT, static_cast<int>(std::trunc(db)));
            pan[100 - p] = -pan[p + 100];
        }
        pan[0] = DSBPAN_LEFT;
        pan[200] = DSBPAN_RIGHT;
    }
};

const AttenuationTables &tables() {
    static const AttenuationTables instance;
    return instance;
}

}  // namespace

// --- The sound system ---

std::recursive_mutex &KSound::soundLock() {
    // Lives for the whole run, so a sound destroyed after shutdown can still take it.
    static std::recursive_mutex lock;
    // The lock must be re-entrant: the destructor holds it while calling unload, and pauseAll
    // while calling isPlaying and pause, which take it again.
    return lock;
}

// Because of the clamp, volume 100 uses entry 99, which is -12, and not the 0 stored at index 100.
int KSound::volumeTableEntry(int volume) { return tables().volume[std::clamp(volume, 0, 99)]; }

int KSound::panTableEntry(int pan) { return tables().pan[std::clamp(pan, -100, 100) + 100]; }

bool KSound::isAllPaused() { return KSoundSystem::allPaused; }

bool KSound::isSoundUnavailable() { return KSoundSystem::initialised && KSoundSystem::device == nullptr; }

// Grows the shared decoding buffer to at least `bytes`, in whole steps, and carries over the first
// `keep` bytes, which must lie within the old capacity. Growing moves the buffer, so pointers
// taken from scratch earlier are no longer valid. If memory runs out, the old buffer and its
// contents stay as they were.
bool KSoundSystem::reserveScratch(size_t bytes, size_t keep) {
    if (bytes <= scratchCapacity) return true;
    size_t capacity = std::max(scratchCapacity, kScratchInitialBytes);
    if (capacity < bytes)
        capacity += (bytes - capacity + kScratchStepBytes - 1) / kScratchStepBytes * kScratchStepBytes;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
    if (!grown) return false;
    if (keep) std::memcpy(grown.get(), scratch.get(), keep);
    scratch = std::move(grown);
    scratchCapacity = capacity;
    return true;
}

void KSound::startSystem() {
    // Set before the device is created, so that a failure is remembered: later constructors do not
    // try again, and isSoundUnavailable can tell "no output" from "not started yet".
    KSoundSystem::initialised = true;
    Result result = dsound::create(&KSoundSystem::device);
    if (result != DS_OK) {
        KSoundSystem::device = nullptr;
        if (!KSoundSystem::warningShown) {
            KSoundSystem::warningShown = true;
            KSystem::showWarning("Error", "Sound card is disabled or not available");
        }
        KLog::error("Sound", "DirectSoundCreate returned 0x%X", resultCode(result));
        return;
    }
    // Builds the tables now, during startup, instead of at the first volume change.
    tables();
    KLog::info("Sound", "DirectSound initialized");

    Device *device = KSoundSystem::device;
    result = device->setCooperativeLevel(nullptr, DSSCL_PRIORITY);
    if (result != DS_OK) {
        KLog::error("Sound", "SetCooperativeLevel returned 0x%X", resultCode(result));
        return;
    }

    BufferDesc primaryDesc;
    primaryDesc.flags = DSBCAPS_PRIMARYBUFFER;
    result = device->createSoundBuffer(primaryDesc, &KSoundSystem::primary);
    if (result != DS_OK) {
        KSoundSystem::primary = nullptr;
        KLog::error("Sound", "CreateSoundBuffer (primary) returned 0x%X", resultCode(result));
    } else {
        WaveFormat format;
        format.channels = 2;
        format.samplesPerSec = 44100;
        format.bitsPerSample = 16;
        // One frame is 2 channels of 2 bytes, hence 4 bytes, and 44100 frames a second make 176400
        // bytes.
        format.blockAlign = 4;
        format.avgBytesPerSec = 176400;
        result = KSoundSystem::primary->setFormat(&format);
        if (result != DS_OK) {
            KLog::error("Sound", "SetFormat (primary) returned 0x%X", resultCode(result));
        } else if ((result = KSoundSystem::primary->play(DSBPLAY_LOOPING)) != DS_OK) {
            KLog::error("Sound", "play (primary) returned 0x%X", resultCode(result));
        } else {
            KLog::info("Sound", "primary buffer started");
        }
    }

    // The refill thread. It runs at normal priority: raising it needs privileges on Linux, and
    // the output has its own real-time thread.
    KSoundSystem::stopThread = false;
    KSoundSystem::thread = new KThread();
    if (!KSoundSystem::thread->start(&KSound::refillThreadMain, nullptr)) {
        delete KSoundSystem::thread;
        KSoundSystem::thread = nullptr;
    }
}

void KSound::shutdown() {
    if (!KSoundSystem::initialised) return;
    // The thread is ended before the sound lock is taken. It needs that lock to service streams,
    // so waiting for it with the lock held could block forever.
    KSoundSystem::stopThread = true;
    KThread::waitAndDelete(KSoundSystem::thread);
    KSoundSystem::thread = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(soundLock());
        // Starts again from the head each time, because leaveList and joinList rewrite m_next. The
        // streams end up in the idle list, so the next loop unloads them too. The KSound objects
        // themselves remain, owned by whoever created them.
        while (KSound *sound = KSoundSystem::playing.first) {
            sound->leaveList();
            sound->joinList(false);
            sound->m_playing = false;
        }
        for (KSound *sound = KSoundSystem::idle.first; sound; sound = sound->m_next) sound->unload();
    }
    KSoundSystem::scratch.reset();
    KSoundSystem::scratchCapacity = 0;
    // The sounds' buffers went with unload above; the primary buffer follows, and the device that
    // made them all goes last.
    if (KSoundSystem::primary) {
        KSoundSystem::primary->release();
        KSoundSystem::primary = nullptr;
        KLog::info("Sound", "primary buffer released");
    }
    if (KSoundSystem::device) {
        KSoundSystem::device->release();
        KSoundSystem::device = nullptr;
        KLog::info("Sound", "DirectSound released");
    }
    KSoundSystem::allPaused = false;
    KSoundSystem::stopThread = false;
    // With this cleared, the next KSound constructed starts the system again.
    KSoundSystem::initialised = false;
}

void KSound::pauseAll() {
    if (!KSoundSystem::initialised || KSoundSystem::allPaused || !KSoundSystem::device) return;
    std::lock_guard<std::recursive_mutex> guard(soundLock());
    for (KSound *sound = KSoundSystem::playing.first; sound; sound = sound->m_next) {
        // A sound its owner has already paused is not marked, so resumeAll will not start it
        // against the owner's wish.
        if (sound->m_paused) continue;
        sound->pause(true);
        if (sound->m_paused) sound->m_pausedByPauseAll = true;
    }
    // Samples stay in the idle list even while they sound, so here isPlaying has to ask their
    // voices. Idle streams answer false and are skipped.
    for (KSound *sound = KSoundSystem::idle.first; sound; sound = sound->m_next) {
        if (sound->m_paused || !sound->isPlaying()) continue;
        sound->pause(true);
        if (sound->m_paused) sound->m_pausedByPauseAll = true;
    }
    // Set last: with the flag up, pause returns at once and isPlaying reports false, so nothing
    // above would have been paused.
    KSoundSystem::allPaused = true;
}

void KSound::resumeAll(bool keepPaused) {
    if (!KSoundSystem::initialised || !KSoundSystem::allPaused || !KSoundSystem::device) return;
    std::lock_guard<std::recursive_mutex> guard(soundLock());
    // Cleared before the loop, since pause does nothing while the flag is set.
    KSoundSystem::allPaused = false;
    for (KSoundSystem::List *list : {&KSoundSystem::playing, &KSoundSystem::idle}) {
        for (KSound *sound = list->first; sound; sound = sound->m_next) {
            if (!sound->m_pausedByPauseAll) continue;
            sound->pause(keepPaused);
            // The mark goes whether the sound was resumed or left paused, so each pauseAll is
            // answered at most once per sound.
            sound->m_pausedByPauseAll = false;
        }
    }
}

// --- Lists (under the sound lock) ---

void KSound::joinList(bool playingList) {
    // Appends at the tail. The sound must not be in a list at this point, as its old links are
    // overwritten without being followed.
    KSoundSystem::List &list = playingList ? KSoundSystem::playing : KSoundSystem::idle;
    m_previous = list.last;
    m_next = nullptr;
    if (list.last) list.last->m_next = this;
    else list.first = this;
    list.last = this;
    ++list.count;
    m_inPlayingList = playingList;
}

void KSound::leaveList() {
    // m_inPlayingList picks the list whose head, tail and count are mended, so it has to match the
    // list the sound is really in. It is left unchanged here; a joinList that follows sets it
    // anew.
    KSoundSystem::List &list = m_inPlayingList ? KSoundSystem::playing : KSoundSystem::idle;
    if (m_previous) m_previous->m_next = m_next;
    else list.first = m_next;
    if (m_next) m_next->m_previous = m_previous;
    else list.last = m_previous;
    --list.count;
    m_previous = m_next = nullptr;
}

// --- A sound ---

KSound::KSound() : m_decoder(new OggVorbis_File{}) {
    // Position 0 is a real place in a buffer, so "nothing saved" needs its own value.
    std::fill(std::begin(m_pausePositions), std::end(m_pausePositions), KSoundSystem::kNoPosition);
    if (!KSoundSystem::initialised) startSystem();
    std::lock_guard<std::recursive_mutex> guard(soundLock());
    joinList(false);
}

KSound::~KSound() {
    {
        // Unloading and unlinking happen under one hold of the lock, so the refill thread cannot
        // reach a sound that is half torn down. The decoder object is deleted only after unload
        // has closed it.
        std::lock_guard<std::recursive_mutex> guard(soundLock());
        unload();
        leaveList();
    }
    delete m_decoder;
}

bool KSound::isPaused() {
    std::lock_guard<std::recursive_mutex> guard(soundLock());
    return m_paused;
}

void KSound::unload() {
    std::lock_guard<std::recursive_mutex> guard(soundLock());
    // Stopped whether or not all sounds are paused, so an unloaded stream never stays in the
    // playing list.
    if (m_isStream) stopStreamLocked();
    // Closed before m_data is deleted below, because the decoder reads the compressed file through
    // callbacks over that memory.
    closeDecoder();
    releaseVoices();
    m_loaded = false;
    m_isStream = false;
    m_voiceCount = 0;
    m_nextVoice = 0;
    m_type = kTypeNone;
    delete[] m_streamBuffer;
    m_streamBuffer = nullptr;
    delete[] m_data;
    m_data = nullptr;
    m_dataSize = 0;
    m_dataPosition = 0;
    m_resetCallback = nullptr;
    m_fillCallback = nullptr;
    m_user = nullptr;
}

void KSound::releaseVoices() {
    for (int v = 0; v < kMaxVoices; ++v) {
        if (!m_voices[v]) continue;
        m_voices[v]->stop();
        m_voices[v]->release();
        m_voices[v] = nullptr;
        m_duplicated[v] = false;
    }
}

// Replaces one voice with a new zeroed buffer in the current m_format, which must therefore be set
// beforehand. The slot is filled only after every step has worked; on failure it stays null, which
// is why callers check voices before use.
bool KSound::createVoiceBuffer(int voice, uint32_t bytes) {
    if (m_voices[voice]) {
        m_voices[voice]->stop();
        m_voices[voice]->release();
        m_voices[voice] = nullptr;
    }
    m_duplicated[voice] = false;
    if (!KSoundSystem::device) return false;
    BufferDesc desc;
    desc.flags = KSoundSystem::kVoiceFlags;
    desc.bufferBytes = bytes;
    desc.format = &m_format;
    Buffer *buffer = nullptr;
    Result result = KSoundSystem::device->createSoundBuffer(desc, &buffer);
    if (result != DS_OK) {
        KLog::error("Sound", "CreateSoundBuffer (secondary) returned 0x%X", resultCode(result));
        return false;
    }
    void *part1 = nullptr, *part2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    // Locking the entire buffer from offset 0 cannot wrap around the end, so the second part stays
    // empty and only the first is cleared.
    result = buffer->lock(0, 0, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER);
    if (result != DS_OK) {
        KLog::error("Sound", "Lock (create secondary) returned 0x%X", resultCode(result));
        buffer->release();
        return false;
    }
    std::memset(part1, 0, bytes1);
    buffer->unlock(part1, bytes1, part2, bytes2);
    m_voices[voice] = buffer;
    return true;
}

void KSound::setVoiceVolumeAndPan(int voice) {
    m_voices[voice]->setVolume(volumeTableEntry(volume));
    m_voices[voice]->setPan(panTableEntry(pan));
}

void KSound::applyVolume() {
    // Nothing is lost by skipping this: resuming a voice sets its volume and pan again from the
    // current fields.
    if (KSoundSystem::allPaused) return;
    for (int v = 0; v < m_voiceCount; ++v) {
        if (m_voices[v]) m_voices[v]->setVolume(volumeTableEntry(volume));
    }
}

bool KSound::isPlaying() {
    std::lock_guard<std::recursive_mutex> guard(soundLock());
    if (!m_loaded || m_paused || KSoundSystem::allPaused) return false;
    // For a stream, being in the playing list is the playing state. A paused stream is still in
    // that list, hence the m_paused test before this.
    if (m_isStream) return m_inPlayingList;
    for (int v = 0; v < m_voiceCount; ++v) {
        uint32_t status = 0;
        // Playing, looping, or located in hardware or software: any of them counts.
        if (m_voices[v] && m_voices[v]->getStatus(&status) == DS_OK && (status & 0x1D)) return true;
    }
    return false;
}

bool KSound::hasWrapped() {
    std::lock_guard<std::recursive_mutex> guard(soundLock());
    return m_wrapped;
}

double KSound::getStreamTime() {
    std::lock_guard<std::recursive_mutex> guard(soundLock());
    return m_streamTime;
}

// --- Samples ---

bool KSound::loadSample(const char *path, bool loop) {
    if (KSoundSystem::allPaused || !path) return false;
    char *data = nullptr;
    int size = 0;
    if (!KResource::loadFile(path, &data, &size)) return false;
    int type = kTypeNone;
    // The last dot counts: "music.v2.OGG" is taken as Ogg. With any other extension the type stays
    // kTypeNone, and createSample frees the data and returns false.
    if (const char *dot = std::strrchr(path, '.')) {
        if (strcasecmp(dot, ".wav") == 0) type = kTypeWav;
        else if (strcasecmp(dot, ".ogg") == 0) type = kTypeOgg;
    }
    return createSample(data, size, type, 100, loop, 1);
}

bool KSound::createSample(char *data, int size, int type, int sampleVolume, bool loop, int voiceCount) {
    // Holds the data until the sound takes it over, so each early return frees it. These checks
    // come before unload, so a call refused here leaves the previously loaded sample in place.
    std::unique_ptr<char[]> owned(data);
    if (KSoundSystem::allPaused || !KSoundSystem::device || !owned || size <= 0) return false;
    if (!KSoundSystem::reserveScratch(KSoundSystem::kScratchInitialBytes, 0)) return false;
    if (static_cast<size_t>(size) > KSoundSystem::scratchCapacity) return false;

    unload();
    // From here on the sound owns the file, and the unload in each failure path below frees it.
    m_data = owned.release();
    m_dataSize = size;
    m_dataPosition = 0;
    m_type = type;
    m_loop = loop;
    m_requestedVoices = static_cast<short>(std::clamp(voiceCount, 0, kMaxVoices));

    int pcmBytes = 0;
    bool decoded = false;
    if (type == kTypeWav) decoded = decodeWav(reinterpret_cast<const uint8_t *>(m_data), size, pcmBytes);
    else if (type == kTypeOgg) decoded = decodeOgg(pcmBytes);
    if (!decoded) {
        unload();
        return false;
    }

    // A count of 0 would leave the sample without a voice to play.
    m_voiceCount = std::clamp(voiceCount, 1, kMaxVoices);
    if (m_nextVoice >= m_voiceCount) m_nextVoice = 0;
    if (!createVoiceBuffer(0, static_cast<uint32_t>(pcmBytes))) {
        unload();
        return false;
    }
    for (int v = 1; v < m_voiceCount; ++v) {
        Buffer *duplicate = nullptr;
        // A duplicate shares the sample memory of voice 0 but has its own position and volume. If
        // the device refuses, the voice gets a full buffer of its own, which is filled separately
        // below.
        if (KSoundSystem::device->duplicateSoundBuffer(m_voices[0], &duplicate) == DS_OK) {
            m_voices[v] = duplicate;
            // Touch the volume once so that later changes reach the duplicate.
            int32_t current = 0;
            duplicate->getVolume(&current);
            duplicate->setVolume(current == DSBVOLUME_MAX ? DSBVOLUME_MAX - 1 : DSBVOLUME_MAX);
            duplicate->setVolume(current);
            m_duplicated[v] = true;
        } else if (!createVoiceBuffer(v, static_cast<uint32_t>(pcmBytes))) {
            unload();
            return false;
        }
    }

    m_loaded = true;
    for (int v = 0; v < m_voiceCount; ++v) {
        // A duplicate plays the samples of voice 0, filled already.
        if (!m_duplicated[v]) {
            void *part1 = nullptr, *part2 = nullptr;
            uint32_t bytes1 = 0, bytes2 = 0;
            Result result = m_voices[v]->lock(0, 0, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER);
            if (result != DS_OK) {
                KLog::error("Sound", "Lock (sample) returned 0x%X", resultCode(result));
                unload();
                return false;
            }
            // The copy is limited to the smaller of the two sizes, so it neither runs past the
            // locked memory nor reads beyond the decoded sound.
            std::memcpy(part1, KSoundSystem::scratch.get(), std::min<size_t>(bytes1, pcmBytes));
            m_voices[v]->unlock(part1, bytes1, part2, bytes2);
        }
        m_voices[v]->setVolume(volumeTableEntry(sampleVolume));
        m_voices[v]->setPan(panTableEntry(pan));
    }
    volume = sampleVolume;
    m_loop = loop;
    return true;
}

// Rebuilds all voices with the same volume, loop flag and voice count. createSample takes the file
// over, so when this returns false the file has been freed and no second attempt is possible.
bool KSound::restartSampleAfterLoss() {
    // The kept file builds the sample again; unload must not free it on the way.
    char *data = m_data;
    const int size = m_dataSize;
    const int type = m_type;
    m_data = nullptr;
    return createSample(data, size, type, volume, m_loop, m_requestedVoices);
}

void KSound::playSample() {
    if (!m_loaded || m_paused || KSoundSystem::allPaused) return;
    // Kept in a local because a rebuild resets m_nextVoice to 0, while the retry must use the
    // voice chosen here.
    const int voice = m_nextVoice;
    const uint32_t flags = m_loop ? DSBPLAY_LOOPING : 0;
    if (m_voices[voice]) {
        setVoiceVolumeAndPan(voice);
        m_voices[voice]->setCurrentPosition(0);
        Result result = m_voices[voice]->play(flags);
        if (result == DSERR_BUFFERLOST) {
            KLog::info("Sound", "buffer lost, reloading sample before playing");
            // If the rebuild fails, result still holds DSERR_BUFFERLOST, so the warning below is
            // logged and the start is not counted.
            if (restartSampleAfterLoss() && m_voices[voice]) {
                setVoiceVolumeAndPan(voice);
                m_voices[voice]->setCurrentPosition(0);
                result = m_voices[voice]->play(flags);
            }
        }
        if (result != DS_OK) KLog::warning("Sound", "Play returned 0x%X for sample when playing", resultCode(result));
        else m_starts.fetch_add(1, std::memory_order_relaxed);
    }
    // With three voices, successive plays use 0, 1, 2, 0. The fourth rewinds voice 0, cutting it
    // off if it is still sounding.
    if (++m_nextVoice >= m_voiceCount) m_nextVoice = 0;
}

void KSound::stopSample() {
    if (KSoundSystem::allPaused) return;
    for (int v = 0; v < m_voiceCount; ++v) {
        if (m_voices[v]) m_voices[v]->stop();
    }
    // playSample refuses a paused sample, so without this a sample stopped during a pause would
    // stay mute. Voices need no rewinding here, as playSample sets position 0 itself.
    m_paused = false;
}

// --- Pause and resume ---

void KSound::pause(bool pausing) {
    if (!m_loaded || KSoundSystem::allPaused) return;
    if (m_isStream) {
        std::lock_guard<std::recursive_mutex> guard(soundLock());
        Buffer *voice = m_voices[0];
        if (pausing) {
            // Pausing keeps the stream in the playing list; the resume branch relies on that to
            // tell a paused stream from a stopped one.
            if (!m_inPlayingList) return;
            m_pausePositions[0] = KSoundSystem::kNoPosition;
            uint32_t position = 0;
            if (voice && voice->getCurrentPosition(&position, nullptr) == DS_OK) m_pausePositions[0] = position;
            if (voice) voice->stop();
            m_paused = true;
            return;
        }
        if (!m_inPlayingList || !voice) return;
        setVoiceVolumeAndPan(0);
        if (m_pausePositions[0] != KSoundSystem::kNoPosition) voice->setCurrentPosition(m_pausePositions[0]);
        Result result = voice->play(DSBPLAY_LOOPING);
        if (result == DSERR_BUFFERLOST) {
            KLog::info("Sound", "buffer lost, re-creating for stream");
            // The buffer holds both halves: the default of 32768 bytes each gives 65536. The saved
            // position belonged to the lost contents, so the new buffer starts from 0.
            if (createVoiceBuffer(0, 2u * static_cast<uint32_t>(m_halfBufferBytes))) {
                setVoiceVolumeAndPan(0);
                m_voices[0]->setCurrentPosition(0);
                result = m_voices[0]->play(DSBPLAY_LOOPING);
            }
        }
        if (result != DS_OK) {
            KLog::warning("Sound", "Play returned 0x%X for stream", resultCode(result));
            return;
        }
        m_paused = false;
        m_pausePositions[0] = KSoundSystem::kNoPosition;
        return;
    }

    if (pausing) {
        // A second pause would find every voice stopped and overwrite the saved positions with
        // kNoPosition, leaving nothing to resume.
        if (m_paused) return;
        m_paused = true;
        for (int v = 0; v < m_voiceCount; ++v) {
            m_pausePositions[v] = KSoundSystem::kNoPosition;
            uint32_t status = 0, position = 0;
            // Only voices that are sounding get a position. If just voice 1 of three is playing,
            // at byte 8000, resuming restarts voice 1 at 8000 and leaves the other two silent.
            if (!m_voices[v] || m_voices[v]->getStatus(&status) != DS_OK || !(status & DSBSTATUS_PLAYING)) continue;
            m_voices[v]->getCurrentPosition(&position, nullptr);
            m_pausePositions[v] = position;
            m_voices[v]->stop();
        }
        return;
    }

    if (!m_paused) return;
    uint32_t saved[kMaxVoices];
    std::copy(std::begin(m_pausePositions), std::end(m_pausePositions), saved);
    const uint32_t flags = m_loop ? DSBPLAY_LOOPING : 0;
    // Returns the result of the last voice started, or DS_OK if none had a saved position, so a
    // sample paused while silent still leaves the paused state.
    auto playSavedVoices = [&](bool &lost) {
        Result last = DS_OK;
        for (int v = 0; v < m_voiceCount; ++v) {
            if (saved[v] == KSoundSystem::kNoPosition || !m_voices[v]) continue;
            setVoiceVolumeAndPan(v);
            m_voices[v]->setCurrentPosition(saved[v]);
            last = m_voices[v]->play(flags);
            if (last == DSERR_BUFFERLOST) lost = true;
        }
        return last;
    };
    bool lost = false;
    Result result = playSavedVoices(lost);
    if (lost) {
        KLog::info("Sound", "buffer lost, reloading sample before resuming");
        bool lostAgain = false;
        // The rebuild replaces every voice, so all saved ones are started again, including those
        // that had resumed before the loss was seen. A second loss is not retried.
        result = restartSampleAfterLoss() ? playSavedVoices(lostAgain) : DSERR_BUFFERLOST;
    }
    // On failure m_paused stays set, so the sample goes on counting as paused.
    if (result != DS_OK) {
        KLog::warning("Sound", "Play returned 0x%X for sample when resuming", resultCode(result));
        return;
    }
    m_paused = false;
}
