/*
 * Turns a particle text file into a definition that emitters read. The set-up gives a new
 * definition its defaults, load reads the file, and parse overwrites the settings its lines name;
 * picture and child lines create an image or fetch further definitions through the same resource
 * manager, so loading recurses. A definition is invalid until a parse has read at least one
 * setting. Acquiring and releasing images walks the same tree of children, which readChild keeps
 * free of loops.
 */
#include "engine/objects/VyParticleSystem.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/VyResourceFile.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZTextReaders.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/objects/VyAnimatedImage.h"
#include "engine/objects/VySceneImage.h"
#include "framework/system/KLog.h"

namespace {

// Child definitions load while their parent loads; a chain deeper than this is a damaged set of
// files, not a design.
constexpr int kMaxNesting = 32;
// Counts the parses running inside each other, one count per thread, so that loads on different
// threads do not add up.
thread_local int t_nesting = 0;

int clampTicks(int ticks) { return std::clamp(ticks, -VyParticleSystem::kMaxTicks, VyParticleSystem::kMaxTicks); }

// A second has 100 ticks: 0.256 seconds is 25.6 and becomes 26. The sign is kept, so callers that
// need 0 or more clamp again.
int secondsToTicks(float seconds) { return clampTicks(roundToInt(seconds * 100.0f)); }

// Ticks between spawns at a rate per second; a rate of 0 or less gives 0.
int intervalOf(float rate) { return rate > 0.0f ? clampTicks(roundToInt(100.0f / rate)) : 0; }

// The fallback is used only when the token is missing; a token that is there is parsed whatever it
// holds.
float nextFloat(ZTokenReader &tokens, float fallback) {
    return tokens.nextToken() ? parseFloat(tokens.token()) : fallback;
}

void setUpParticleSystem(VyResource *resource, VyResourceManager &) {
    // The cast holds because registerKind gives this kind a pool of VyParticleSystem objects.
    static_cast<VyParticleSystem *>(resource)->setDefaults();
}

}  // namespace

VyParticleSystem::VyParticleSystem() { setKind(kVyResourceParticleSystem); }

VyParticleSystem::~VyParticleSystem() = default;

// Returns the definition even when it is invalid, so callers get null only when the kind is not
// registered or the manager has no resource for the name.
VyParticleSystem *VyParticleSystem::get(VyResourceManager &manager, const char *name) {
    if (!manager.isKindRegistered(kVyResourceParticleSystem)) return nullptr;
    auto *definition = static_cast<VyParticleSystem *>(manager.getResource(name, kVyResourceParticleSystem, true));
    if (!definition) return nullptr;
    // Every emitter of such a definition shows nothing. (Its loading, maybe on another thread,
    // holds the reload lock.)
    bool invalid = false;
    {
        // The flag is copied under the lock, so that the warning is written after the lock has
        // been let go.
        std::lock_guard<std::recursive_mutex> guard(VyResource::reloadLock());
        invalid = definition->invalid;
    }
    // exchange hands back the old value, so only the first caller to find the definition invalid
    // logs it, even with several threads.
    if (invalid && !definition->m_invalidReported.exchange(true))
        KLog::warning("Particles", "%s is missing or holds no setting, its emitters show nothing", name);
    return definition;
}

bool VyParticleSystem::registerKind(VyResourceManager &manager) {
    VyResourceKindSetUp setUp;
    setUp.createPool = &VyResourcePoolOf<VyParticleSystem>::create;
    setUp.setUp = &setUpParticleSystem;
    return manager.registerKind(kVyResourceParticleSystem, setUp);
}

// Callers join the folder directly with a file name, so a configured folder has to end in its own
// slash.
const char *VyParticleSystem::particleFolder(const VyEngine *engine) {
    if (engine && engine->config().gameConfig)
        return engine->config().gameConfig->getText("paths.particles", kDefaultFolder);
    return kDefaultFolder;
}

