// Sound files: the input as a .wav or (when it starts as an Ogg page) an .ogg sample decoded whole,
// and an Ogg file also as a stream that plays for a moment on a mixer the target drives.
#include "framework/sound/KSound.h"
#include "fuzz/FuzzSupport.h"
#include "platform/dsound/DSound.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool manual = [] {
        fuzzing::start();
        dsound::setOutput(dsound::Output::Manual);
        return true;
    }();
    (void)manual;
    const bool ogg = size >= 4 && memcmp(data, "OggS", 4) == 0;
    {
        KSound sample;
        char *copy = new char[size ? size : 1];
        if (size) memcpy(copy, data, size);
        sample.createSample(copy, int(size), ogg ? KSound::kTypeOgg : KSound::kTypeWav, 100, false, 2);
        sample.playSample();
    }
    if (ogg) {
        // A stream opens its file by the name it is given: the full path, as the process does not
        // run in the game folder.
        const std::string path = fuzzing::writeInput(data, size, "fuzz/input.ogg");
        KSound stream;
        if (stream.loadStream(path.c_str())) {
            stream.playStream(false, false);
            std::vector<int16_t> out(4096 * 2);
            if (dsound::Device *device = dsound::Device::current()) device->mix(out.data(), 4096);
            KSound::serviceStreams();
        }
    }
    return 0;
}
