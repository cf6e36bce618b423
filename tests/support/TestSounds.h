/*
 * Builds whole sound files in memory as byte vectors. For WAVE, the append functions write
 * little-endian fields, fmtBody and pcmBytes make chunk bodies, chunk frames each one, and riff
 * joins them in the order given. Sizes and format values go in unchecked, so a caller can also
 * compose inconsistent files. encodeOgg runs float samples, such as those from sweep, through
 * libvorbis into Ogg pages.
 */
#pragma once
// Sound files made by the tests and tools themselves: RIFF WAVE files of any chunk layout, Ogg
// Vorbis encoded with libvorbisenc, and a rising tone to put in them.

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace soundtest {

using Bytes = std::vector<char>;

inline void append16(Bytes &out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
inline void append32(Bytes &out, uint32_t v) {
    append16(out, static_cast<uint16_t>(v & 0xFFFF));
    append16(out, static_cast<uint16_t>(v >> 16));
}

// One RIFF chunk; `declaredSize` < 0 writes the real size.
inline Bytes chunk(const char *id, const Bytes &body, int64_t declaredSize = -1) {
    Bytes out(id, id + 4);
    // declaredSize changes only this field; the body is still written whole.
    append32(out, static_cast<uint32_t>(declaredSize < 0 ? int64_t(body.size()) : declaredSize));
    out.insert(out.end(), body.begin(), body.end());
    // RIFF chunks start on even offsets. The pad byte is not in the size field: a 3-byte body
    // declares 3 but takes 8 + 3 + 1 = 12 bytes.
    if (body.size() % 2) out.push_back(0);
    return out;
}

inline Bytes fmtBody(int channels, int rate, int bits, uint16_t tag = 1) {
    Bytes out;
    append16(out, tag);
    append16(out, static_cast<uint16_t>(channels));
    append32(out, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame: 2 channels of 16 bits at 44100 give 176400 and 4.
    append32(out, static_cast<uint32_t>(rate * channels * bits / 8));
    append16(out, static_cast<uint16_t>(channels * bits / 8));
    append16(out, static_cast<uint16_t>(bits));
    return out;
}

inline Bytes riff(const std::vector<Bytes> &chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes &c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes out{'R', 'I', 'F', 'F'};
    // Counts "WAVE" and the padded chunks, but not the 8 bytes of "RIFF" and this field.
    append32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

template <typename T>
Bytes pcmBytes(const std::vector<T> &samples) {
    // Samples keep the host's byte order, which matches WAVE on a little-endian machine.
    Bytes out(samples.size() * sizeof(T));
    std::memcpy(out.data(), samples.data(), out.size());
    return out;
}

inline Bytes wav16(int channels, int rate, const std::vector<int16_t> &samples) {
    return riff({chunk("fmt ", fmtBody(channels, rate, 16)), chunk("data", pcmBytes(samples))});
}

// The sound object takes data made with new[].
inline char *newCopy(const Bytes &bytes) {
    // The extra byte holds a terminating zero beyond the sound's own length; the caller owns the
    // array.
    char *copy = new char[bytes.size() + 1];
    std::memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = 0;
    return copy;
}

// Ogg Vorbis of the given interleaved samples (-1..1).
inline Bytes encodeOgg(int channels, int rate, const std::vector<float> &samples) {
    Bytes out;
    vorbis_info info;
    vorbis_info_init(&info);
    // Settings the encoder refuses give an empty result.
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.5f) != 0) return out;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_page page;
    auto writePage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    // The three headers must come first, in this order; the flush after them makes the audio start
    // on a fresh page, as Vorbis in Ogg requires.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page)) writePage();

    // Takes out every block the analysis has ready, and writes pages only as they fill up.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) writePage();
            }
        }
    };
    // An incomplete last frame is dropped: 2049 stereo samples make 1024 frames.
    const size_t frames = samples.size() / channels;
    for (size_t start = 0; start < frames; start += 1024) {
        const size_t n = std::min<size_t>(1024, frames - start);
        float **buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(start + i) * channels + c];
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain();
    }
    // Zero frames mark the end of the input, so the drain after it yields the remaining blocks and
    // the last packet.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page)) writePage();

    ogg_stream_clear(&stream);
    // The block and the analysis state depend on info, so info is cleared last.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// A tone whose pitch rises, so that every stretch of it differs from the others.
inline std::vector<float> sweep(int channels, int rate, int frames) {
    std::vector<float> out(size_t(frames) * channels);
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double hz = 200.0 + 1800.0 * i / frames;
        // Runs from 200 Hz to just under 2000: with 4 frames, 200, 650, 1100, 1550. Summing the
        // phase keeps the wave continuous while the pitch changes.
        phase += 2 * M_PI * hz / rate;
        for (int c = 0; c < channels; ++c) out[size_t(i) * channels + c] = 0.5f * float(std::sin(phase));
    }
    return out;
}

}  // namespace soundtest
