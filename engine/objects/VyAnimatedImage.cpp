/*
 * Turns the text of an animation file into lists of textures and shows one of them by time. load
 * reads the file and hands its text to parse, which opens animations and sends frame lines through
 * addFrames to addFrame. At draw time frameRect picks the frame for the given tick and stores it
 * in the current animation; texture, graphic and draw then use that stored frame, so frameRect has
 * to run first. acquire and release walk the same frame lists, which must not be rebuilt between
 * the two.
 */
#include "engine/objects/VyAnimatedImage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/base/VyResourceFile.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/base/ZTextReaders.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyDrawnElement.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KLog.h"

namespace {

// True for an optional '-', digits and at most one '.', with at least one digit: the texts the
// number readings take at face value.
bool isPlainNumber(const char *text) {
    // "-.5" and "12." pass; "-", "." and an empty text fail for want of a digit, and "1.2.3" fails
    // at its second dot.
    if (*text == '-') text++;
    bool digit = false, dot = false;
    for (; *text; text++) {
        if (*text >= '0' && *text <= '9') digit = true;
        else if (*text == '.' && !dot) dot = true;
        else return false;
    }
    return digit;
}

}  // namespace

VyAnimatedImage::~VyAnimatedImage() { clearAnimations(); }

void VyAnimatedImage::clearAnimations() {
    animations.deleteElements();
    current = nullptr;
}

VyAnimatedImage::Animation *VyAnimatedImage::addAnimation(const char *animationName) {
    auto *animation = new Animation;
    // A name longer than the array is cut to 99 characters, and setAnimation compares against the
    // cut form.
    std::snprintf(animation->name, sizeof animation->name, "%s", animationName);
    animations.append(animation);
    current = animation;
    return animation;
}

bool VyAnimatedImage::load(VyEngine &engine, const char *folderName, const char *file) {
    m_engine = &engine;
    ZStringTable &strings = ZStringTable::instance();
    folder = strings.intern(folderName ? folderName : "");
    fileName = strings.intern(file ? file : "");
    // The old animations go before the read is tried, so a failed load leaves an empty image
    // rather than the previous one.
    clearAnimations();
    const std::string path = std::string(folder) + "/" + fileName;
    VyResourceFile contents;
    if (!file || !contents.readFile(path.c_str())) {
        KLog::error("Animation file", "cannot read %s", path.c_str());
        return false;
    }
    parse(engine, folder, path.c_str(), contents.data);
    return true;
}

void VyAnimatedImage::parse(VyEngine &engine, const char *folderName, const char *path, const char *text) {
    m_engine = &engine;
    // A null folderName keeps the folder of an earlier call, and the line after it makes sure
    // there is at least an empty one.
    if (folderName) folder = ZStringTable::instance().intern(folderName);
    if (!folder) folder = ZStringTable::instance().intern("");
    clearAnimations();
    // Settings and frame lines that come before any "Animation" line land in this one.
    Animation *animation = addAnimation("default");

    ZLineReader lines;
    lines.setText(text);
    char key[ZTokenReader::kMaxToken + 1];
    while (lines.readLine()) {
        ZTokenReader tokens(lines.line(), '=');
        if (!tokens.nextToken()) continue;
        std::snprintf(key, sizeof key, "%s", tokens.token());
        const bool hasValue = tokens.nextToken();
        const char *value = hasValue ? tokens.token() : nullptr;
        const int line = lines.linesRead();

        if (std::strcmp(key, "Duration") == 0) {
            if (hasValue && !isPlainNumber(value))
                KLog::error("Animation file", "%s line %d: duration \"%s\" is not a number", path, line, value);
            // A value that is not a plain number is logged but still goes through parseFloat. An
            // animation with no Duration line at all keeps 0, which makes chooseFrame hold its
            // first frame.
            animation->duration = hasValue ? parseFloat(value) : 1.0f;
        } else if (std::strcmp(key, "Loops") == 0) {
            animation->looping = hasValue ? parseInt(value) == 1 : true;
        } else if (std::strcmp(key, "Animation") == 0) {
            // A nameless line and "default" both open nothing, so the lines that follow go on
            // filling the animation that is open at that point.
            if (!hasValue) KLog::error("Animation file", "%s line %d: animation without a name", path, line);
            else if (std::strcmp(value, "default") != 0) animation = addAnimation(value);
        } else {
            addFrames(engine, *animation, path, key, value, line);
        }
    }
    for (Animation *each : animations) {
        if (each->frames.count() == 0)
            KLog::error("Animation file", "%s: animation \"%s\" has no frames", path, each->name);
    }
    // addAnimation left current on the last animation read; playback starts with the first.
    current = animations.count() > 0 ? animations[0] : nullptr;
}

