/*
 * Turns picture files and atlas sprites into drawable textures and hands their quads to the engine
 * batch or to the picture's own blit. A plain texture owns its picture, lists it for upload once
 * loaded, and unlists it before deleting it. A sprite borrows the picture of an atlas page, which
 * it acquires in load and releases in unload or the next load. Callers give sprite coordinates as
 * if nothing had been trimmed; the sprite cuts them to its stored part, then shifts them to its
 * place in the page.
 */
#include "engine/core/resources/VyTexture.h"

#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyAtlas.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/resources/VyUploadQueue.h"
#include "engine/core/engine/VyResourceManager.h"
#include "framework/graphics/KBatch.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KFrameTrace.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

#include <memory>

namespace {

// Corner indexes into 8-float quads: top-left, top-right, bottom-right, bottom-left.
constexpr int kTL = 0, kTR = 2, kBR = 4, kBL = 6;

// Moves the edges of a quad drawn for the whole untrimmed sprite in by the trimmed margins (the
// atlas scale turns them into drawing units).
void insetByMargins(float quad[8], const VyAtlasTextureInfo &info) {
    // Margins are counted in atlas pixels, so they are divided by the atlas scale: a left margin
    // of 6 at scale 2 moves the left edge in by 3. A record without an atlas counts as scale 1.
    const float scale = info.atlas ? info.atlas->scale : 1.0f;
    const float left = static_cast<float>(info.left) / scale, top = static_cast<float>(info.top) / scale;
    const float right = static_cast<float>(info.right) / scale, bottom = static_cast<float>(info.bottom) / scale;
    quad[kTL] += left;
    quad[kBL] += left;
    quad[kTR] -= right;
    quad[kBR] -= right;
    quad[kTL + 1] += top;
    quad[kTR + 1] += top;
    quad[kBR + 1] -= bottom;
    quad[kBL + 1] -= bottom;
}

void addToEngineBatch(VyEngine *engine, const float s[8], const float d[8]) {
    KBatch *batch = engine ? engine->batch() : nullptr;
    if (!batch) return;
    batch->addBlitToQuad(s, d);
}

// Set up for both kinds when they are registered. The path stored here is the one VyTexture::load
// resolves to a data file; a sprite is looked up by its name instead.
void setUpPicture(VyResource *resource, VyResourceManager &manager) {
    resource->setPath(manager.copyPath(resource->name()));
}

}  // namespace

// ---- VyTexture ------------------------------------------------------------------------------

VyTexture *VyTexture::get(VyResourceManager &manager, const char *name, bool exclusive) {
    // Either kind may come back when exclusive is off. The cast holds for both, as the pools set
    // up in registerKinds make a VyTexture or its subclass.
    return static_cast<VyTexture *>(
        manager.getResource(name, kVyResourceTexture, false, exclusive ? kVyResourceNone : kVyResourceAtlasTexture));
}

bool VyTexture::registerKinds(VyResourceManager &manager) {
    // Both results are taken before they are combined, so a failure for the first kind does not
    // skip registering the second.
    const bool textures = manager.registerKind(kVyResourceTexture, {VyResourcePoolOf<VyTexture>::create, setUpPicture});
    const bool sprites =
        manager.registerKind(kVyResourceAtlasTexture, {VyResourcePoolOf<VyAtlasTexture>::create, setUpPicture});
    return textures && sprites;
}

VyAtlasTexture *VyAtlasTexture::get(VyResourceManager &manager, const char *name) {
    return static_cast<VyAtlasTexture *>(manager.getResource(name, kVyResourceAtlasTexture, false));
}

// Takes ownership of the picture. Null is accepted and leaves the size at 0. The picture is not
// put in an upload queue here.
VyTexture::VyTexture(KGraphic *ownPicture) : graphic(ownPicture) {
    setKind(kVyResourceTexture);
    if (graphic) {
        width = graphic->getWidth();
        height = graphic->getHeight();
    }
}

VyTexture::~VyTexture() {
    // Unlisted before the delete, because the queue reads graphic from the textures it lists.
    leaveUploadQueue();
    delete graphic;
}

void VyTexture::leaveUploadQueue() {
    // The pointer is null for a texture that was never listed or whose turn has come, so load,
    // unload, freeData and the destructor can all call this without checking first.
    if (VyUploadQueue *queue = uploads.load()) queue->forget(this);
}

