#pragma once
// The shared state of the sound system, for the files of the sound module only.

#include "framework/sound/KSound.h"

#include <atomic>
#include <cstdint>
#include <memory>

class KThread;

// One of the two lists every sound is in (linked through the sounds themselves).
struct KSoundList {
    KSound *first = nullptr;
    KSound *last = nullptr;
    int count = 0;
};

// A device result as the log prints it (0x%X).
inline unsigned resultCode(dsound::Result result) { return static_cast<unsigned>(result); }

struct KSoundSystem {
    // Marks a voice that was not playing when paused, and a stream without a saved position.
    static constexpr uint32_t kNoPosition = 0xFFFFFFFFu;
    // The sample decoding buffer: 12 MB at first use, grown in 1 MB steps.
    static constexpr size_t kScratchInitialBytes = 0xC00000;
    static constexpr size_t kScratchStepBytes = 0x100000;
    static constexpr uint32_t kVoiceFlags = dsound::DSBCAPS_GETCURRENTPOSITION2 | dsound::DSBCAPS_GLOBALFOCUS |
                                            dsound::DSBCAPS_CTRLVOLUME | dsound::DSBCAPS_CTRLPAN |
                                            dsound::DSBCAPS_LOCSOFTWARE;

    using List = KSoundList;

    // Written by the main thread only.
    static inline bool initialised = false;
    static inline bool warningShown = false;
    static inline dsound::Device *device = nullptr;
    static inline dsound::Buffer *primary = nullptr;
    static inline KThread *thread = nullptr;
    static inline std::unique_ptr<uint8_t[]> scratch;
    static inline size_t scratchCapacity = 0;

    // Read by the refill thread too.
    static inline std::atomic<bool> allPaused{false};
    static inline std::atomic<bool> stopThread{false};

    // Under the sound lock.
    static inline List idle;
    static inline List playing;

    // Makes room for `bytes` in the scratch buffer, keeping its first `keep` bytes.
    static bool reserveScratch(size_t bytes, size_t keep);
};
