#pragma once
// A particle system definition (resource kind 2): what an emitter does, read from a letter-coded
// text file. When it emits and for how long, how many particles and how often, where they appear
// (an ellipse or a rectangular band), how they move, their size, turn, colour and fade over their
// life, the picture they show and the further definitions that run with it. The running emitters
// are VyParticleSystemInstance.
//
// The file: one setting a line, selected by the first character of the line's first token (so
// "Speed 10" is an "S" line); tokens are runs of characters other than blanks and control
// characters. Numbers of most settings are ranges "a [b] [: c [d]]": a particle takes a random
// point of [a, b] at the start of emission and the same point of [c, d] at its end (or over its
// own life). Times are seconds in the file and ticks (10 ms) here. Lines of unknown letters are
// ignored; a file with no line read is an invalid definition, whose emitters do nothing.
//
// Ownership: the resource manager owns the definition (its pool). The definition owns its
// particle picture; its children are resources of their own, observed. A child that leads back
// to the definition through its children is refused when it is linked ("names itself"), so the
// children always form a tree. Threads: loaded wherever the manager loads (main or content loader
// thread, under the resource-reload lock); read by emitters on the main thread.

#include <atomic>
#include <memory>
#include <vector>

#include "engine/core/base/VyResource.h"

class VyEngine;
class VyRenderable;
class VyResourceManager;

class VyParticleSystem : public VyResource {
public:
    static constexpr const char *kDefaultFolder = "data/particles/";
    // Times in ticks are held to this (about 11 days), so that differences of two stay in range.
    static constexpr int kMaxTicks = 100000000;
    // Sprite-sheet rows and columns of a particle picture are held to this.
    static constexpr int kMaxCells = 1024;

    VyParticleSystem();
    ~VyParticleSystem() override;

    // The definition of that name (get-or-create): a new one takes the defaults and is acquired at
    // once, which reads its file. Null without the kind registered or for a null name. A missing
    // file, or one without any setting, is logged once.
    static VyParticleSystem *get(VyResourceManager &manager, const char *name);
    // Registers kind 2 with a manager (the scene-object module does it for the engine's).
    static bool registerKind(VyResourceManager &manager);
    // The folder picture and child names are relative to: data/game.cfg "paths.particles", else
    // "data/particles/".
    static const char *particleFolder(const VyEngine *engine);

    // Reads the file at path() (see above); an unreadable file leaves the definition invalid.
    void load(VyResourceManager *manager) override;
    // Deletes the picture.
    void unload(VyResourceManager *manager) override;
    void freeData() override;

    // Reads settings from a file's text (the file's load does this). Returns the number of lines
    // read; with none the definition is invalid. manager may be null (no picture, no children).
    int parse(VyResourceManager *manager, const char *text);

    // Takes one use of the picture's textures and of every child's (recursively); release gives
    // them back.
    void acquireImages();
    void releaseImages();

    // True when `other` is this definition or one of its descendants.
    bool reaches(const VyParticleSystem *other) const;

    // The setting defaults of a new definition (every setting, not the picture or children).
    void setDefaults();

    // ---- settings (ranges: a, b at the start, c, d at the end) ----

    int delayMin = 0, delayMax = 0;  // start delay, ticks
    int duration = 100;              // emission, ticks
    int loopLength = 0;              // ticks, for looping emitters
    int spawnInterval = 10;          // ticks between spawns: between these two
    int spawnInterval2 = 10;
    float count = 1.0f, count2 = 1.0f;    // particles per spawn
    int limit = 0;                        // particles in all; 0 no limit
    int shape = 0;                        // 1 ellipse, else rectangular band
    float spreadX[4] = {10, 10, 10, 10};  // "S": ellipse x radius, or band inner (a, c) / outer (b, d) half-width
    float spreadY[4] = {10, 10, 10, 10};  // "T": the same for y
    float direction[4] = {};              // degrees
    float speed[4] = {};                  // units per tick
    float accelX = 0.0f, accelY = 0.0f;   // units per tick per tick
    int lifeMin = 100, lifeMax = 100;     // ticks
    float red[2] = {1, 1}, green[2] = {1, 1}, blue[2] = {1, 1}, alpha[2] = {1, 1};  // start, end
    float fadeIn = 0.25f, fadeOut = 0.25f;                                          // fractions of the life
    float sizeX[4] = {};                                                            // particle width
    float sizeY[4] = {};                                                            // particle height
    float rotation[4] = {};                                                         // degrees
    bool relativeSize = false;    // "M": sizes and area relative to the owner and anchor
    bool keepOwnerSize = false;   // "K": with M, the owner size seen at the first draw
    bool ownerDirection = false;  // "U": fly along minus the owner's angle
    float wiggleAmplitudeX[4] = {}, wiggleAmplitudeY[4] = {};
    float wigglePeriodX[4] = {}, wigglePeriodY[4] = {};  // ticks
    bool wiggleX = false, wiggleY = false;
    int options[26] = {};  // "O": one per letter A..Z
    int blendMode = 0;     // "b": the picture's blend mode

    // Option A: square particles; B = 1: world space; I: alpha times the anchor's alpha.
    bool squareParticles() const { return options[0] != 0; }
    bool worldSpace() const { return options[1] == 1; }
    bool anchorAlpha() const { return options['I' - 'A'] != 0; }

    VyRenderable *picture() const { return m_picture.get(); }
    const std::vector<VyParticleSystem *> &children() const { return m_children; }
    bool invalid = true;  // no line read (yet): emitters do nothing

private:
    void readPicture(VyResourceManager *manager, const char *line);
    void readChild(VyResourceManager *manager, const char *name);

    std::unique_ptr<VyRenderable> m_picture;     // owned
    std::vector<VyParticleSystem *> m_children;  // observed: the manager's
    // An invalid definition is reported once, by the first get that finds it so (any thread).
    std::atomic<bool> m_invalidReported{false};
};
