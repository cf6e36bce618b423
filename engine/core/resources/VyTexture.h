#pragma once
// Picture resources. A VyTexture (kind 1) is one picture file in a framework picture; a
// VyAtlasTexture (kind 6) is one sprite of a texture atlas: a rectangle of a shared page picture
// whose transparent margins were cut away when the atlas was built, drawn as if they were still
// there. Users draw both through the same three operations (adjustRects, drawQuad, blit).
//
// Source coordinates are picture pixels; destination quads are four corners, x and y each, in
// the order top-left, top-right, bottom-right, bottom-left.

#include <atomic>

#include "engine/core/base/VyResource.h"

class KGraphic;
class VyUploadQueue;
class VyEngine;
class VyResourceManager;
struct VyAtlasTextureInfo;

class VyTexture : public VyResource {
public:
    VyTexture() = default;
    // A texture of a manager by name (get-or-create, not acquired), or an atlas texture of that
    // name when one is registered; with exclusive set only a plain texture.
    static VyTexture *get(VyResourceManager &manager, const char *name, bool exclusive = false);
    // Registers kinds 1 and 6 with a manager (the resources module does it for the engine's).
    static bool registerKinds(VyResourceManager &manager);

    // A bare texture that holds a picture of its own (kind 1, never registered with a manager);
    // it deletes the picture with freeData or its destruction.
    explicit VyTexture(KGraphic *ownPicture);
    ~VyTexture() override;

    void freeData() override;
    int loadPolicy() const override { return kLoadWhenChanged; }
    // Loads the picture at path(): linear filtering, clamped; width and height from the picture.
    // A failure leaves no picture and clears the stored time.
    void load(VyResourceManager *manager) override;
    // Deletes the picture; width and height 0.
    void unload(VyResourceManager *manager) override;

    // Fits a source rectangle (x1, y1, x2, y2) and a destination quad to what the texture really
    // stores, in place. False when nothing of the rectangle is visible. A plain texture changes
    // nothing.
    virtual bool adjustRects(float source[4], float quad[8]);
    // Adds one textured quad to the engine's batch; the caller bound the texture first
    // (bindTexture). Nothing without an engine.
    virtual void drawQuad(VyEngine *engine, const float source[8], const float destination[8]);
    // A stretched blit of a source rectangle into a destination rectangle.
    virtual void blit(float x1, float y1, float x2, float y2, float dx1, float dy1, float dx2, float dy2, float alpha,
                      float angle, bool flipX = false, bool flipY = false, float pivotX = 0, float pivotY = 0);

    // The framework blend factors of an engine blend mode: 1 (0, 5), 2 (4, 1), 3 (2, 3), any
    // other (4, 5).
    void applyBlendMode(int mode);

    // Binds the texture's picture to the engine batch with a blend mode (flushing what was bound
    // before); nothing without a picture.
    static void bindTexture(VyEngine *engine, VyTexture *texture, int blendMode);

    KGraphic *graphic = nullptr;  // owned by plain textures; null while not loaded
    float width = 0.0f;           // picture size in pixels (atlas sprites: the untrimmed size)
    float height = 0.0f;
    // The queue that lists the loaded picture for its upload (the resources module's), null when
    // none does; set and cleared by the queue under its lock.
    std::atomic<VyUploadQueue *> uploads{nullptr};

private:
    // Unlists the picture from its upload queue before it goes.
    void leaveUploadQueue();
};

class VyAtlasTexture : public VyTexture {
public:
    VyAtlasTexture() = default;
    ~VyAtlasTexture() override;

    // The atlas texture of a manager by name (get-or-create, not acquired).
    static VyAtlasTexture *get(VyResourceManager &manager, const char *name);

    // The page's picture is shared, never freed here.
    void freeData() override {}
    int loadPolicy() const override { return kLoadAlways; }
    // Finds its sprite in the manager's atlases (VyResourceManager::atlases) and acquires the
    // page texture.
    void load(VyResourceManager *manager) override;
    // Releases the page texture ("No AtlasInfo for texture: %s" for a sprite without a page).
    void unload(VyResourceManager *manager) override;

    bool adjustRects(float source[4], float quad[8]) override;
    void drawQuad(VyEngine *engine, const float source[8], const float destination[8]) override;
    // Blits from the page; the margins are not applied.
    void blit(float x1, float y1, float x2, float y2, float dx1, float dy1, float dx2, float dy2, float alpha,
              float angle, bool flipX = false, bool flipY = false, float pivotX = 0, float pivotY = 0) override;

    // Trims a quad given in untrimmed sprite coordinates to the stored part. False when it lies
    // wholly in a margin (nothing to draw). Used by drawQuad; exposed for tests.
    bool trimQuad(float source[8], float destination[8]) const;

    VyAtlasTextureInfo *info = nullptr;  // null while not loaded
    VyTexture *page = nullptr;           // the acquired page texture while loaded
    float pageX = 0.0f;                  // the sprite's stored pixels in its page
    float pageY = 0.0f;
};
