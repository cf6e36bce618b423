/*
 * Owns the audio output and mixes the playing buffers into it. create() opens an SDL device whose
 * callback runs mix() on SDL's audio thread, where m_mutex guards the buffer list and the playback
 * state against the game's calls. Secondary buffers are listed for mixing, while a primary buffer
 * only stands for the output. Each buffer holds a reference to its device, so the last release()
 * closes the output when no buffer is left.
 */
#include "platform/dsound/DSound.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace dsound {

namespace {

std::atomic<Output> g_output{Output::Audio};
std::atomic<Device *> g_current{nullptr};

constexpr int kMixChunkFrames = 1024;

bool isPcmFormatSupported(const WaveFormat &f) {
    return f.formatTag == WAVE_FORMAT_PCM && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16);
}

// For 22050 Hz 16-bit stereo, blockAlign must be 4 and avgBytesPerSec 88200. The check also rules
// out a zero blockAlign, by which sizes and positions are divided later.
bool isPcmFormatConsistent(const WaveFormat &f) {
    return f.samplesPerSec >= DSBFREQUENCY_MIN && f.samplesPerSec <= DSBFREQUENCY_MAX &&
           f.blockAlign == f.channels * f.bitsPerSample / 8 && f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

}  // namespace

// Read once in create(), so a change affects only devices created afterwards.
void setOutput(Output output) { g_output = output; }

Result create(Device **device) {
    if (!device) return DSERR_INVALIDPARAM;
    *device = nullptr;
    const Output output = g_output;
    if (output == Output::Unavailable) return DSERR_NODRIVER;
    Device *created = new Device();
    // Sized before the output opens, because the callback may run before openOutput() returns.
    created->m_mixBuffer.resize(kMixChunkFrames * kOutputChannels);
    if (output == Output::Audio && !created->openOutput()) {
        delete created;
        return DSERR_NODRIVER;
    }
    g_current = created;
    *device = created;
    return DS_OK;
}

Device *Device::current() { return g_current; }

Device::~Device() {
    Device *self = this;
    // Clears the current device only if it is still this one; a newer device stays current.
    g_current.compare_exchange_strong(self, nullptr);
}

bool Device::openOutput() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = kOutputRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kOutputChannels;
    wanted.samples = 1024;
    wanted.callback = [](void *user, Uint8 *stream, int bytes) { audioCallback(user, stream, bytes); };
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // The format is fixed; SDL converts it for the hardware where needed.
    m_audioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_audioDevice == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens devices paused, so the callback starts only with this call.
    SDL_PauseAudioDevice(m_audioDevice, 0);
    return true;
}

void Device::closeOutput() {
    if (m_audioDevice == 0) return;
    // Waits for a running callback; the mixer lock must not be held here.
    SDL_CloseAudioDevice(m_audioDevice);
    m_audioDevice = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Device::audioCallback(void *user, uint8_t *stream, int bytes) {
    static_cast<Device *>(user)->mix(reinterpret_cast<int16_t *>(stream),
                                     bytes / int(kOutputChannels * sizeof(int16_t)));
}

uint32_t Device::addRef() { return ++m_refs; }

uint32_t Device::release() {
    uint32_t left = --m_refs;
    if (left == 0) {
        // The callback holds a bare pointer to this device, so the output must be closed before
        // the delete.
        closeOutput();
        delete this;
    }
    return left;
}

Result Device::setCooperativeLevel(void *, uint32_t level) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_cooperativeLevel = level;
    return DS_OK;
}

Result Device::createSoundBuffer(const BufferDesc &desc, Buffer **buffer) {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (desc.flags & DSBCAPS_PRIMARYBUFFER) {
        if (desc.bufferBytes != 0 || desc.format) return DSERR_INVALIDPARAM;
        // Not added to m_buffers, so the mixer never visits it and its missing samples are never
        // read.
        Buffer *primary = new Buffer(this, desc.flags);
        primary->m_format = WaveFormat{WAVE_FORMAT_PCM, kOutputChannels, kOutputRate, kOutputRate * 4, 4, 16, 0};
        *buffer = primary;
        return DS_OK;
    }
    if (!desc.format || desc.bufferBytes < DSBSIZE_MIN || desc.bufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    const WaveFormat &format = *desc.format;
    if (!isPcmFormatSupported(format)) return DSERR_BADFORMAT;
    if (!isPcmFormatConsistent(format)) return DSERR_INVALIDPARAM;

    auto samples = std::make_shared<std::vector<uint8_t>>();
    try {
        // Starts as silence, which is the midpoint 0x80 for unsigned 8-bit samples and zero for
        // signed 16-bit ones.
        samples->assign(desc.bufferBytes, format.bitsPerSample == 8 ? 0x80 : 0x00);
    } catch (const std::bad_alloc &) {
        return DSERR_OUTOFMEMORY;
    }
    Buffer *created = new Buffer(this, desc.flags);
    created->m_format = format;
    created->m_samples = std::move(samples);
    created->m_bytes = desc.bufferBytes;
    // Rounds down, so a partial frame at the end is never played.
    created->m_frames = desc.bufferBytes / format.blockAlign;
    // Source frames per output frame in 32.32 fixed point: a format at half the output rate gets
    // 0x80000000, so the position moves half a frame each time.
    created->m_step = (uint64_t(format.samplesPerSec) << 32) / kOutputRate;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_buffers.push_back(created);
    }
    *buffer = created;
    return DS_OK;
}

// The duplicate shares the sample storage, so data written through either buffer is heard in both.
// Volume and pan are copied and can then differ; the position and playing state are not taken
// over.
Result Device::duplicateSoundBuffer(Buffer *original, Buffer **duplicate) {
    if (!original || !duplicate || original->m_primary || original->m_device != this) return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    Buffer *created = new Buffer(this, original->m_flags);
    std::lock_guard<std::mutex> guard(m_mutex);
    created->m_format = original->m_format;
    created->m_samples = original->m_samples;
    created->m_bytes = original->m_bytes;
    created->m_frames = original->m_frames;
    created->m_step = original->m_step;
    created->m_volume = original->m_volume;
    created->m_pan = original->m_pan;
    created->updateGains();
    m_buffers.push_back(created);
    *duplicate = created;
    return DS_OK;
}

// Works in chunks that fit the accumulator: 2500 frames go as 1024, 1024 and 452. Summing in float
// lets loud sounds exceed the 16-bit range in between, and only the finished sum is clipped, so
// 40000 becomes 32767.
void Device::mix(int16_t *out, int frames) {
    std::lock_guard<std::mutex> guard(m_mutex);
    float *accumulator = m_mixBuffer.data();
    while (frames > 0) {
        const int chunk = std::min(frames, kMixChunkFrames);
        const int samples = chunk * kOutputChannels;
        // Buffers add to what is there, so each chunk must start from zero.
        std::fill(accumulator, accumulator + samples, 0.0f);
        for (Buffer *buffer : m_buffers) {
            if (buffer->m_playing) buffer->mixInto(accumulator, chunk);
        }
        for (int i = 0; i < samples; ++i) {
            const float v = std::nearbyint(accumulator[i]);
            out[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
        }
        out += samples;
        frames -= chunk;
    }
}

// From here on lock() and play() on these buffers return DSERR_BUFFERLOST. Primary buffers are not
// in the list and are unaffected.
void Device::loseAllBuffers() {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (Buffer *buffer : m_buffers) {
        buffer->m_lost = true;
        buffer->m_playing = false;
    }
}

}  // namespace dsound