// Unlike unload, this keeps width and height. With graphic null, later blits and binds do nothing,
// and the destructor has nothing left to delete.
void VyTexture::freeData() {
    leaveUploadQueue();
    delete graphic;
    graphic = nullptr;
}

void VyTexture::load(VyResourceManager *manager) {
    KFrameTrace::Span span("picture");
    leaveUploadQueue();
    delete graphic;
    graphic = nullptr;
    char resolved[KSystem::kPathSize];
    KSystem::makeDataFilePath(path() ? path() : "", resolved);
    // A picture decoded ahead (while the scene before faded out) is ready here: decoded, its
    // device texture made and filled, often already on the device.
    VyResources *resources = manager && manager->engine() ? manager->engine()->module<VyResources>() : nullptr;
    std::unique_ptr<KGraphic> picture;
    bool loaded;
    if (resources && resources->decodeAhead().take(this, picture)) {
        // A true answer from take settles the load: a null picture then counts as a failure, and
        // the file is not tried again here.
        loaded = picture != nullptr;
    } else {
        // Nothing was decoded ahead, so the file is read and decoded now, on the calling thread.
        picture.reset(KGraphic::create());
        loaded = picture && picture->loadPicture(resolved, 0);
    }
    if (loaded) {
        // Ownership passes from the unique_ptr to the texture only on success; after a failed load
        // the unique_ptr deletes the picture on return.
        graphic = picture.release();
        graphic->setTextureQuality(true);
        graphic->setTextureWrap(0);
        width = graphic->getWidth();
        height = graphic->getHeight();
        // Its pixels reach the device a few pictures a frame, or at its first draw if sooner.
        if (resources) resources->uploads().add(this);
        return;
    }
    clearStoredTime();
}

void VyTexture::unload(VyResourceManager *) {
    leaveUploadQueue();
    delete graphic;
    graphic = nullptr;
    width = 0.0f;
    height = 0.0f;
}

// A plain texture stores the whole picture, so both the rectangle and the quad already fit.
bool VyTexture::adjustRects(float *, float *) { return true; }

void VyTexture::drawQuad(VyEngine *engine, const float source[8], const float destination[8]) {
    addToEngineBatch(engine, source, destination);
}

void VyTexture::blit(float x1, float y1, float x2, float y2, float dx1, float dy1, float dx2, float dy2, float alpha,
                     float angle, bool flipX, bool flipY, float pivotX, float pivotY) {
    if (graphic)
        graphic->blitStretchedRect(x1, y1, x2, y2, dx1, dy1, dx2, dy2, alpha, angle, flipX, flipY, pivotX, pivotY);
}

void VyTexture::applyBlendMode(int mode) { applyEngineBlendMode(graphic, mode); }

void VyTexture::bindTexture(VyEngine *engine, VyTexture *texture, int blendMode) {
    // For a sprite, graphic is the page's picture, so sprites of one page bind the same picture.
    if (!engine || !texture || !texture->graphic) return;
    engine->bindPicture(texture->graphic, blendMode);
}

// ---- VyAtlasTexture -------------------------------------------------------------------------

// The page picture is shared: it must not be deleted with the sprite.
VyAtlasTexture::~VyAtlasTexture() { graphic = nullptr; }

void VyAtlasTexture::load(VyResourceManager *manager) {
    // Loading again (policy 2) first gives back the page this sprite holds.
    if (page && manager) manager->release(page);
    // Cleared before the lookup, so a sprite that is not found ends with no record, page or
    // picture, and drawing it does nothing.
    page = nullptr;
    graphic = nullptr;
    info = nullptr;

    const ZArray<VyAtlas *, 0> *atlases = manager ? manager->atlases() : nullptr;
    info = atlases ? VyAtlas::findTextureInfo(*atlases, name()) : nullptr;
    if (!info) return;

    // A page number outside the atlas's pages has no picture behind it.
    page = info->atlas ? info->atlas->pageTexture(info->page) : nullptr;
    if (page) {
        // Paired with the release in unload or at the start of the next load. graphic only copies
        // the page's pointer; the page keeps ownership.
        manager->acquire(page);
        graphic = page->graphic;
    }
    pageX = static_cast<float>(info->x);
    pageY = static_cast<float>(info->y);
    // The size reported is the untrimmed one. A sprite 100 wide with margins of 10 and 20 stores
    // 70 columns in the page but still has a width of 100.
    width = static_cast<float>(info->fullWidth);
    height = static_cast<float>(info->fullHeight);
}

