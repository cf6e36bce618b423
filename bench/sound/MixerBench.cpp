// The mixer as the audio thread runs it: a number of looping buffers of the formats games ship
// (44100 Hz and 22050 Hz, 16-bit stereo and mono, one 8-bit mono) with their own volume and pan,
// mixed into 1024 frames of 44100 Hz stereo output. The device has no audio output; the
// benchmark drives the mixer itself.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/dsound/DSound.h"

using namespace dsound;

namespace {

constexpr int kFramesPerCall = 1024;

WaveFormat pcm(uint32_t rate, uint16_t channels, uint16_t bits) {
    WaveFormat format;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.bitsPerSample = bits;
    format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    format.avgBytesPerSec = rate * format.blockAlign;
    return format;
}

// One second of a tone in the given format.
std::vector<uint8_t> tone(const WaveFormat &format, double frequency) {
    const uint32_t frames = format.samplesPerSec;
    std::vector<uint8_t> bytes(size_t(frames) * format.blockAlign);
    for (uint32_t frame = 0; frame < frames; ++frame) {
        const double value = std::sin(2.0 * 3.14159265358979 * frequency * frame / format.samplesPerSec);
        for (int channel = 0; channel < format.channels; ++channel) {
            uint8_t *at = bytes.data() + size_t(frame) * format.blockAlign + size_t(channel) * format.bitsPerSample / 8;
            if (format.bitsPerSample == 8) {
                *at = static_cast<uint8_t>(128 + int(value * 100));
            } else {
                const int16_t sample = static_cast<int16_t>(value * 12000);
                std::memcpy(at, &sample, sizeof sample);
            }
        }
    }
    return bytes;
}

class Mixer {
public:
    Mixer() {
        setOutput(Output::Manual);
        if (create(&m_device) != DS_OK) m_device = nullptr;
        setOutput(Output::Audio);
    }
    ~Mixer() {
        for (Buffer *buffer : m_buffers) buffer->release();
        if (m_device) m_device->release();
    }
    Mixer(const Mixer &) = delete;
    Mixer &operator=(const Mixer &) = delete;

    Device *device() const { return m_device; }

    // A looping buffer playing one second of a tone; false when any call fails.
    bool addPlaying(const WaveFormat &format, double frequency, int32_t volume, int32_t pan) {
        const std::vector<uint8_t> samples = tone(format, frequency);
        BufferDesc desc;
        desc.flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_GETCURRENTPOSITION2;
        desc.bufferBytes = uint32_t(samples.size());
        desc.format = &format;
        Buffer *buffer = nullptr;
        if (!m_device || m_device->createSoundBuffer(desc, &buffer) != DS_OK) return false;
        m_buffers.push_back(buffer);
        void *part1 = nullptr, *part2 = nullptr;
        uint32_t bytes1 = 0, bytes2 = 0;
        if (buffer->lock(0, 0, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER) != DS_OK) return false;
        std::memcpy(part1, samples.data(), bytes1);
        return buffer->unlock(part1, bytes1, part2, bytes2) == DS_OK && buffer->setVolume(volume) == DS_OK &&
               buffer->setPan(pan) == DS_OK && buffer->play(DSBPLAY_LOOPING) == DS_OK;
    }

private:
    Device *m_device = nullptr;
    std::vector<Buffer *> m_buffers;
};

void BM_MixPlayingBuffers(benchmark::State &state) {
    const int count = int(state.range(0));
    const WaveFormat formats[] = {pcm(44100, 2, 16), pcm(22050, 1, 16), pcm(44100, 1, 16), pcm(22050, 2, 16),
                                  pcm(11025, 1, 8)};
    Mixer mixer;
    for (int i = 0; i < count; ++i) {
        if (!mixer.addPlaying(formats[i % 5], 220.0 + 55.0 * i, -300 * (i % 4), (i % 3 - 1) * 2000)) {
            state.SkipWithError("the buffers could not be set up");
            return;
        }
    }
    std::vector<int16_t> out(size_t(kFramesPerCall) * kOutputChannels);
    for (auto _ : state) {
        mixer.device()->mix(out.data(), kFramesPerCall);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerCall);
    state.counters["buffer_frames_per_second"] =
        benchmark::Counter(double(state.iterations()) * kFramesPerCall * count, benchmark::Counter::kIsRate);
    // How much of the audio thread's time the mix takes: output seconds per second of work.
    state.counters["realtime_factor"] =
        benchmark::Counter(double(state.iterations()) * kFramesPerCall / kOutputRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixPlayingBuffers)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