void VyAnimatedImage::addFrames(VyEngine &engine, Animation &animation, const char *path, const char *key,
                                const char *value, int lineNumber) {
    std::string framePath = std::string(folder ? folder : "") + "/" + key;
    // Where the key begins in the joined path. Changing backslashes below swaps one character for
    // one, so this position stays right.
    const size_t keyStart = framePath.size() - std::strlen(key);
    for (char &c : framePath)
        if (c == '\\') c = '/';

    if (!value) {
        addFrame(engine, animation, framePath.c_str(), path, lineNumber);
        return;
    }
    // "x3" adds the same texture three times, which holds it on screen for three shares of the
    // duration. A count of zero or less adds nothing.
    if (value[0] == 'x') {
        int count = parseInt(value + 1);
        if (count > kMaxFrames) {
            KLog::error("Animation file", "%s line %d: %d repeats of %s, kept %d", path, lineNumber, count, key,
                        kMaxFrames);
            count = kMaxFrames;
        }
        // Stopping at the limit here keeps addFrame from logging its own message for every frame
        // left over.
        for (int k = 0; k < count && animation.frames.count() < kMaxFrames; k++)
            addFrame(engine, animation, framePath.c_str(), path, lineNumber);
        return;
    }

    // "first:last" or "first"; each number is read on its own.
    const char *colon = std::strchr(value, ':');
    const std::string firstText = colon ? std::string(value, size_t(colon - value)) : std::string(value);
    // "3:7" gives 3 and 7; "5" gives 5 and 5, a range of one frame.
    const int first = parseInt(firstText.c_str());
    const int last = colon ? parseInt(colon + 1) : first;
    // A negative first number means the name is used as written, so it needs no "xx".
    if (first < 0) {
        addFrame(engine, animation, framePath.c_str(), path, lineNumber);
        return;
    }
    // The frame number goes in place of the "xx" of the texture name (not of the folder).
    const size_t marker = framePath.find("xx", keyStart);
    if (marker == std::string::npos) {
        char report[VyEngine::kMaxReportText + 1];
        std::snprintf(report, sizeof report,
                      "ERROR FOR AIMATION DEFINITION IN %s: Texture name must have defined xx substring.", path);
        engine.reportError(report);
        KLog::error("Animation file", "%s line %d: texture name %s has no xx for its frame numbers", path, lineNumber,
                    key);
        return;
    }
    if (last < first) {
        KLog::error("Animation file", "%s line %d: frame range %d:%d is empty", path, lineNumber, first, last);
        return;
    }
    // Widened to 64 bits because last - first + 1 can pass the range of int when last is very
    // large.
    if (int64_t(last) - first + 1 > kMaxFrames)
        KLog::error("Animation file", "%s line %d: frame range %d:%d is too long, kept %d frames", path, lineNumber,
                    first, last, kMaxFrames);
    const std::string head = framePath.substr(0, marker), tail = framePath.substr(marker + 2);
    char frameName[4096];
    // The 64-bit counter can step past the largest int, so the loop ends even when last is that
    // value. For "walkxx.png" and 8:10 the names are walk08.png, walk09.png and walk10.png; 100
    // would take three digits.
    for (int64_t k = first; k <= last && animation.frames.count() < kMaxFrames; k++) {
        std::snprintf(frameName, sizeof frameName, "%s%02lld%s", head.c_str(), static_cast<long long>(k), tail.c_str());
        addFrame(engine, animation, frameName, path, lineNumber);
    }
}

void VyAnimatedImage::addFrame(VyEngine &engine, Animation &animation, const char *frameName, const char *path,
                               int lineNumber) {
    if (animation.frames.count() >= kMaxFrames) {
        KLog::error("Animation file", "%s line %d: animation \"%s\" has more than %d frames", path, lineNumber,
                    animation.name, kMaxFrames);
        return;
    }
    VyTexture *texture = VyResources::texture(engine, ZStringTable::instance().intern(frameName), true);
    // A texture that could not be had is left out, so the list never holds null here, and the
    // frames that remain each get a longer share of the duration.
    if (texture) animation.frames.append(texture);
}

bool VyAnimatedImage::setAnimation(const char *animationName) {
    if (!animationName) return false;
    for (int i = 0; i < animations.count(); i++)
        if (std::strcmp(animations[i]->name, animationName) == 0) return setAnimation(i);
    return false;
}

bool VyAnimatedImage::setAnimation(int index) {
    if (index < 0 || index >= animations.count()) return false;
    Animation *animation = animations[index];
    // The animation being left is rewound too, so a finished one-shot is ready to play when it is
    // next chosen.
    if (current) {
        current->frame = 0;
        current->finished = false;
    }
    animation->frame = 0;
    animation->finished = false;
    current = animation;
    return true;
}

int VyAnimatedImage::period(const Animation &animation) const {
    // A duration of 0.6 gives 60 ticks. Anything that rounds to zero or below gives 0, which
    // callers must test before dividing by it.
    const int ticks = roundToInt(animation.duration * 100.0f);
    return ticks > 0 ? ticks : 0;
}

