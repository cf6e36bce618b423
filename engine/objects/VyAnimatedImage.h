#pragma once
// The animated image (renderable kind 2): named frame animations read from a .anim text file,
// each a list of whole textures shown one after another over its duration, looping or once. The
// first animation is "default"; scripts switch animations by name (setAnimation), which restarts
// the new one at its first frame.
//
// The .anim file: one "key=value" a line. "Duration" (seconds of one pass; no value: 1),
// "Loops" (1 loops, anything else plays once; no value: loops), "Animation" (starts an animation
// of that name; "default" starts none) and frame lines: a texture name relative to the file's
// folder with no value (once), "xN" (N times) or "first[:last]" (frames first..last of a name
// holding "xx", replaced by the number with at least two digits; a negative first: once).
//
// Owns its animations; the textures belong to the resource manager (one use per listed frame
// while acquired). Pooled by its scene (see VyRenderable for ownership and threads). The frame
// shown is state: it changes when frameRect runs, which the element does on every draw.

#include <cstdint>

#include "engine/objects/VyRenderable.h"

class VyAnimatedImage : public VyRenderable {
public:
    // More frames than this in one animation are a damaged file: the rest are dropped.
    static constexpr int kMaxFrames = 4096;
    static constexpr int kMaxNameLength = 99;

    struct Animation {
        char name[kMaxNameLength + 1] = {};
        float duration = 0.0f;  // seconds of one pass over all frames
        bool looping = true;
        bool finished = false;  // a one-shot animation reached its last frame
        int frame = 0;          // the frame shown
        ZArray<VyTexture *, 0> frames;
    };

    VyAnimatedImage() { kind = kAnimatedImage; }
    ~VyAnimatedImage() override;

    // Reads folder + "/" + fileName through the archive chain and builds the animations (any
    // earlier ones are dropped). False, with a log line, when the file cannot be read (the image
    // then has no animations and draws nothing). Damaged lines are logged and skipped.
    bool load(VyEngine &engine, const char *folder, const char *fileName);
    // Builds the animations from a file's text (any earlier ones are dropped); frame names are
    // relative to folder, path names the file in messages.
    void parse(VyEngine &engine, const char *folder, const char *path, const char *text);

    // Makes the first animation of that name current and restarts it (and the one it replaces) at
    // frame 0; false, changing nothing, when no animation has that name. The frames then follow
    // the caller's time: an element selecting an animation starts its counter again.
    bool setAnimation(const char *animationName);
    // The same for the animation at that position of the list; false when there is none.
    bool setAnimation(int index);

    VyTexture *texture() override;
    KGraphic *graphic() override;
    void frameRect(int time, float rect[4], bool flag = false) override;
    bool loopPosition(int time, int *position) override;
    void acquire() override;
    void release() override;
    void draw(VyDrawnElement *element, float alpha, const float source[8], const float destination[8]) override;
    void collectResourceNames(ZArray<const char *, 0> &names) override;

    const char *fileName = nullptr;  // interned, as given
    const char *folder = nullptr;    // interned
    Animation *current = nullptr;    // observed; one of animations
    ZArray<Animation *, 0> animations;

private:
    void clearAnimations();
    Animation *addAnimation(const char *animationName);
    void addFrames(VyEngine &engine, Animation &animation, const char *path, const char *key, const char *value,
                   int lineNumber);
    void addFrame(VyEngine &engine, Animation &animation, const char *frameName, const char *path, int lineNumber);
    // Advances the current animation's frame to the time.
    void chooseFrame(int time);
    // Ticks of one pass (duration x 100 rounded), at least 0.
    int period(const Animation &animation) const;
};