// These values stand for every line a file leaves out, as parse touches only what its text names.
// Without further settings, spawns are 10 ticks apart over a duration of 100 ticks. The picture
// and the children are not touched.
void VyParticleSystem::setDefaults() {
    delayMin = delayMax = 0;
    duration = 100;
    loopLength = 0;
    spawnInterval = spawnInterval2 = 10;
    count = count2 = 1.0f;
    limit = shape = 0;
    std::fill(spreadX, spreadX + 4, 10.0f);
    std::fill(spreadY, spreadY + 4, 10.0f);
    std::fill(direction, direction + 4, 0.0f);
    std::fill(speed, speed + 4, 0.0f);
    accelX = accelY = 0.0f;
    lifeMin = lifeMax = 100;
    for (float *channel : {red, green, blue, alpha}) channel[0] = channel[1] = 1.0f;
    fadeIn = fadeOut = 0.25f;
    std::fill(sizeX, sizeX + 4, 0.0f);
    std::fill(sizeY, sizeY + 4, 0.0f);
    std::fill(rotation, rotation + 4, 0.0f);
    relativeSize = keepOwnerSize = ownerDirection = false;
    for (float *range : {wiggleAmplitudeX, wiggleAmplitudeY, wigglePeriodX, wigglePeriodY})
        std::fill(range, range + 4, 0.0f);
    wiggleX = wiggleY = false;
    std::fill(options, options + 26, 0);
    blendMode = 0;
    invalid = true;
}

void VyParticleSystem::load(VyResourceManager *manager) {
    VyResourceFile file;
    if (!path() || !file.readFile(path())) {
        // A failed read leaves the earlier settings in place and only marks the definition as
        // unusable.
        invalid = true;
        clearStoredTime();
        return;
    }
    parse(manager, file.data);
}

// The children stay here, unlike in freeData. The next parse then reads the picture again but
// skips the child lines, so the list does not double.
void VyParticleSystem::unload(VyResourceManager *) { m_picture.reset(); }

void VyParticleSystem::freeData() {
    m_picture.reset();
    m_children.clear();
}

