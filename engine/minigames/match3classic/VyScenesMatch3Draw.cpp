// Drawing the classic match-3 board: binding a definition's element to a figure's visual, the
// visual's sprite-sheet frame, particle visuals, each figure's screen rectangle from its table
// position, and the figures layer by layer over the scene's elements.

#include "engine/minigames/match3classic/VyScenesMatch3.h"

#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/minigames/match3classic/VyScenesMatch3Effects.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/objects/VyRenderable.h"
#include "engine/objects/VySceneImage.h"
#include "framework/graphics/KGraphic.h"

#include <cmath>

namespace {

// 180 / pi. screenRect multiplies by it to feed the degree tables, and drawQuad divides by it to
// get back to radians.
constexpr float kRadiansToDegrees = 57.29577951308232f;

float emissionLevel(const ZSceneElement &element) { return element.cells().emission().numberOr0(); }

}  // namespace

// The visual is cleared first, so an element without a renderable or texture leaves it empty
// rather than showing the previous figure. A foreground request on a definition that has no
// foreground falls back to the background element.
void VyScenesMatch3::bindVisual(Figure &figure, Visual &visual, const FigureDefinition &definition, bool foreground) {
    visual.clear();
    ZSceneElement *element = foreground && definition.foreground ? definition.foreground : definition.background;
    if (!element || !element->renderable() || !element->renderable()->texture()) return;
    visual.element = element;
    visual.renderable = element->renderable();
    // Ratio of the element's own width to the figure's. drawFigures multiplies it back in for
    // centred visuals: a 96 wide element at sx 0.5 on a 64 wide figure gives 48 / 64 = 0.75, and
    // 64 * 0.75 draws it 48 wide again. A figure with no width gets 1 instead of a division by
    // zero.
    visual.scaleX = figure.width > 0.0f
                        ? numberOr(element->cells().sx(), 1.0f) * element->transform().baseWidth() / figure.width
                        : 1.0f;
    visual.scaleY = figure.height > 0.0f
                        ? numberOr(element->cells().sy(), 1.0f) * element->transform().baseHeight() / figure.height
                        : 1.0f;
    visual.animated = foreground;
    visual.visible = true;
    visual.emitting = true;
    if (element->particleSystem()) {
        visual.emitter = std::make_unique<VyParticleSystemInstance>(host() ? &host()->particles() : nullptr);
        visual.emitter->start(element, true, nullptr, element, 0.0f, 0.0f);
        if (emissionLevel(*element) > 0.5f) visual.emitter->preEmit();
    }
    visualFrame(visual);
}

// Picks the sheet frame from the clock and turns it into a source rectangle. Each call that finds
// a texture also raises the counter, so for sprites the duration is measured in calls and not in
// milliseconds.
void VyScenesMatch3::visualFrame(Visual &visual) {
    VyTexture *texture = visual.renderable ? visual.renderable->texture() : nullptr;
    if (!texture) return;
    // Atlas sprites place their region themselves when blitted: the sub-rectangle is the sprite's.
    visual.texture[0] = visual.texture[1] = 0.0f;
    visual.texture[2] = texture->width;
    visual.texture[3] = texture->height;
    int columns = 1, rows = 1;
    float fps = 0.0f;
    if (visual.renderable->kind == VyRenderable::kSceneImage) {
        const auto *sheet = static_cast<const VySceneImage *>(visual.renderable);
        // Sheets with a column or row count below 1 count as a single frame, which keeps the
        // divisions further down away from zero.
        if (sheet->columns >= 1 && sheet->rows >= 1) {
            columns = sheet->columns;
            rows = sheet->rows;
        }
        fps = sheet->fps;
    }
    const int frames = columns * rows;
    if (visual.animated && frames > 1) {
        const double now = clockMs();
        // A negative time marks an animation that has not started: the first call only notes the
        // clock and keeps the frame.
        if (visual.lastTime < 0.0) {
            visual.lastTime = now;
        } else {
            // Whole frames since the last change: 250 ms at 10 fps gives 2. Below one frame
            // lastTime stays as it was, so short intervals between draws add up until a frame is
            // due.
            const int passed = truncateToInt((now - visual.lastTime) * double(fps) * 0.001);
            if (passed >= 1) {
                visual.frame = (visual.frame + passed % frames) % frames;
                visual.lastTime = now;
            }
        }
    } else {
        visual.frame = 0;
    }
    visual.counter++;
    const float w = (visual.texture[2] - visual.texture[0]) / float(columns);
    const float h = (visual.texture[3] - visual.texture[1]) / float(rows);
    // Frames run left to right, then down: on a sheet of 4 columns and 2 rows, frame 5 is column
    // 1, row 1.
    visual.x1 = visual.texture[0] + float(visual.frame % columns) * w;
    visual.y1 = visual.texture[1] + float(visual.frame / columns) * h;
    visual.x2 = visual.x1 + w;
    visual.y2 = visual.y1 + h;
    // With a duration of 50, the call that brings the counter to 51 hides the visual.
    if (visual.duration != 0 && visual.counter > visual.duration) visual.visible = false;
}

