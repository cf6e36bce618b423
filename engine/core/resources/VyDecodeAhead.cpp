#include "engine/core/resources/VyDecodeAhead.h"

#include <algorithm>

#include "engine/core/resources/VyTexture.h"
#include "engine/core/resources/VyUploadBudget.h"
#include "engine/core/resources/VyUploadQueue.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KFrameTrace.h"
#include "framework/system/KSystem.h"

VyDecodeAhead::VyDecodeAhead() = default;

VyDecodeAhead::~VyDecodeAhead() { stopWorker(); }

std::vector<VyDecodeAhead::Entry> VyDecodeAhead::entriesOf(const std::vector<VyTexture *> &textures) {
    std::vector<Entry> entries;
    entries.reserve(textures.size());
    for (VyTexture *texture : textures) {
        if (!texture || !texture->path()) continue;
        if (std::any_of(entries.begin(), entries.end(), [&](const Entry &e) { return e.texture == texture; })) continue;
        char resolved[KSystem::kPathSize];
        KSystem::makeDataFilePath(texture->path(), resolved);
        Entry &entry = entries.emplace_back();
        entry.texture = texture;
        entry.path = resolved;
    }
    return entries;
}

std::unique_ptr<KGraphic> VyDecodeAhead::decodeFile(const std::string &path) {
    std::unique_ptr<KGraphic> picture(KGraphic::create());
    if (picture && !picture->loadPicture(path.c_str(), 0)) picture.reset();
    return picture;
}

std::vector<VyDecodeAhead::Decoded> VyDecodeAhead::decodeNow(const std::vector<VyTexture *> &textures) {
    std::vector<Decoded> decoded;
    for (const Entry &entry : entriesOf(textures)) decoded.push_back({entry.texture, decodeFile(entry.path)});
    return decoded;
}

void VyDecodeAhead::adopt(std::vector<Decoded> pictures) {
    stopWorker();
    std::vector<Entry> entries(pictures.size());
    for (size_t i = 0; i < pictures.size(); i++) {
        entries[i].texture = pictures[i].texture;
        entries[i].picture = std::move(pictures[i].picture);
        entries[i].state = State::kDecoded;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries = std::move(entries);
    m_stop = false;
}

void VyDecodeAhead::start(const std::vector<VyTexture *> &textures) {
    stopWorker();
    std::vector<Entry> entries = entriesOf(textures);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries = std::move(entries);
        m_stop = false;
        m_running = !m_entries.empty();
    }
    if (m_entries.empty()) return;
    auto thread = std::make_unique<KThread>();
    if (thread->start(&VyDecodeAhead::workerMain, this)) {
        m_worker.reset(thread.release());
        return;
    }
    // Without a worker every texture loads the usual way.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_running = false;
}

void VyDecodeAhead::workerMain(void *user, void *) {
    // The frames of the fade it decodes during come first, but it must be done by the fade's end,
    // as a content built during a fade must: on one core shared with other programs, the share of
    // a thread far behind the others left the last pictures to the main thread in the frame
    // before the switch. A picture still decoding when it is needed is waited for.
    KThread::runBehindOtherThreads();
    static_cast<VyDecodeAhead *>(user)->run();
}

void VyDecodeAhead::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    std::vector<size_t> copies;
    size_t copyBytes = 0;
    for (Entry &entry : m_entries) {
        if (m_stop) break;
        if (entry.state != State::kQueued) continue;
        entry.state = State::kDecoding;
        const std::string path = entry.path;
        lock.unlock();
        std::unique_ptr<KGraphic> picture = decodeFile(path);
        if (picture && copyBytes < kFaultInLimit) {
            copies.push_back(VyUploadQueue::copyBytes(*picture));
            copyBytes += copies.back();
        }
        lock.lock();
        // A finish while it was decoding wants nothing more of it: the picture goes with the lock
        // given up, as the main thread's deletes do.
        if (m_stop) {
            entry.state = State::kTaken;
            lock.unlock();
            picture.reset();
            lock.lock();
        } else {
            entry.picture = std::move(picture);
            entry.state = State::kDecoded;
        }
        m_changed.notify_all();
    }
    // The device's copies of the pictures are carved from the heap when they are sent; faulting
    // their room in here keeps the fresh pages off the frames that send them. Blocks of their own
    // sizes find the places they will take, in room the heap holds already (nothing to fault in)
    // or at its top, so no more is faulted in than they take.
    if (!m_stop && !copies.empty()) {
        lock.unlock();
        KSystem::faultInBlocks(copies);
        lock.lock();
    }
    m_running = false;
    m_changed.notify_all();
}

bool VyDecodeAhead::take(const VyTexture *texture, std::unique_ptr<KGraphic> &picture) {
    picture.reset();
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.texture == texture; });
    if (it == m_entries.end()) return false;
    Entry &entry = *it;
    m_changed.wait(lock, [&] { return entry.state != State::kDecoding; });
    const bool decoded = entry.state == State::kDecoded;
    entry.state = State::kTaken;
    picture = std::move(entry.picture);
    return decoded;
}

int VyDecodeAhead::uploadSome(int64_t pixels, double milliseconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running) return 0;  // the heap's room for them is not faulted in yet
    VyUploadBudget budget(pixels, milliseconds);
    for (Entry &entry : m_entries) {
        if (budget.spent()) break;
        if (entry.state != State::kDecoded || !entry.picture || !entry.picture->isUploadPending()) continue;
        KFrameTrace::Span span("upload");
        entry.picture->preload();
        budget.add(static_cast<int64_t>(entry.picture->getWidth()), static_cast<int64_t>(entry.picture->getHeight()));
    }
    return budget.sent();
}

void VyDecodeAhead::wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_running; });
}

void VyDecodeAhead::finish() {
    std::vector<std::unique_ptr<KGraphic>> untaken;
    bool inHand = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        for (Entry &entry : m_entries) {
            if (entry.state == State::kDecoding) {
                inHand = true;  // the worker drops it
                continue;
            }
            if (entry.picture) untaken.push_back(std::move(entry.picture));
            entry.state = State::kTaken;
        }
    }
    // With no picture in hand the worker starts none and ends at once: it is waited for here.
    // One that is decoding is waited for by the next start or the destructor.
    if (!inHand) m_worker.reset();
}

void VyDecodeAhead::stopWorker() {
    finish();
    m_worker.reset();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}