// Returns the number of setting lines read. Lines without a token or with an unknown letter are
// skipped, and child lines are handled but not counted, so a text with nothing but children leaves
// the definition invalid.
int VyParticleSystem::parse(VyResourceManager *manager, const char *text) {
    if (t_nesting >= kMaxNesting) {
        KLog::error("Particles", "%s nests child definitions too deep", name() ? name() : "");
        invalid = true;
        return 0;
    }
    // Every way out after this line has to lower the count again, or later loads on this thread
    // would reach the limit too early.
    t_nesting++;
    // Taken before the first line is read: a picture or children from an earlier parse are kept,
    // while several picture lines within one text replace each other and the last one wins.
    const bool hadPicture = m_picture != nullptr;
    const bool hadChildren = !m_children.empty();
    bool sawAmplitudeX = false, sawAmplitudeY = false, sawPeriodX = false, sawPeriodY = false;
    int linesRead = 0;

    ZLineReader lines;
    lines.setText(text);
    ZTokenReader tokens;
    while (lines.readLine()) {
        tokens.setText(lines.line());
        if (!tokens.nextToken()) continue;
        const std::string first = tokens.token();
        const char letter = first[0];
        bool counted = true;
        switch (letter) {
            case 'Q': {
                const float minimum = nextFloat(tokens, 0.0f);
                const float maximum = nextFloat(tokens, minimum);
                // One number sets both ends of the delay: "Q 0.5" gives 50 to 50 ticks, a duration
                // of 100 and a loop length of 0.
                delayMin = std::max(0, secondsToTicks(minimum));
                delayMax = std::max(0, secondsToTicks(maximum));
                duration = secondsToTicks(nextFloat(tokens, 1.0f));
                loopLength = secondsToTicks(nextFloat(tokens, 0.0f));
                break;
            }
            case 'E':
                if (tokens.nextToken()) {
                    const float rate = parseFloat(tokens.token());
                    // A rate of 30 per second gives 100 / 30 = 3.33, so 3 ticks between spawns. A
                    // single rate serves both intervals, and a line without a number keeps the old
                    // ones.
                    spawnInterval = intervalOf(rate);
                    spawnInterval2 = intervalOf(nextFloat(tokens, rate));
                }
                break;
            case 'C':
                count = nextFloat(tokens, 0.0f);
                count2 = nextFloat(tokens, count);
                break;
            case 'Z': limit = tokens.nextInt(0); break;
            case 'H': shape = tokens.nextInt(0); break;
            case 'S': tokens.readRanges(1.0f, spreadX[0], spreadX[1], spreadX[2], spreadX[3]); break;
            case 'T':
                // The letter T serves three settings: TS with X or Y is a wiggle amplitude, TF
                // with X or Y a wiggle period, and anything else the vertical spread.
                if (first.size() >= 3 && (first[1] == 'S' || first[1] == 'F') && (first[2] == 'X' || first[2] == 'Y')) {
                    const bool x = first[2] == 'X';
                    if (first[1] == 'S') {
                        float *range = x ? wiggleAmplitudeX : wiggleAmplitudeY;
                        tokens.readRanges(1.0f, range[0], range[1], range[2], range[3]);
                        (x ? sawAmplitudeX : sawAmplitudeY) = true;
                    } else {
                        float *range = x ? wigglePeriodX : wigglePeriodY;
                        // Periods are scaled by the 100 ticks of a second, while amplitudes keep
                        // their size.
                        tokens.readRanges(100.0f, range[0], range[1], range[2], range[3]);
                        (x ? sawPeriodX : sawPeriodY) = true;
                    }
                } else {
                    tokens.readRanges(1.0f, spreadY[0], spreadY[1], spreadY[2], spreadY[3]);
                }
                break;
            case 'D': tokens.readRanges(1.0f, direction[0], direction[1], direction[2], direction[3]); break;
            // Speeds are given per second and kept per tick: 50 becomes 0.5.
            case 'V': tokens.readRanges(0.01f, speed[0], speed[1], speed[2], speed[3]); break;
            case 'W':
                // An acceleration is per second squared, hence the factor 1 / (100 * 100): 200
                // becomes 0.02 per tick squared.
                accelX = nextFloat(tokens, 0.0f) * 0.0001f;
                // A missing second number copies accelX, which is already scaled.
                accelY = tokens.nextToken() ? parseFloat(tokens.token()) * 0.0001f : accelX;
                break;
            case 'L':
                if (tokens.nextToken()) {
                    lifeMin = secondsToTicks(parseFloat(tokens.token()));
                    lifeMax = tokens.nextToken() ? secondsToTicks(parseFloat(tokens.token())) : lifeMin;
                }
                break;
            case 'R': tokens.readColorRange(red[0], red[1]); break;
            case 'G': tokens.readColorRange(green[0], green[1]); break;
            case 'B': tokens.readColorRange(blue[0], blue[1]); break;
            case 'A': tokens.readColorRange(alpha[0], alpha[1]); break;
            case 'F':
                // A number missing on this line means 0.2, whereas a file without the line keeps
                // the 0.25 of setDefaults.
                fadeIn = nextFloat(tokens, 0.2f);
                fadeOut = nextFloat(tokens, 0.2f);
                break;
            case 'X': tokens.readRanges(1.0f, sizeX[0], sizeX[1], sizeX[2], sizeX[3]); break;
            case 'Y': tokens.readRanges(1.0f, sizeY[0], sizeY[1], sizeY[2], sizeY[3]); break;
            case 'N': tokens.readRanges(1.0f, rotation[0], rotation[1], rotation[2], rotation[3]); break;
            case 'M':
            case 'K':
            case 'U':
                if (tokens.nextToken()) {
                    // Only the number 1 switches the flag on; any other number switches it off.
                    const bool on = parseInt(tokens.token()) == 1;
                    (letter == 'M' ? relativeSize : letter == 'K' ? keepOwnerSize : ownerDirection) = on;
                }
                break;
            case 'I':
                if (!hadPicture) readPicture(manager, lines.line());
                break;
            case 'P':
                counted = false;
                if (!hadChildren && tokens.nextToken()) readChild(manager, tokens.token());
                break;
            case 'O':
                if (tokens.nextToken()) {
                    const char option = tokens.token()[0];
                    const int value = tokens.nextInt(0);
                    // "O C 5" sets options[2] to 5. The range check keeps the index within the 26
                    // entries.
                    if (option >= 'A' && option <= 'Z') options[option - 'A'] = value;
                }
                break;
            // The small letter is the blend mode, the capital B the blue channel, so case matters
            // here.
            case 'b':
                blendMode = tokens.nextInt(0);
                // The line may stand before or after the picture line: an existing picture is
                // changed here, and a later one takes the mode in readPicture.
                if (m_picture) m_picture->blendMode = int8_t(blendMode);
                break;
            default: counted = false; break;
        }
        if (counted) linesRead++;
    }

    if (linesRead > 0) {
        auto moving = [](const float range[4]) { return range[1] != 0.0f || range[3] != 0.0f; };
        // An axis wiggles only if this text holds both its amplitude and its period line and
        // neither range is still, so values left from an earlier parse do not switch it on.
        wiggleX = sawAmplitudeX && sawPeriodX && moving(wiggleAmplitudeX) && moving(wigglePeriodX);
        wiggleY = sawAmplitudeY && sawPeriodY && moving(wiggleAmplitudeY) && moving(wigglePeriodY);
    }
    invalid = linesRead == 0;
    t_nesting--;
    return linesRead;
}

