// How a skeletal animation draws: every attachment of its slots in draw order, regions as one
// textured quad, meshes as a triangle list, each in its slot's colour.

#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/SpineAnimation.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "engine/objects/VySpineAtlasResource.h"
#include "framework/graphics/KGraphic.h"
#include "platform/spine/SpSkeleton.h"

// Draws from the world transforms the last update computed and changes no pose. Masking needs both
// a drawer and a mask element; with either missing, the pictures are drawn directly.
void SpineAnimation::draw(float alpha, VyMaskedDrawer *masks) {
    if (!loaded || !skeleton) return;
    VyMaskedDrawer *masked = masks && maskElement ? masks : nullptr;
    if (masked) masked->setMask(maskElement);
    VyEngine *engine = manager() ? manager()->engine() : nullptr;
    // The attachments draw straight through their pictures: what the batch holds goes first.
    if (engine) engine->unbindTexture();

    for (const SpSlot *slot : skeleton->drawOrder()) {
        const SpAttachment *attachment = slot->attachment();
        if (!attachment || !slot->data) continue;
        const auto hidden = hiddenSlots.find(slot->data->name);
        // A name absent from the map counts as shown; only an entry set to true hides the slot.
        if (hidden != hiddenSlots.end() && hidden->second) continue;
        const VyTexture *texture = static_cast<const VyTexture *>(attachment->rendererObject());
        KGraphic *graphic = texture ? texture->graphic : nullptr;
        if (!graphic) continue;
        // Page coordinates are shares of the page picture's own size.
        const float width = graphic->getWidth(), height = graphic->getHeight();
        graphic->setBlendFactors(4, 5);
        // Skeleton, slot, attachment and element colours multiply, and the alpha argument scales
        // only the last channel: alphas of 1, 0.5, 1 and 0.5 with an argument of 0.5 give 0.125.
        graphic->setBlitColor(skeleton->r * slot->r * attachment->r * r, skeleton->g * slot->g * attachment->g * g,
                              skeleton->b * slot->b * attachment->b * b,
                              skeleton->a * slot->a * attachment->a * a * alpha);

        if (attachment->type == SpAttachmentType::Region) {
            const auto *region = static_cast<const SpRegionAttachment *>(attachment);
            float corners[8], source[8];
            region->computeWorldVertices(*slot->bone, corners);
            for (int k = 0; k < 8; k += 2) {
                // The element's position is added here because update leaves it out of the world
                // transforms. A u of 0.25 on a page 512 wide becomes 128.
                corners[k] += x, corners[k + 1] += y;
                source[k] = region->uvs[k] * width, source[k + 1] = region->uvs[k + 1] * height;
            }
            if (masked) masked->drawQuadUv(graphic, source, corners);
            else
                graphic->blitArbitraryQuad(source[0], source[1], source[2], source[3], source[4], source[5], source[6],
                                           source[7], corners[0], corners[1], corners[2], corners[3], corners[4],
                                           corners[5], corners[6], corners[7]);
        } else {
            const auto *mesh = static_cast<const SpMeshAttachment *>(attachment);
            const int values = mesh->worldVerticesLength();
            // The count is in floats, two per vertex, and must stay below the buffer's 1000, so
            // 499 vertices are the most drawn. The uvs are read with the same indices and must be
            // at least as many. The colour is reset here because continue skips the reset at the
            // end of the loop.
            if (values >= kMaxMeshValues || int(mesh->uvs.size()) < values) {
                graphic->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
                continue;
            }
            if (m_worldVertices.empty()) m_worldVertices.resize(kMaxMeshValues);
            mesh->computeWorldVertices(*slot, m_worldVertices.data());
            m_vertexRecords.clear();
            const std::vector<int> &triangles = mesh->triangles;
            for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
                // One bad index drops the whole triangle, which keeps the list in complete threes.
                // With 8 values the valid indices are 0 to 3, as 2 * 3 + 1 is 7. An incomplete
                // triple at the end is never read.
                bool inside = true;
                for (size_t k = t; k < t + 3; k++)
                    inside = inside && triangles[k] >= 0 && 2 * triangles[k] + 1 < values;
                if (!inside) continue;
                for (size_t k = t; k < t + 3; k++) {
                    const size_t i = size_t(2 * triangles[k]);
                    m_vertexRecords.insert(m_vertexRecords.end(), {m_worldVertices[i] + x, m_worldVertices[i + 1] + y,
                                                                   mesh->uvs[i] * width, mesh->uvs[i + 1] * height});
                }
            }
            // Each corner takes four floats: two triangles make 24 floats, so 6 corners and 2
            // triangles.
            const int count = int(m_vertexRecords.size() / 4);
            if (count >= 3) {
                if (masked) masked->drawTriangles(graphic, m_vertexRecords.data(), count, count / 3);
                else graphic->drawTriangleList(m_vertexRecords.data(), count, count / 3);
            }
        }
        // The blit colour stays on the picture, so it goes back to white or the tint would carry
        // over to its next user.
        graphic->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
}
