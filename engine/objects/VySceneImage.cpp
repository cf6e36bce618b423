/*
 * Shows a single picture or one sprite-sheet frame, with a hover picture laid over it on demand.
 * setImage clears the settings and looks up the textures by name; the sheet settings are filled in
 * afterwards, and acquire and release pass both textures to the resource manager. The frame comes
 * from the caller's time alone: frameRect asks frameAt for the cell, while cycleLength and
 * loopPosition report the timing. draw only fetches the element's record; drawCells does the work,
 * and whitenAfterDraw must follow it with the same record.
 */
#include "engine/objects/VySceneImage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyDrawnElement.h"
#include "framework/graphics/KGraphic.h"

namespace {

// The hover variant's name: "_h" before the last '.', or the name itself without a '.'.
std::string hoverName(const char *name) {
    // Only the last dot counts, so "door.v2.png" becomes "door.v2_h.png".
    const char *dot = std::strrchr(name, '.');
    if (!dot) return name;
    std::string result(name, size_t(dot - name));
    result += "_h";
    result += dot;
    return result;
}

// data/hover.cfg: with any entry, only images listed with a number above 0 have a hover variant;
// without entries every image has one.
bool hoverAllowed(const VyEngine &engine, const char *name) {
    const VyConfiguration *config = engine.config().hoverConfig;
    if (!config || config->values().count() == 0) return true;
    const VyConfigurationValue *value = config->findValue(name);
    return value && value->number > 0.0f;
}

// drawCells draws the hover variant over the picture for this record.
bool drawsHover(const VyTexture *hover, const VyDrawCells *cells) {
    // drawCells and whitenAfterDraw both ask this, so they agree on whether the hover picture was
    // bound, provided the record does not change between them.
    return hover && hover->graphic && cells && cells->hoverAmount > 0.0f;
}

// engine, texture and its picture are all there (drawCells checks).
void drawTexture(VyEngine *engine, VyTexture *texture, int blendMode, const float colour[4], const float source[8],
                 const float destination[8]) {
    engine->bindPicture(texture->graphic, blendMode);
    texture->graphic->setBlitColor(colour[0], colour[1], colour[2], colour[3]);
    texture->graphic->setTextureQuality(true);
    texture->drawQuad(engine, source, destination);
}

}  // namespace

void VySceneImage::setImage(VyEngine &engine, const char *imageName) {
    m_engine = &engine;
    blendMode = 0;
    // Zero columns and rows make cellCount 0, a single picture, until sheet settings are filled
    // in. Settings made before this call are lost.
    columns = rows = firstFrame = 0;
    fps = 0.0f;
    delay = 0;
    m_texture = nullptr;
    m_hoverTexture = nullptr;
    name = ZStringTable::instance().intern(imageName);
    if (!name) return;
    m_texture = VyResources::texture(engine, name, true);
    if (hoverAllowed(engine, name)) {
        const std::string hover = hoverName(name);
        m_hoverTexture = VyResources::texture(engine, ZStringTable::instance().intern(hover.c_str()), true);
    }
}

KGraphic *VySceneImage::graphic() { return m_texture ? m_texture->graphic : nullptr; }

int VySceneImage::cycleLength() const {
    const int n = cellCount();
    // Ticks are hundredths of a second: 8 cells at 10 fps span 80 ticks, and a delay of 50 makes a
    // cycle of 130.
    if (n <= 1 || delay < 0 || fps <= 0.0f) return 0;
    const int64_t cycle = int64_t(delay) + roundToInt(float(n) * 100.0f / fps);
    return cycle > INT32_MAX ? INT32_MAX : int(cycle);
}

int VySceneImage::frameAt(int time) const {
    const int n = cellCount();
    if (n <= 1) return 0;
    int64_t frame = 0;
    if (delay >= 0) {
        int64_t cycle = delay;
        if (fps > 0.0f) cycle += roundToInt(float(n) * 100.0f / fps);
        if (cycle >= 1) {
            // The remainder keeps the sign of time, so a negative one is moved up by a cycle: -10
            // in a cycle of 90 becomes 80.
            int64_t p = int64_t(time) % cycle;
            if (p < 0) p += cycle;
            // p < cycle, so a frame past the delay always has an animated span to fall in.
            if (p >= delay) frame = int64_t(n) * (p - delay) / (cycle - delay);
        }
    }
    int64_t shown = frame + firstFrame;
    // Most sheets start at their first frame: the shown frame is already a cell.
    if (shown >= 0 && shown < n) return int(shown);
    // firstFrame may push the sum outside the sheet on either side, so it wraps: frame 3 plus
    // firstFrame 2 in 4 cells shows cell 1.
    shown %= n;
    if (shown < 0) shown += n;
    return int(shown);
}

