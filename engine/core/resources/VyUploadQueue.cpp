/*
 * Spreads the sending of loaded pictures over several frames. Textures wait in a list that
 * uploadSome works off from the front within a budget, while faultInRoom measures the same list to
 * prepare memory. Each texture's uploads pointer tells whether it is listed, so add and forget
 * need no search to decide; the mutex guards the list.
 */
#include "engine/core/resources/VyUploadQueue.h"

#include <algorithm>

#include "engine/core/base/VyResource.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/core/resources/VyUploadBudget.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KFrameTrace.h"
#include "framework/system/KSystem.h"

VyUploadQueue::~VyUploadQueue() {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Textures may outlive the queue; a pointer left set would make their next unload call a queue
    // that is gone.
    for (VyTexture *texture : m_textures) texture->uploads.store(nullptr);
}

void VyUploadQueue::add(VyTexture *texture) {
    if (!texture) return;
    std::lock_guard<std::mutex> guard(m_mutex);
    // A texture already listed keeps its place.
    if (texture->uploads.load() == this) return;
    texture->uploads.store(this);
    m_textures.push_back(texture);
}

void VyUploadQueue::forget(VyTexture *texture) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (texture->uploads.load() != this) return;
    texture->uploads.store(nullptr);
    m_textures.erase(std::remove(m_textures.begin(), m_textures.end(), texture), m_textures.end());
}

int VyUploadQueue::uploadSome(int64_t pixels, double milliseconds) {
    // A load on the loader thread holds the reload lock while it makes a picture: its textures
    // are left for a later frame rather than waited for.
    std::unique_lock<std::recursive_mutex> reload(VyResource::reloadLock(), std::try_to_lock);
    if (!reload.owns_lock()) return 0;
    std::lock_guard<std::mutex> guard(m_mutex);
    VyUploadBudget budget(pixels, milliseconds);
    size_t done = 0;
    // The budget is asked before each picture. With 2000000 pixels and pictures of 1024 x 1024,
    // two go (2097152 pixels) and the third waits, if time has not run out sooner.
    for (; done < m_textures.size() && !budget.spent(); done++) {
        VyTexture *texture = m_textures[done];
        texture->uploads.store(nullptr);
        KGraphic *picture = texture->graphic;
        // Skipped textures use no budget but still count in done, so they are unlisted too.
        if (!picture || !picture->isUploadPending()) continue;
        KFrameTrace::Span span("upload");
        picture->preload();
        budget.add(static_cast<int64_t>(picture->getWidth()), static_cast<int64_t>(picture->getHeight()));
    }
    m_textures.erase(m_textures.begin(), m_textures.begin() + static_cast<std::ptrdiff_t>(done));
    return budget.sent();
}

size_t VyUploadQueue::size() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_textures.size();
}

void VyUploadQueue::faultInRoom() {
    std::vector<size_t> copies;
    size_t bytes = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // The picture that crosses the limit is still included: one of 2048 x 2048 counts 16793600
        // bytes, so a second is taken and a third is not.
        for (size_t i = 0; i < m_textures.size() && bytes < kFaultInLimit; i++) {
            KGraphic *picture = m_textures[i]->graphic;
            if (!picture || !picture->isUploadPending()) continue;
            copies.push_back(copyBytes(*picture));
            bytes += copies.back();
        }
    }
    // Blocks of the copies' own sizes: the heap holds room of many sizes, and the copies go where
    // blocks of theirs do.
    if (!copies.empty()) KSystem::faultInBlocks(copies);
}

size_t VyUploadQueue::copyBytes(KGraphic &picture) {
    return size_t(picture.getWidth()) * size_t(picture.getHeight()) * 4 + kCopySlack;
}