void VyAtlasTexture::unload(VyResourceManager *manager) {
    if (info) {
        if (info->page < 1) KLog::info("Resource", "No AtlasInfo for texture: %s", name());
        // Cleared in every case: the record goes with its atlas when the atlases are rebuilt.
        info = nullptr;
    }
    // Released through the held pointer, since info is already null at this point.
    if (page && manager) manager->release(page);
    page = nullptr;
    graphic = nullptr;
    pageX = pageY = 0.0f;
    width = height = 0.0f;
}

// Takes a rectangle in untrimmed sprite coordinates and leaves it in page pixels. Example: full
// width 100, margins 10 and 20, stored at x 300, source x 0 to 50, quad x 0 to 100. The left edge
// moves by 10 / 50 * 100 = 20, so the quad runs from 20 to 100 and the source from 10 to 50, then
// 0 to 40, then 300 to 340.
bool VyAtlasTexture::adjustRects(float source[4], float quad[8]) {
    if (!info) return false;
    const float left = static_cast<float>(info->left), top = static_cast<float>(info->top);
    const float right = static_cast<float>(info->right), bottom = static_cast<float>(info->bottom);
    const float fullWidth = static_cast<float>(info->fullWidth), fullHeight = static_cast<float>(info->fullHeight);
    float &x1 = source[0], &y1 = source[1], &x2 = source[2], &y2 = source[3];

    // This also protects the divisions below: past it, a rectangle that starts before a margin's
    // inner edge reaches at least to that edge, so the span divided by is above zero. One that
    // only touches the edge goes on and comes out with no width or height.
    if (x2 < left || y2 < top || x1 > fullWidth - right || y1 > fullHeight - bottom) return false;

    // The whole sprite is asked for, so the margins come off by the atlas scale instead of by
    // shares. The start stays where it is and the end loses both margins: with margins 10 and 20,
    // 0 to 100 becomes 0 to 70.
    if (x1 <= 0 && y1 <= 0 && x2 >= fullWidth && y2 >= fullHeight) {
        insetByMargins(quad, *info);
        x2 -= left + right;
        y2 -= top + bottom;
    } else {
        const float quadWidth = quad[kTR] - quad[kTL];           // top edge
        const float quadHeight = quad[kBL + 1] - quad[kTL + 1];  // left edge
        // Spans and quad sizes are taken before anything moves, so the cut on one side does not
        // change the share used for the other.
        const float spanX = x2 - x1, spanY = y2 - y1;
        if (x1 < left) {
            const float move = (left - x1) / spanX * quadWidth;
            quad[kTL] += move;
            quad[kBL] += move;
            x1 = left;
        }
        if (x2 > fullWidth - right) {
            const float move = (x2 - (fullWidth - right)) / spanX * quadWidth;
            quad[kTR] -= move;
            quad[kBR] -= move;
            x2 = fullWidth - right;
        }
        if (y1 < top) {
            const float move = (top - y1) / spanY * quadHeight;
            quad[kTL + 1] += move;
            quad[kTR + 1] += move;
            y1 = top;
        }
        if (y2 > fullHeight - bottom) {
            const float move = (y2 - (fullHeight - bottom)) / spanY * quadHeight;
            quad[kBR + 1] -= move;
            quad[kBL + 1] -= move;
            y2 = fullHeight - bottom;
        }
        // From sprite coordinates to those of the stored part, whose first column lies at the left
        // margin.
        x1 -= left;
        x2 -= left;
        y1 -= top;
        y2 -= top;
    }
    x1 += static_cast<float>(info->x);
    x2 += static_cast<float>(info->x);
    y1 += static_cast<float>(info->y);
    y2 += static_cast<float>(info->y);
    return true;
}