void VySceneImage::frameRect(int time, float rect[4], bool) {
    const bool loaded = m_texture && m_texture->graphic;
    // Without a loaded picture the size counts as 0, so the rectangle comes out empty.
    const float w = loaded ? m_texture->width : 0.0f, h = loaded ? m_texture->height : 0.0f;
    const int n = cellCount();
    if (n <= 1) {
        rect[0] = rect[1] = 0.0f;
        rect[2] = w;
        rect[3] = h;
        return;
    }
    const int frame = frameAt(time);
    const float cw = w / float(columns), ch = h / float(rows);
    // Cells run along the rows: on a 256 x 128 sheet of 4 x 2 cells, frame 5 is column 1, row 1,
    // the rectangle (64, 64, 128, 128).
    rect[0] = float(frame % columns) * cw;
    rect[1] = float(frame / columns) * ch;
    rect[2] = rect[0] + cw;
    rect[3] = rect[1] + ch;
}

bool VySceneImage::loopPosition(int time, int *position) {
    const int cycle = cycleLength();
    if (cycle < 1) {
        if (position) *position = 0;
        // A cycle can round to 0 ticks although the sheet animates: 2 cells at 1000 fps without
        // delay span 0.2 ticks. That still returns true, with position 0.
        return cellCount() > 1 && delay >= 0 && fps > 0.0f;
    }
    if (position) *position = int(std::llabs(int64_t(time) % cycle));
    return true;
}

void VySceneImage::acquire() {
    VyResourceManager *manager = m_engine ? m_engine->resourceManager() : nullptr;
    if (!manager) return;
    if (m_texture) manager->acquire(m_texture);
    if (m_hoverTexture) manager->acquire(m_hoverTexture);
}

// Gives back whatever the two pointers hold now, so a setImage between acquire and release would
// return uses of the new textures instead of the old.
void VySceneImage::release() {
    VyResourceManager *manager = m_engine ? m_engine->resourceManager() : nullptr;
    if (!manager) return;
    if (m_texture) manager->release(m_texture);
    if (m_hoverTexture) manager->release(m_hoverTexture);
}

void VySceneImage::draw(VyDrawnElement *element, float alpha, const float source[8], const float destination[8]) {
    drawCells(element ? &element->drawCells() : nullptr, alpha, source, destination);
}

void VySceneImage::drawCells(const VyDrawCells *cells, float alpha, const float source[8], const float destination[8]) {
    if (!m_engine || !m_texture || !m_texture->graphic) return;
    float s[8];
    // applyFlips swaps in place, and the caller's corners are const, so it works on a copy.
    std::memcpy(s, source, sizeof s);
    applyFlips(cells, s);
    float colour[4];
    renderableColour(cells, alpha, colour);
    drawTexture(m_engine, m_texture, blendMode, colour, s, destination);

    if (drawsHover(m_hoverTexture, cells)) {
        // The hover layer fades in over the picture, which keeps its own alpha: alpha 0.8 with
        // hoverAmount 0.5 draws it at 0.4.
        colour[3] = alpha * cells->hoverAmount;
        drawTexture(m_engine, m_hoverTexture, blendMode, colour, s, destination);
    }
}

void VySceneImage::whitenAfterDraw(const VyDrawCells *cells) {
    if (!m_engine || !m_texture || !m_texture->graphic) {
        whitenBlitColours(*this);  // drawCells drew nothing: the bound picture is someone else's
        return;
    }
    m_texture->graphic->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (drawsHover(m_hoverTexture, cells)) m_hoverTexture->graphic->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void VySceneImage::collectResourceNames(ZArray<const char *, 0> &names) {
    if (m_texture) names.append(m_texture->name());
    if (m_hoverTexture) names.append(m_hoverTexture->name());
}
