// Decoding of sound files: WAV chunks, and Ogg Vorbis read from the file kept in memory.

#include "framework/sound/KSound.h"
#include "framework/sound/KSoundSystem.h"
#include "framework/system/KLog.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The bytes are put together low byte first, so this works at an odd address and on a host of
// either byte order: 0x44 0xAC gives 0xAC44, which is 44100.
uint16_t read16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t read32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// The byte sizes follow from the other three values: 2 channels of 16 bits at 44100 give a block
// of 4 bytes and 176400 bytes a second. decodeOgg sizes its buffer by the block, and fillHalf
// turns bytes into seconds by the rate.
void setPcmFormat(dsound::WaveFormat &format, int channels, int rate, int bits) {
    format.formatTag = dsound::WAVE_FORMAT_PCM;
    format.channels = static_cast<uint16_t>(channels);
    format.samplesPerSec = static_cast<uint32_t>(rate);
    format.bitsPerSample = static_cast<uint16_t>(bits);
    format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    format.extraSize = 18;
}

}  // namespace

// Walks the chunks until both a format and a data chunk were met, in either order, and leaves the
// samples at the start of the shared scratch buffer. pcmBytes is set only on success, while
// m_format may already have changed when false is returned. The next decode overwrites the scratch
// buffer, so the caller must take the samples first.
bool KSound::decodeWav(const uint8_t *file, int size, int &pcmBytes) {
    if (size < 12 || std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WAVE", 4) != 0) return false;
    const uint64_t fileSize = static_cast<uint64_t>(size);
    // The RIFF size leaves out its own 8-byte header, hence the 8 added. The sum is made in 64
    // bits, as a size near 0xFFFFFFFF would wrap in 32, and a header that claims more than was
    // loaded is held to the real size.
    const uint64_t limit = std::min<uint64_t>(fileSize, uint64_t(read32(file + 4)) + 8);
    bool haveFormat = false;
    bool haveData = false;
    size_t pcm = 0;
    uint64_t offset = 12;
    while (offset + 8 <= limit && !(haveFormat && haveData)) {
        const uint8_t *chunk = file + offset;
        const uint32_t chunkSize = read32(chunk + 4);
        const uint64_t body = offset + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The loop has only proved that the 8-byte chunk header is present, so the 16 bytes of
            // fields read below need their own test against the file's end.
            if (chunkSize < 16 || body + 16 > fileSize) {
                KLog::error("Sound", "damaged WAV format chunk");
                return false;
            }
            uint16_t tag = read16(chunk + 8);
            // The extended header names its sample format in the first word of its GUID.
            if (tag == kWaveFormatExtensible && chunkSize >= 40 && body + 40 <= fileSize) tag = read16(chunk + 8 + 24);
            const int channels = read16(chunk + 10);
            // A rate above the int range would turn negative in the cast, so it is capped first.
            const int rate = static_cast<int>(std::min<uint32_t>(read32(chunk + 12), 0x7FFFFFFF));
            const int bits = read16(chunk + 22);
            if (tag != dsound::WAVE_FORMAT_PCM) {
                KLog::error("Sound", "WAV format %d is not PCM", tag);
                return false;
            }
            if (bits != 8 && bits != 16) {
                KLog::error("Sound", "WAV samples of %d bits are not supported", bits);
                return false;
            }
            setPcmFormat(m_format, channels, rate, bits);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk that claims more than the file holds gives the bytes that are there.
            // The subtraction cannot go below zero: the loop condition keeps body within limit,
            // and limit within fileSize.
            const size_t present = static_cast<size_t>(std::min<uint64_t>(chunkSize, fileSize - body));
            // Data chunks that come before the format chunk are joined, so the bytes gathered so
            // far must survive the growth. The scratch pointer is fetched after this call because
            // growing may move the buffer.
            if (!KSoundSystem::reserveScratch(pcm + present, pcm)) return false;
            std::memcpy(KSoundSystem::scratch.get() + pcm, chunk + 8, present);
            pcm += present;
            haveData = true;
        }
        // A chunk of 5 bytes moves the offset by 6 past its body. With a 64-bit offset even the
        // largest chunk size moves forward and ends the loop instead of wrapping back.
        offset = body + chunkSize + (chunkSize & 1);  // chunks are padded to an even size
    }
    if (!haveFormat) return false;
    pcmBytes = static_cast<int>(pcm);  // never more than the file's size
    return true;
}

