// The save archive reader: header, then a sweep of every value kind the base layer reads
// (numbers, texts, 64-bit integers, values by type code) until the input runs out or fails.
#include "engine/core/save/VySaveArchive.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VySaveArchive archive;
    if (!archive.openFromBytes(data, size)) return 0;
    for (int step = 0; !archive.atEnd() && step < 4096; ++step) {
        bool ok = true;
        switch (step % 4) {
            case 0: {
                ZValue value;
                ok = archive.serializeValue(value);
                break;
            }
            case 1: {
                const char *text = nullptr;
                ok = archive.serializeString(text);
                break;
            }
            case 2: {
                uint64_t wide = 0;
                ok = archive.serializeUInt64(wide);
                break;
            }
            default: {
                int32_t number = 0;
                ok = archive.serializeInt(number);
                break;
            }
        }
        if (!ok) break;
    }
    archive.close();
    return 0;
}