void VyParticleSystem::readPicture(VyResourceManager *manager, const char *line) {
    VyEngine *engine = manager ? manager->engine() : nullptr;
    ZTokenReader tokens(line);
    tokens.nextToken();  // the letter
    if (!engine || !tokens.nextToken()) return;
    const std::string pictureName = tokens.token();
    std::string folder = particleFolder(engine);
    const size_t length = pictureName.size();
    // The length test makes sure that something stands before the ending.
    if (length > 5 && pictureName.compare(length - 5, 5, ".anim") == 0) {
        // The animation reader puts its own '/' between folder and name.
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        auto image = std::make_unique<VyAnimatedImage>();
        image->load(*engine, folder.c_str(), pictureName.c_str());
        m_picture = std::move(image);
    } else {
        auto image = std::make_unique<VySceneImage>();
        image->setImage(*engine, (folder + pictureName).c_str());
        // Grid numbers come straight from the file, so they are held between 0 and kMaxCells; a
        // missing one is 0.
        image->rows = std::clamp(tokens.nextInt(0), 0, kMaxCells);
        image->columns = std::clamp(tokens.nextInt(0), 0, kMaxCells);
        image->firstFrame = tokens.nextInt(0);
        image->fps = nextFloat(tokens, 0.0f);
        image->delay = secondsToTicks(nextFloat(tokens, 0.0f));
        m_picture = std::move(image);
    }
    m_picture->blendMode = int8_t(blendMode);
}

void VyParticleSystem::readChild(VyResourceManager *manager, const char *childName) {
    if (!manager) return;
    const std::string childPath = std::string(particleFolder(manager->engine())) + childName;
    VyParticleSystem *child = get(*manager, childPath.c_str());
    if (!child) return;
    // Checked before the child is added, and true also when the child is this definition itself.
    // Without it a loop of children would make reaches, acquireImages and releaseImages recurse
    // without end.
    if (child->reaches(this)) {
        KLog::error("Particles", "%s names itself through its child %s", name() ? name() : "", childPath.c_str());
        return;
    }
    m_children.push_back(child);
}

bool VyParticleSystem::reaches(const VyParticleSystem *other) const {
    if (other == this) return true;
    for (const VyParticleSystem *child : m_children)
        if (child->reaches(other)) return true;
    return false;
}

// A child that is listed twice is acquired twice. releaseImages walks the same list, so the calls
// pair up as long as the picture and children do not change in between.
void VyParticleSystem::acquireImages() {
    if (m_picture) m_picture->acquire();
    for (VyParticleSystem *child : m_children) child->acquireImages();
}

void VyParticleSystem::releaseImages() {
    if (m_picture) m_picture->release();
    for (VyParticleSystem *child : m_children) child->releaseImages();
}
