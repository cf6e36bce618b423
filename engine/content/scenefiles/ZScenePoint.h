#pragma once
// A point of a scene: a corner of a hotspot polygon (from the scene's point pool) or of a curve.
// Plain data; whoever holds it owns it as said at the holder.
//
// Threads: as its holder.

struct ZScenePoint {
    float x = 0.0f;
    float y = 0.0f;
};
