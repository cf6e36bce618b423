#pragma once
// The custom image (renderable kind 4): a render target of its own that the `render` built-in
// draws other elements into; the element then shows that picture. The picture object is made at
// acquire and deleted at release; the built-in turns it into a render target of its size.
//
// Owns its picture. Main thread only.

#include <memory>

#include "engine/objects/VyRenderable.h"

class VyCustomImage : public VyRenderable {
public:
    VyCustomImage();
    ~VyCustomImage() override;

    VyTexture *texture() override { return nullptr; }
    KGraphic *graphic() override { return m_graphic.get(); }
    // (0, 0, width, height).
    void frameRect(int time, float rect[4], bool flag = false) override;
    bool loopPosition(int, int *position) override;
    // Makes the picture when there is none.
    void acquire() override;
    // Deletes the picture.
    void release() override;
    // The picture over the destination corners, the source corners shifted by the offset; the
    // element's colour with the given alpha. No flips, no blend mode.
    void draw(VyDrawnElement *element, float alpha, const float source[8], const float destination[8]) override;
    void collectResourceNames(ZArray<const char *, 0> &) override {}

    // Binds the image to an engine (whose batch is flushed before the picture draws).
    void setEngine(VyEngine *engine) { m_engine = engine; }

    float offsetX = 0.0f, offsetY = 0.0f;  // added to every source point
    float width = 0.0f, height = 0.0f;     // size of the rendered picture

private:
    std::unique_ptr<KGraphic> m_graphic;
};
