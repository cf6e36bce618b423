#pragma once
// Masked and cropped drawing. Scene groups limit elements to the shape of another element in two
// ways: a "crop_" group crops its members hard to the crop element's turned quad through the
// stencil buffer; a "mask_" group masks them softly: every textured quad is clipped against the
// mask element's quad on the CPU and the rest is drawn with the mask element's picture as a
// second texture, whose alpha shapes what shows.
//
// One drawer serves a whole content (the content owns it; the element draw, the Spine attachment
// draw and the match-3 board reach it through the content). The current mask stays until the
// next setMask; the mask element is observed, never owned. The drawer owns the picture it draws
// stencil quads with. Main thread only (drawing).

#include <memory>
#include <vector>

#include "engine/objects/VyQuadTransform.h"

class KGraphic;
class VyDrawnElement;
class VyEngine;

// A polygon of points in order (either winding).
using VyPolygon = std::vector<VyPoint>;

class VyMaskedDrawer {
public:
    // The engine's batch is flushed before immediate drawing and stencil changes; null: no batch.
    explicit VyMaskedDrawer(VyEngine *engine = nullptr);
    ~VyMaskedDrawer();
    VyMaskedDrawer(const VyMaskedDrawer &) = delete;
    VyMaskedDrawer &operator=(const VyMaskedDrawer &) = delete;

    // Makes the element the current mask: its quad clips, its renderable's picture (at the
    // element's frame time) masks. An element without a picture clips only; null clears the mask.
    void setMask(VyDrawnElement *element);

    // Clips a quad (4 corners, 8 floats) against the mask quad; writes at most 8 points (16
    // floats) and returns their count; 0 without a mask.
    int clipToMask(const float quad[8], float out[16]) const;
    // Draws one textured quad clipped to the mask: source rectangle left, top, right, bottom
    // (right < left mirrors), destination corners TL, TR, BR, BL. Without a mask picture the
    // clipped polygon is drawn plain.
    void drawQuad(KGraphic *graphic, const float source[4], const float quad[8]);
    // Draws a quad with given texture coordinates (4 points) through the mask picture, unclipped;
    // nothing without a mask picture.
    void drawQuadUv(KGraphic *graphic, const float source[8], const float quad[8]);
    // Draws a triangle list through the mask picture, unclipped: vertices are (x, y, u, v)
    // records; nothing without a mask picture.
    void drawTriangles(KGraphic *graphic, const float *vertices, int vertexCount, int triangleCount);

    // The mask texture coordinate (mask picture pixels) of a screen point.
    VyPoint maskPoint(float x, float y) const;

    // Stencil crop: later drawing shows only inside the quad (or the element's quad) until
    // endStencilMask. Nothing without a window device.
    void beginStencilMask(const float quad[8]);
    void beginElementStencilMask(const VyDrawnElement &element);
    void endStencilMask();

    const VyDrawnElement *maskElement() const { return m_maskElement; }
    KGraphic *maskPicture() const { return m_maskPicture; }
    const float *maskQuad() const { return m_maskQuad; }
    const float *maskRect() const { return m_maskRect; }

    // The subject polygon clipped against a convex clip polygon (either winding); empty when
    // nothing is left or the clip polygon has no area.
    static VyPolygon clipPolygon(const VyPolygon &subject, const VyPolygon &clip);
    // One Sutherland-Hodgman step against the edge a -> b: points on the inner side (the side
    // `orientation`, +1 or -1) or on the edge line are kept, crossings are added.
    static void clipPolygonByEdge(const VyPolygon &subject, VyPoint a, VyPoint b, int orientation, VyPolygon &out);

private:
    void flushBatch();

    VyEngine *m_engine;                              // observed
    const VyDrawnElement *m_maskElement = nullptr;   // observed
    float m_maskQuad[8] = {};                        // TL, TR, BR, BL after the atlas-trim fit
    float m_maskRect[4] = {};                        // left, top, right, bottom in the picture
    float m_maskScaleX = 0.0f, m_maskScaleY = 0.0f;  // picture pixels per screen unit
    float m_maskOriginX = 0.0f, m_maskOriginY = 0.0f;
    float m_maskSin = 0.0f, m_maskCos = 1.0f;
    KGraphic *m_maskPicture = nullptr;           // observed; null: clip without masking
    std::unique_ptr<KGraphic> m_stencilPicture;  // made on the first crop
    std::vector<float> m_maskPoints;             // mask coordinates of a triangle list, kept between draws
};