void VyAnimatedImage::chooseFrame(int time) {
    Animation *animation = current;
    // A one-shot that has reached its last frame holds it, whatever the time, until setAnimation
    // clears the flag.
    if (!animation || (!animation->looping && animation->finished)) return;
    const int count = animation->frames.count();
    const int cycle = period(*animation);
    // Without frames or without a period (duration 0) there is no time span to divide: the
    // first frame shows.
    if (count == 0 || cycle < 1) {
        animation->frame = 0;
    } else {
        // The position in the whole ticks of the pass, over a frame's share of the pass in float
        // ticks: 0.6 s is 60.000004 ticks, so its second frame starts at tick 21, not 20.
        const float pass = animation->duration * 100.0f;
        // The remainder takes the sign of time, so a negative time is mirrored: -5 in a cycle of
        // 60 gives 5.
        const int64_t position = std::llabs(int64_t(time) % cycle);
        // With 0.6 s and 6 frames, time 85 is position 25; a frame's share is about 10 ticks, so
        // the result is just under 2.5 and frame 2 shows.
        const float frame = float(position) / (pass / float(count));
        // The clamp keeps the index inside the list should float rounding bring the quotient up to
        // count.
        animation->frame = frame >= float(count) ? count - 1 : int(frame);
    }
    // Looping animations get the flag as well, but the test at the top ignores it for them. A list
    // of one frame is finished the first time it is shown.
    if (count > 0 && animation->frame == count - 1) animation->finished = true;
}

VyTexture *VyAnimatedImage::texture() {
    const Animation *animation = current;
    if (!animation) return nullptr;
    // An animation without frames fails this test even at frame 0, so each call for its texture
    // ends in the error report.
    if (animation->frame >= 0 && animation->frame < animation->frames.count())
        return animation->frames[animation->frame];
    if (m_engine) {
        char report[VyEngine::kMaxReportText + 1];
        std::snprintf(report, sizeof report, "Error i anim file: %s", fileName ? fileName : "");
        m_engine->reportError(report);
    }
    return nullptr;
}

KGraphic *VyAnimatedImage::graphic() {
    VyTexture *shown = texture();
    return shown ? shown->graphic : nullptr;
}

void VyAnimatedImage::frameRect(int time, float rect[4], bool) {
    // Without a current animation the caller's rect is left as it was.
    if (!current) return;
    // The frame has to be chosen before texture() is asked, since texture() only reads the stored
    // index.
    chooseFrame(time);
    const VyTexture *shown = texture();
    const bool loaded = shown && shown->graphic;
    rect[0] = rect[1] = 0.0f;
    rect[2] = loaded ? shown->width : 0.0f;
    rect[3] = loaded ? shown->height : 0.0f;
}

bool VyAnimatedImage::loopPosition(int time, int *position) {
    if (!current) return false;
    const int cycle = period(*current);
    // Computed from the time alone: it keeps cycling after a one-shot has finished and its picture
    // stands still.
    if (position) *position = cycle >= 1 ? int(std::llabs(int64_t(time) % cycle)) : 0;
    return true;
}

void VyAnimatedImage::acquire() {
    VyResourceManager *manager = m_engine ? m_engine->resourceManager() : nullptr;
    if (!manager) return;
    for (Animation *animation : animations) {
        // Taken by reference so that a fallback texture replaces the entry in the list; release
        // then gives back the texture that is really held.
        for (VyTexture *&frame : animation->frames) {
            manager->acquire(frame);
            // A sprite no atlas could give falls back to its own file.
            if (frame->kind() == kVyResourceAtlasTexture && !frame->graphic) {
                // The use of the failed sprite is returned before the entry changes. If there is
                // no plain texture either, the same sprite is acquired again, so each entry still
                // ends with one use.
                manager->release(frame);
                if (VyTexture *plain = VyTexture::get(*manager, frame->name(), true)) frame = plain;
                manager->acquire(frame);
            }
        }
    }
}

void VyAnimatedImage::release() {
    VyResourceManager *manager = m_engine ? m_engine->resourceManager() : nullptr;
    if (!manager) return;
    for (Animation *animation : animations)
        for (VyTexture *frame : animation->frames) manager->release(frame);
}

void VyAnimatedImage::draw(VyDrawnElement *element, float alpha, const float source[8], const float destination[8]) {
    VyTexture *shown = texture();
    if (!m_engine || !shown || !shown->graphic) return;
    // The flips are applied to a copy because the caller's corners are const.
    float s[8];
    std::memcpy(s, source, sizeof s);
    applyFlips(element, s);
    float colour[4];
    renderableColour(element, alpha, colour);
    VyTexture::bindTexture(m_engine, shown, blendMode);
    shown->graphic->setBlitColor(colour[0], colour[1], colour[2], colour[3]);
    shown->drawQuad(m_engine, s, destination);
}

void VyAnimatedImage::collectResourceNames(ZArray<const char *, 0> &names) {
    // A texture repeated by "xN" or listed in several animations is collected once.
    for (Animation *animation : animations)
        for (VyTexture *frame : animation->frames) names.addUnique(frame->name());
}