// Does the work of adjustRects for quads whose corners may each have their own coordinates. The
// result is relative to the stored part; drawQuad adds the page position.
bool VyAtlasTexture::trimQuad(float s[8], float d[8]) const {
    if (!info) return false;
    const float left = static_cast<float>(info->left), top = static_cast<float>(info->top);
    const float right = static_cast<float>(info->right), bottom = static_cast<float>(info->bottom);
    const float fullWidth = static_cast<float>(info->fullWidth), fullHeight = static_cast<float>(info->fullHeight);
    const float maxX = fullWidth - right, maxY = fullHeight - bottom;

    // Wholly inside one margin.
    if ((s[kTR] < left && s[kBR] < left) || (s[kTL] > maxX && s[kBL] > maxX) ||
        (s[kBR + 1] < top && s[kBL + 1] < top) || (s[kTL + 1] > maxY && s[kTR + 1] > maxY))
        return false;

    if (s[kTL] <= 0 && s[kTL + 1] <= 0 && s[kBR] >= fullWidth && s[kBR + 1] >= fullHeight) {
        insetByMargins(d, *info);
        // The source starts at 0, which already is the stored part's first pixel, so only the far
        // edges shrink and the shift at the end is skipped.
        s[kTR] -= left + right;
        s[kBR] -= left + right;
        s[kBR + 1] -= top + bottom;
        s[kBL + 1] -= top + bottom;
        return true;
    }

    // Corner by corner: a coordinate inside a margin is clipped to the stored part, and its
    // destination coordinate slides along the quad's edge by the same share. x runs along the
    // horizontal edges (top: TL-TR, bottom: BL-BR), y along the vertical ones (left: TL-BL,
    // right: TR-BR). Shares are taken from the quad as given.
    const float s0[8] = {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]};
    const float d0[8] = {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]};
    auto clip = [&](int corner, int partner, int axis, float low, float high) {
        const int c = corner + axis, p = partner + axis;
        const float value = s0[c];
        const float target = value < low ? low : (value > high ? high : value);
        if (target == value) return;
        const float span = s0[p] - value;
        // With low 10, a corner at 0 whose partner is at 50 and destinations 0 and 100 lands at 0
        // + 10 / 50 * 100 = 20. When both corners share one source coordinate there is no edge to
        // slide along: the source is clipped and the destination stays.
        if (span != 0.0f) d[c] = d0[c] + (target - value) / span * (d0[p] - d0[c]);
        s[c] = target;
    };
    clip(kTL, kTR, 0, left, maxX);
    clip(kTR, kTL, 0, left, maxX);
    clip(kBR, kBL, 0, left, maxX);
    clip(kBL, kBR, 0, left, maxX);
    clip(kTL, kBL, 1, top, maxY);
    clip(kBL, kTL, 1, top, maxY);
    clip(kTR, kBR, 1, top, maxY);
    clip(kBR, kTR, 1, top, maxY);
    for (int i = 0; i < 8; i += 2) {
        // Shifts to the stored part's own coordinates: with a left margin of 10, 10 to 50 becomes
        // 0 to 40.
        s[i] = s[i] - left > 0 ? s[i] - left : 0;
        s[i + 1] = s[i + 1] - top > 0 ? s[i + 1] - top : 0;
    }
    return true;
}

void VyAtlasTexture::drawQuad(VyEngine *engine, const float source[8], const float destination[8]) {
    if (!info || !info->atlas || !graphic) return;
    // Works on copies, because trimQuad changes both quads in place and the caller's are const.
    float s[8], d[8];
    for (int i = 0; i < 8; i++) {
        s[i] = source[i];
        d[i] = destination[i];
    }
    if ((info->left > 0 || info->top > 0 || info->right > 0 || info->bottom > 0) && !trimQuad(s, d)) return;
    for (int i = 0; i < 8; i += 2) {
        s[i] += pageX;
        s[i + 1] += pageY;
    }
    addToEngineBatch(engine, s, d);
}

void VyAtlasTexture::blit(float x1, float y1, float x2, float y2, float dx1, float dy1, float dx2, float dy2,
                          float alpha, float angle, bool flipX, bool flipY, float pivotX, float pivotY) {
    if (!graphic) return;
    // Only the page position is added, so source 0, 0 means the first stored pixel, not the corner
    // of the untrimmed sprite.
    graphic->blitStretchedRect(x1 + pageX, y1 + pageY, x2 + pageX, y2 + pageY, dx1, dy1, dx2, dy2, alpha, angle, flipX,
                               flipY, pivotX, pivotY);
}