// Decodes the whole file into the scratch buffer, in pieces of m_halfBufferBytes, which must
// therefore be positive. Once the decoder is open, each way out of the loop passes closeDecoder,
// and pcmBytes is set only on success.
bool KSound::decodeOgg(int &pcmBytes) {
    if (!openDecoder()) return false;
    const int64_t frames = ov_pcm_total(m_decoder, -1);
    // Reserving the full length at once spares repeated growth: 44100 frames of 4 bytes ask for
    // 176400 bytes. The result can be ignored because the loop reserves room for each piece
    // itself; an unknown length comes back negative and skips this.
    if (frames > 0 && uint64_t(frames) * m_format.blockAlign <= dsound::DSBSIZE_MAX)
        KSoundSystem::reserveScratch(static_cast<size_t>(frames) * m_format.blockAlign, 0);
    size_t pcm = 0;
    bool ok = true;
    for (;;) {
        const size_t piece = static_cast<size_t>(m_halfBufferBytes);
        if (!KSoundSystem::reserveScratch(pcm + piece, pcm)) {
            ok = false;
            break;
        }
        int bitstream = 0;
        // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples, matching the 16
        // bits that openDecoder puts in m_format. A call often returns less than was asked for, so
        // pcm moves by the count returned.
        const long produced = ov_read(m_decoder, reinterpret_cast<char *>(KSoundSystem::scratch.get() + pcm),
                                      static_cast<int>(piece), 0, 2, 1, &bitstream);
        if (produced < 0) {
            ok = false;
            break;
        }
        if (produced == 0) break;
        pcm += static_cast<size_t>(produced);
        if (pcm > dsound::DSBSIZE_MAX) {
            KLog::error("Sound", "decoded sample is too large");
            ok = false;
            break;
        }
    }
    closeDecoder();
    if (!ok) return false;
    pcmBytes = static_cast<int>(pcm);
    return true;
}

// On success m_format describes the 16-bit output, whatever it held before. m_dataPosition must be
// zero before the open call, which already reads the headers through the callbacks.
bool KSound::openDecoder() {
    closeDecoder();
    const ov_callbacks callbacks = {&KSound::memoryRead, &KSound::memorySeek, &KSound::memoryClose,
                                    &KSound::memoryTell};
    m_dataPosition = 0;
    // Passing this as the data source is what lets the static callbacks find the sound again.
    if (ov_open_callbacks(this, m_decoder, nullptr, 0, callbacks) != 0) {
        *m_decoder = OggVorbis_File{};
        return false;
    }
    m_decoderOpen = true;
    const vorbis_info *info = ov_info(m_decoder, -1);
    if (!info || info->channels <= 0 || info->rate <= 0) {
        closeDecoder();
        return false;
    }
    setPcmFormat(m_format, info->channels, static_cast<int>(info->rate), 16);
    return true;
}

// May be called with nothing open. ov_clear calls memoryClose, which only rewinds, so the file's
// bytes stay in m_data and openDecoder can be called again.
void KSound::closeDecoder() {
    if (!m_decoderOpen) return;
    ov_clear(m_decoder);
    m_decoderOpen = false;
}

// --- Memory callbacks: the decoder reads the file kept in m_data ---

size_t KSound::memoryRead(void *target, size_t size, size_t count, void *source) {
    KSound *sound = static_cast<KSound *>(source);
    if (size == 0 || count == 0 || !target) return 0;
    const int position = std::clamp(sound->m_dataPosition, 0, sound->m_dataSize);
    const size_t available = static_cast<size_t>(sound->m_dataSize - position);
    // With 30 bytes left, 10 items of 4 bytes become 7 items and 28 bytes. The result counts
    // items, as fread does, and 0 tells the decoder that the data has ended.
    const size_t items = std::min(count, available / size);  // whole items only
    const size_t bytes = items * size;
    if (bytes) std::memcpy(target, sound->m_data + position, bytes);
    sound->m_dataPosition = position + static_cast<int>(bytes);
    return items;
}

int KSound::memorySeek(void *source, int64_t offset, int whence) {
    KSound *sound = static_cast<KSound *>(source);
    int64_t base = 0;
    switch (whence) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = sound->m_dataPosition; break;
        case SEEK_END: base = sound->m_dataSize; break;
        default: return -1;
    }
    // Clamped into the file; an offset too large to add counts as past the end.
    const int64_t limit = sound->m_dataSize;
    int64_t target;
    // In a file of 1000 bytes, an offset of -200 from the end gives 800. Testing the offset
    // against the limit first keeps base + offset from overflowing.
    if (offset > limit) target = limit;
    else if (offset < -limit) target = 0;
    else target = std::clamp<int64_t>(base + offset, 0, limit);
    sound->m_dataPosition = static_cast<int>(target);
    return 0;
}

int KSound::memoryClose(void *source) {
    static_cast<KSound *>(source)->m_dataPosition = 0;
    return 0;
}

long KSound::memoryTell(void *source) { return static_cast<KSound *>(source)->m_dataPosition; }