// Fills in the figure's screen centre, size and edges. The offset from the table is scaled, turned
// by the frame's angle, and then zoomed about the middle of the screen. Call it again after
// changing the figure's position or scale, since the drawing reads only these results.
void VyScenesMatch3::screenRect(Figure &figure) const {
    const ZSceneElement *table = frame.element;
    // The table's present position is read on each call, so moving the table element, as the board
    // shake does, takes effect at the next draw. The frame's stored position stands in when there
    // is no element.
    const float tx = table ? table->cells().x().numberOr0() : frame.elementX;
    const float ty = table ? table->cells().y().numberOr0() : frame.elementY;
    const float sx = frame.scaleX, sy = frame.scaleY;
    const float z = view().camera() ? view().camera()->zoom() : 1.0f;
    const VyScreenLayout &screen = layout();
    const float h = screen.visibleHeight, w = screen.visibleWidth, ox = screen.offsetX;
    figure.drawnWidth = sx * z * figure.width * figure.scaleX;
    figure.drawnHeight = sy * z * figure.height * figure.scaleY;
    const float dx = (figure.x - frame.elementX) * sx, dy = (figure.y - frame.elementY) * sy;
    const float r = std::sqrt(dx * dx + dy * dy);
    // Screen y grows downwards, so subtracting the angle turns anticlockwise, as drawQuad does. At
    // an angle of 90, a figure 10 to the right of the table gets phi -90 and lands 10 above it.
    const float phi = std::atan2(dy, dx) * kRadiansToDegrees - frame.angle;
    // Zooming keeps the middle of the screen fixed: with a height of 600 and zoom 2, y 400 becomes
    // (400 - 300) * 2 + 300 = 500.
    figure.screenY = ((ZTrigTables::sinDeg(phi) * r + ty) - h / 2.0f) * z + h / 2.0f;
    const float centre = (2.0f * ox + w) / 2.0f;
    // The zoom works in scene coordinates, where the middle lies at offset plus half the width;
    // taking the offset off last gives screen x. With offset 100, width 800 and zoom 2, x 600
    // becomes 200 + 500 - 100 = 600.
    figure.screenX = ((ZTrigTables::cosDeg(phi) * r + tx) - centre) * z + centre - ox;
    // These edges describe the rectangle before rotation; drawQuad turns it about its centre.
    figure.left = figure.screenX - figure.drawnWidth / 2.0f;
    figure.top = figure.screenY - figure.drawnHeight / 2.0f;
    figure.right = figure.left + figure.drawnWidth;
    figure.bottom = figure.top + figure.drawnHeight;
}

// Runs a particle visual's emitter with its element standing at the figure's screen centre.
void VyScenesMatch3::updateParticleVisuals(Figure &figure) {
    for (Visual &visual : figure.visuals) {
        ZSceneElement *element = visual.element;
        if (!element || !element->particleSystem()) continue;
        // Particle visuals count updates here, and running out of duration stops the emission
        // without hiding the visual.
        visual.counter++;
        if (visual.duration != 0 && visual.counter > visual.duration) visual.emitting = false;
        element->setVisible(true);
        if (!visual.emitter) continue;
        // The element belongs to the definition, so several figures can share it. Its quad is
        // borrowed for this figure and must be put back before the next one uses it.
        const VyQuadTransform saved = element->quad();
        element->placeQuad(figure.screenX, figure.screenY);
        if (!visual.emitter->active) {
            visual.emitter->start(element, true, nullptr, element, 0.0f, 0.0f);
            if (emissionLevel(*element) > 0.5f) visual.emitter->preEmit();
        }
        // A negative emission acts as a one-time order to clear the particles; writing 0 keeps it
        // from repeating at the next update.
        if (element->cells().emission().isNumber() && element->cells().emission().number < 0.0f) {
            visual.emitter->clear();
            element->cells().setEmission(0.0f);
        }
        // An emission of 1.5 passes 3. After the duration 0 is passed, but the update still runs
        // for the particles already out.
        visual.emitter->update(visual.emitting ? roundToInt(emissionLevel(*element) * 2.0f) : 0);
        element->setQuad(saved);
        if (!visual.emitter->running) {
            visual.emitter->clear();
            visual.emitter.reset();
        }
    }
}

