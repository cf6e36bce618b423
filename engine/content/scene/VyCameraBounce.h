#pragma once
// The camera bounce of a main-scene transition (game.cfg "camera_bounce..."): how far, how fast and
// how quickly it dies down on each axis.
//
// A value record: the content reads it from game.cfg and keeps it, its transition hands it to the
// main scene's camera (VySceneCamera::applyBounce). Main thread (and the content loader thread
// while the content is built).

struct VyCameraBounce {
    bool enabled = false;
    float xAmplitude = 0.0f;
    float xDecay = 1.0f;
    float xFrequency = 0.0f;
    float yAmplitude = 0.0f;
    float yDecay = 1.0f;
    float yFrequency = 0.0f;
};
