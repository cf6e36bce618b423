/*
 * Puts a draw record into its default state, for a record made alone or handed out by a pool.
 */
#include "engine/objects/VyDrawCells.h"

#include "engine/core/base/ZMath.h"

void VyDrawCells::reset() {
    renderable = nullptr;
    revision = 1;
    // Differs from revision, so a summary left by an earlier owner counts as out of date.
    summaryRevision = 0;
    summary = 0;
    summaryScope = nullptr;
    frameTime = 0.0f;
    hoverAmount = 0.0f;
    quad.reset();
    for (ZValue *cell : {&red, &green, &blue, &alpha}) cell->setNumber(1.0f);
    flipX.clear();
    flipY.clear();
    currentFrame.clear();
    ignoreCamera.clear();
    wave = VyWaveSettings();
}

int VyDrawCells::shownFrame() const { return roundToInt(frameTime); }

VyDrawCells::VyDrawCells(const void *owner) : m_owner(owner) { reset(); }
