/*
 * Loads a skeletal animation from an atlas file and a JSON file sharing one base path, and keeps
 * both as one engine resource. load sets the manager on the hooks first, because building the
 * atlas calls them back for files and page textures. The atlas must then exist before the JSON is
 * read, since the skeleton reader is constructed on it. A failed load leaves neither part behind,
 * so skeletonData() being null also means there is no atlas.
 */
#include "engine/objects/VySpineAtlasResource.h"

#include <cstdio>

#include "engine/core/base/VyResourceFile.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/resources/VyTexture.h"
#include "framework/system/KLog.h"
#include "platform/spine/SpSkeletonJson.h"

namespace {

// Error texts of the kit are cut here, so that a damaged file cannot flood the log.
constexpr size_t kMaxErrorText = 499;

// The engine's error report when it has a receiver, else the log.
void reportError(VyResourceManager *manager, const char *text) {
    VyEngine *engine = manager ? manager->engine() : nullptr;
    if (engine && engine->hooks().errorCallback) engine->reportError(text);
    else KLog::error("Spine", "%s", text);
}

}  // namespace

bool VySpineHooks::readFile(const std::string &path, std::string &data) {
    VyResourceFile file;
    if (!file.readFile(path.c_str())) return spReadLocalFile(path, data);
    // Copied by length, so zero bytes inside the file survive, and the text no longer depends on
    // the local file object.
    data.assign(file.data, size_t(file.size));
    return true;
}

void VySpineHooks::createTexture(SpAtlasPage &page, const std::string &path) {
    VyTexture *texture = m_manager ? VyTexture::get(*m_manager, path.c_str()) : nullptr;
    page.rendererObject = texture;
    // Cleared before the early return, so a page without a texture or picture ends at 0 x 0 and
    // keeps no earlier size.
    page.width = page.height = 0;
    if (!texture) return;
    m_manager->acquire(texture);
    if (texture->graphic) {
        page.width = int(texture->width);
        page.height = int(texture->height);
    }
    m_manager->release(texture);
}

VySpineAtlasResource::VySpineAtlasResource() { setKind(kVyResourceSpineAtlas); }

VySpineAtlasResource::~VySpineAtlasResource() { freeData(); }

VySpineAtlasResource *VySpineAtlasResource::get(VyResourceManager &manager, const char *name) {
    if (!manager.isKindRegistered(kVyResourceSpineAtlas)) return nullptr;
    // The cast relies on registerKind, whose pool for this kind creates VySpineAtlasResource
    // objects.
    return static_cast<VySpineAtlasResource *>(manager.getResource(name, kVyResourceSpineAtlas, false));
}

bool VySpineAtlasResource::registerKind(VyResourceManager &manager) {
    VyResourceKindSetUp setUp;
    setUp.createPool = &VyResourcePoolOf<VySpineAtlasResource>::create;
    return manager.registerKind(kVyResourceSpineAtlas, setUp);
}

void VySpineAtlasResource::freeData() {
    m_skeletonData.reset();
    m_atlas.reset();
}

void VySpineAtlasResource::load(VyResourceManager *manager) {
    freeData();
    m_hooks.setManager(manager);
    const std::string base = path() ? path() : "";
    const std::string atlasFile = base + ".atlas", jsonFile = base + ".json";

    std::string error;
    m_atlas = SpAtlas::createFromFile(atlasFile, m_hooks, error);
    if (!m_atlas) {
        // An animation may come only at half resolution.
        const std::string halfFile = base + "0.5.atlas";
        // Kept apart from error, so that when both attempts fail the log gives the reason for the
        // full-resolution file.
        std::string halfError;
        m_atlas = SpAtlas::createFromFile(halfFile, m_hooks, halfError);
        if (!m_atlas) {
            KLog::error("Spine", "cannot read the atlas %s: %s", atlasFile.c_str(),
                        error.substr(0, kMaxErrorText).c_str());
            return;
        }
    }

    SpSkeletonJson reader(*m_atlas);
    std::string text;
    if (!m_hooks.readFile(jsonFile, text)) reader.error = "Unable to read skeleton file: " + jsonFile;
    else m_skeletonData = reader.readSkeletonData(text);
    if (m_skeletonData) return;

    if (!reader.error.empty()) {
        char message[1024];
        std::snprintf(message, sizeof message, "Error parsing animation: %s (%s)", atlasFile.c_str(),
                      reader.error.substr(0, kMaxErrorText).c_str());
        // The snprintf above stops at 1023 characters plus the terminator, so a very long path
        // shortens the message and cannot overrun the buffer.
        reportError(manager, message);
    }
    freeData();
}