void VyScenesMatch3::drawQuad(Visual &visual, float left, float top, float width, float height, float rotation) {
    // The frame comes first because this call may end the visual's duration, and the check below
    // must see that.
    visualFrame(visual);
    VyTexture *texture = visual.renderable ? visual.renderable->texture() : nullptr;
    VyEngine *e = engine();
    if (!visual.visible || !texture || !texture->graphic || !e) return;
    // The rectangle turned about its centre (a positive angle turns it anticlockwise on the
    // screen), corners from the top left clockwise, into the engine's batch in the plain blend.
    const float radians = (frame.angle + rotation) / kRadiansToDegrees;
    const float c = std::cos(radians), s = std::sin(radians);
    const float cx = left + width / 2.0f, cy = top + height / 2.0f;
    const float u[4] = {-width / 2.0f, width / 2.0f, width / 2.0f, -width / 2.0f};
    const float v[4] = {-height / 2.0f, -height / 2.0f, height / 2.0f, height / 2.0f};
    float corners[8];
    for (int k = 0; k < 4; k++) {
        corners[2 * k] = cx + u[k] * c + v[k] * s;
        corners[2 * k + 1] = cy - u[k] * s + v[k] * c;
    }
    // Source corners follow the same order as the screen corners, clockwise from the top left; a
    // different order would twist or mirror the picture.
    const float source[8] = {visual.x1, visual.y1, visual.x2, visual.y1, visual.x2, visual.y2, visual.x1, visual.y2};
    VyTexture::bindTexture(e, texture, 0);
    texture->graphic->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
    texture->drawQuad(e, source, corners);
}

void VyScenesMatch3::drawFigures() {
    auto drawVisual = [this](Figure &figure, Visual &visual, bool centred) {
        if (!visual.visible) return;
        if (visual.emitter) {
            ZSceneElement *element = visual.element;
            // As in updateParticleVisuals, the shared element is moved only for the length of this
            // draw.
            const VyQuadTransform saved = element->quad();
            element->placeQuad(figure.screenX, figure.screenY);
            visual.emitter->draw(1.0f);
            element->setQuad(saved);
            return;
        }
        // The background fills the figure's whole rectangle, while foreground and overlay keep
        // their own proportions around its centre.
        if (!centred) {
            drawQuad(visual, figure.left, figure.top, figure.drawnWidth, figure.drawnHeight, figure.rotation);
            return;
        }
        const float w = figure.drawnWidth * visual.scaleX, h = figure.drawnHeight * visual.scaleY;
        drawQuad(visual, figure.screenX - w / 2.0f, figure.screenY - h / 2.0f, w, h, figure.rotation);
    };
    // One pass over the pool per layer puts higher layers on top, so a figure whose layer is above
    // topLayer is not drawn.
    for (int layer = 0; layer <= topLayer; layer++)
        for (Figure &figure : board.pool) {
            if (figure.free || figure.layer != layer) continue;
            screenRect(figure);
            drawVisual(figure, figure.visuals[kBackground], false);
            drawVisual(figure, figure.visuals[kForeground], true);
            drawVisual(figure, figure.visuals[kOverlay], true);
        }
}

// The figures' rectangles are on the screen already (the camera's zoom is in them); a main
// scene's camera at rest draws with the plain view.
void VyScenesMatch3::drawKind(DrawStep step, ZSceneElement *, VySceneDrawState &) {
    if (step == DrawStep::OverElements) drawBoard();
}

// Board effects step after the figures are drawn, which puts the thunderbolt's beams on top of
// them. finishStep waits until the stepping count has been lowered again.
void VyScenesMatch3::drawBoard() {
    m_stepping++;
    drawFigures();
    stepBoardEffects();
    m_stepping--;
    finishStep();
}
