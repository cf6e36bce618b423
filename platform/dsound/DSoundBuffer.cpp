/*
 * Plays PCM sample buffers, each with its own volume, pan and position, by adding them into a
 * float accumulator supplied by the device. Methods that touch playback state take the device's
 * m_mutex, which the device also holds around mixInto(), so cursors, gains and samples stay still
 * during a mix. The position is fixed point: whole frames in the upper 32 bits, the fraction in
 * the lower. Samples are edited through copies, handed out by lock() and written back by unlock().
 */
#include "platform/dsound/DSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsound {

namespace {

// Linear gain of an attenuation in hundredths of a decibel; the bottom of the range is silence.
float gainOf(int32_t hundredthsOfDb) {
    if (hundredthsOfDb <= DSBVOLUME_MIN) return 0.0f;
    // The divisor is 100 for the hundredths times 20 for amplitude decibels: -2000 gives 10^-1 =
    // 0.1, and -600 gives about 0.5.
    return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

// Gives the pointer and count to the caller when it asked for them.
template <typename T>
void put(T *target, T value) {
    if (target) *target = value;
}

}  // namespace

Buffer::Buffer(Device *device, uint32_t flags)
    : m_device(device), m_flags(flags), m_primary((flags & DSBCAPS_PRIMARYBUFFER) != 0) {
    // This reference keeps the device, and the mutex inside it, alive for as long as the buffer
    // exists.
    m_device->addRef();
}

Buffer::~Buffer() = default;

uint32_t Buffer::addRef() { return ++m_refs; }

uint32_t Buffer::release() {
    uint32_t left = --m_refs;
    if (left != 0) return left;
    // Copied out because the member is gone after the delete. The guard's block must end before
    // device->release(), which may destroy the mutex and, in closing the output, waits for a
    // callback that may want it.
    Device *device = m_device;
    {
        std::lock_guard<std::mutex> guard(device->m_mutex);
        auto &list = device->m_buffers;
        // Leaving the list under the lock, before the delete, keeps the mixer from reaching a dead
        // buffer. A primary buffer was never listed, so nothing is erased for it.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    delete this;
    device->release();
    return 0;
}

void Buffer::updateGains() {
    float gain = gainOf(m_volume);
    m_gainLeft = gain * (m_pan > 0 ? gainOf(-m_pan) : 1.0f);
    m_gainRight = gain * (m_pan < 0 ? gainOf(m_pan) : 1.0f);
}

// Dropping the fraction keeps the cursor on a frame boundary: position 5.5 with a blockAlign of 4
// gives byte 20. The caller must hold the mixer lock.
uint32_t Buffer::playCursorLocked() const { return static_cast<uint32_t>(m_position >> 32) * m_format.blockAlign; }

// At 22050 Hz with 4-byte frames the lead is 221 frames, or 884 bytes. It wraps at the whole
// frames, not at m_bytes, so that the result stays aligned.
uint32_t Buffer::writeCursorLocked() const {
    const uint32_t play = playCursorLocked();
    if (!m_playing) return play;
    // The output reads about 10 ms ahead of what it has played.
    const uint64_t lead = uint64_t((m_format.samplesPerSec + 99) / 100) * m_format.blockAlign;
    return static_cast<uint32_t>((play + lead) % (uint64_t(m_frames) * m_format.blockAlign));
}

Result Buffer::getCurrentPosition(uint32_t *playCursor, uint32_t *writeCursor) {
    if (m_primary) return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> guard(m_device->m_mutex);
    put(playCursor, playCursorLocked());
    put(writeCursor, writeCursorLocked());
    return DS_OK;
}

Result Buffer::setCurrentPosition(uint32_t position) {
    if (m_primary) return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> guard(m_device->m_mutex);
    if (position >= m_bytes) return DSERR_INVALIDPARAM;
    // Rounds down to a frame and clears the fraction. The clamp covers a partial frame at the end:
    // of 10 bytes with blockAlign 4 only frames 0 and 1 exist, so byte 9 (9 / 4 = 2) becomes frame
    // 1.
    m_position = uint64_t(std::min(position / m_format.blockAlign, m_frames - 1)) << 32;
    return DS_OK;
}

// A single play that reaches its end clears m_playing in the mixer, so polling this tells the
// caller when it has finished.
Result Buffer::getStatus(uint32_t *status) {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(m_device->m_mutex);
    *status = (m_playing ? DSBSTATUS_PLAYING : 0) | (m_playing && m_looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

Result Buffer::getVolume(int32_t *volume) {
    if (!(m_flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (!volume) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(m_device->m_mutex);
    *volume = m_volume;
    return DS_OK;
}

Result Buffer::setVolume(int32_t volume) {
    if (!(m_flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(m_device->m_mutex);
    m_volume = volume;
    updateGains();
    return DS_OK;
}

Result Buffer::getPan(int32_t *pan) {
    if (!(m_flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (!pan) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(m_device->m_mutex);
    *pan = m_pan;
    return DS_OK;
}

Result Buffer::setPan(int32_t pan) {
    if (!(m_flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(m_device->m_mutex);
    m_pan = pan;
    updateGains();
    return DS_OK;
}

Result Buffer::setFormat(const WaveFormat *format) {
    if (!m_primary) return DSERR_INVALIDCALL;
    if (!format) return DSERR_INVALIDPARAM;
    if (format->formatTag != WAVE_FORMAT_PCM || format->channels < 1 || format->channels > 2 ||
        (format->bitsPerSample != 8 && format->bitsPerSample != 16))
        return DSERR_BADFORMAT;
    std::lock_guard<std::mutex> guard(m_device->m_mutex);
    // The device always mixes at its own rate and converts nothing else; the format asked for
    // is kept only to be reported as accepted.
    m_format = *format;
    return DS_OK;
}

// Gives out a copy of the range, so the caller can write at leisure while the mixer goes on
// reading the old samples. A range past the end wraps: 300 bytes at offset 900 of 1000 become 100
// there and 200 from the start.
Result Buffer::lock(uint32_t offset, uint32_t bytes, void **part1, uint32_t *bytes1, void **part2, uint32_t *bytes2,
                    uint32_t flags) {
    if (m_primary) return DSERR_INVALIDCALL;
    if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(m_device->m_mutex);
    if (m_lost) return DSERR_BUFFERLOST;
    if (flags & DSBLOCK_FROMWRITECURSOR) offset = writeCursorLocked();
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = m_bytes;
    if (offset >= m_bytes || bytes == 0 || bytes > m_bytes) return DSERR_INVALIDPARAM;

    PendingLock pending;
    pending.offset = offset;
    pending.bytes1 = std::min(bytes, m_bytes - offset);
    pending.bytes2 = bytes - pending.bytes1;
    // A wrapped range needs both second outputs, or the caller could not reach the rest. The check
    // comes before anything is allocated or recorded.
    if (pending.bytes2 != 0 && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
    pending.copy.reset(new (std::nothrow) uint8_t[bytes]);
    if (!pending.copy) return DSERR_OUTOFMEMORY;
    const uint8_t *samples = m_samples->data();
    std::memcpy(pending.copy.get(), samples + offset, pending.bytes1);
    if (pending.bytes2) std::memcpy(pending.copy.get() + pending.bytes1, samples, pending.bytes2);

    *part1 = pending.copy.get();
    *bytes1 = pending.bytes1;
    put(part2, pending.bytes2 ? static_cast<void *>(pending.copy.get() + pending.bytes1) : nullptr);
    put(bytes2, pending.bytes2);
    // The move passes on ownership of the copy without relocating its bytes, so the pointers just
    // given out stay valid until unlock().
    m_locks.push_back(std::move(pending));
    return DS_OK;
}

// The address of the first part identifies the lock, so it must be passed back unchanged. Counts
// smaller than those locked write back only that much, and larger ones are cut to the locked size.
Result Buffer::unlock(void *part1, uint32_t bytes1, void *part2, uint32_t bytes2) {
    if (m_primary) return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> guard(m_device->m_mutex);
    auto it =
        std::find_if(m_locks.begin(), m_locks.end(), [part1](const PendingLock &l) { return l.copy.get() == part1; });
    if (!part1 || it == m_locks.end()) return DSERR_INVALIDPARAM;
    uint8_t *samples = m_samples->data();
    std::memcpy(samples + it->offset, it->copy.get(), std::min(bytes1, it->bytes1));
    if (part2 && it->bytes2) std::memcpy(samples, it->copy.get() + it->bytes1, std::min(bytes2, it->bytes2));
    m_locks.erase(it);
    return DS_OK;
}

// The position is left alone, so playing after stop() resumes where it halted, and a call during
// playback changes only the looping.
Result Buffer::play(uint32_t flags) {
    std::lock_guard<std::mutex> guard(m_device->m_mutex);
    if (m_lost) return DSERR_BUFFERLOST;
    if (m_primary) {
        // The output runs from creation; playing the primary buffer only confirms it.
        return (flags & DSBPLAY_LOOPING) ? DS_OK : DSERR_INVALIDPARAM;
    }
    m_playing = true;
    m_looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

Result Buffer::stop() {
    std::lock_guard<std::mutex> guard(m_device->m_mutex);
    m_playing = false;
    return DS_OK;
}

// --- Mixing (under the device's mixer lock) ---

namespace {

// Brings both sample sizes to the 16-bit range: 8-bit samples are unsigned around 128, so 0
// becomes -32768 and 255 becomes 32512. Mono fills both sides.
template <int Bits, int Channels>
inline void readFrame(const uint8_t *samples, uint32_t frame, float &left, float &right) {
    if constexpr (Bits == 8) {
        const uint8_t *p = samples + size_t(frame) * Channels;
        left = static_cast<float>((int(p[0]) - 128) * 256);
        right = Channels == 2 ? static_cast<float>((int(p[1]) - 128) * 256) : left;
    } else {
        int16_t s[Channels];
        // Copied bytewise because the sample storage is a byte array, not an array of int16_t.
        std::memcpy(s, samples + size_t(frame) * Channels * 2, sizeof s);
        left = s[0];
        right = s[Channels - 1];
    }
}

}  // namespace

// Sample size and channel count are template arguments, so the inner loop does not test them per
// frame. It expects the mixer lock held and a position below the end.
template <int Bits, int Channels>
void Buffer::mixFormat(float *out, int frames) {
    const uint8_t *samples = m_samples->data();
    const uint64_t end = uint64_t(m_frames) << 32;
    const float gainLeft = m_gainLeft;
    const float gainRight = m_gainRight;
    uint64_t position = m_position;
    for (int i = 0; i < frames; ++i) {
        const uint32_t frame = static_cast<uint32_t>(position >> 32);
        const uint32_t fraction = static_cast<uint32_t>(position);
        float left, right;
        readFrame<Bits, Channels>(samples, frame, left, right);
        if (fraction != 0) {
            // Linear interpolation toward the next frame (the first again when looping, the
            // last held at the end of a single play).
            uint32_t next = frame + 1;
            if (next >= m_frames) next = m_looping ? 0 : frame;
            float nextLeft, nextRight;
            readFrame<Bits, Channels>(samples, next, nextLeft, nextRight);
            // Divides by 2^32, turning the fraction into 0 to 1: 0x80000000 is halfway between the
            // two frames.
            const float t = static_cast<float>(fraction) * (1.0f / 4294967296.0f);
            left += (nextLeft - left) * t;
            right += (nextRight - right) * t;
        }
        out[2 * i] += left * gainLeft;
        out[2 * i + 1] += right * gainRight;
        position += m_step;
        if (position >= end) {
            // The rest of the output is left as it was, and the rewind makes the next play() start
            // from the beginning.
            if (!m_looping) {
                m_playing = false;
                position = 0;
                break;
            }
            // A remainder rather than one subtraction, since a step can be longer than a very
            // short buffer. It keeps the fraction, so the loop has no jump in timing.
            position %= end;
        }
    }
    m_position = position;
}

void Buffer::mixInto(float *out, int frames) {
    if (m_gainLeft == 0.0f && m_gainRight == 0.0f) {
        // Silent: only the cursor moves.
        const uint64_t end = uint64_t(m_frames) << 32;
        // One multiplication lands where mixFormat() would after the same number of steps, so a
        // muted sound stays in time and is at the right place when its volume returns.
        const uint64_t advanced = m_position + m_step * uint64_t(frames);
        if (advanced < end) {
            m_position = advanced;
        } else if (m_looping) {
            m_position = advanced % end;
        } else {
            m_playing = false;
            m_position = 0;
        }
        return;
    }
    const bool stereo = m_format.channels == 2;
    // Creation accepts only 8 or 16 bits and one or two channels, so each else branch stands for
    // exactly one case.
    if (m_format.bitsPerSample == 8) {
        stereo ? mixFormat<8, 2>(out, frames) : mixFormat<8, 1>(out, frames);
    } else {
        stereo ? mixFormat<16, 2>(out, frames) : mixFormat<16, 1>(out, frames);
    }
}

}  // namespace dsound
