/*
 * Turns a list of text commands into engine input, frame by frame, and writes down what the game
 * then shows, plays and holds. Each frame, `frame` takes the pointer over, logs new sounds, lets
 * `step` work through waits, queued pointer steps and commands, and last has `holdTicks` limit the
 * frame's content ticks. `frameDrawn` follows, because a screenshot needs the finished picture.
 * `m_stepRan`, `m_waitTicks`, `m_waitFrames` and `m_pendingShot` carry an unfinished command from
 * one frame to the next. A command that fails goes through `fail`, which stops the replay and asks
 * the engine to quit.
 */
#include "engine/replay/VyInputReplay.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/app/VySplashScreen.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyVariableSet.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/media/VySound.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/gameplay/VyInventoryItem.h"
#include "framework/graphics/KGraphic.h"
#include "framework/image/KImage.h"
#include "framework/sound/KSound.h"
#include "framework/system/KRandom.h"
#include "framework/system/KFrameTrace.h"
#include "framework/system/KLog.h"
#include "framework/window/KInput.h"
#include "framework/window/KWindow.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kReplayVariable = "VY_INPUT_REPLAY";
constexpr const char *kOutVariable = "VY_INPUT_REPLAY_OUT";
constexpr const char *kTraceVariable = "VY_FRAME_TRACE";
constexpr int kDefaultUntilFrames = 600;

// Splits on any run of blanks, so a blank line gives an empty list, which `runCommand` skips. No
// word in the result is empty, which lets callers read a word's first character unchecked.
std::vector<std::string> words(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}

// Accepts a whole decimal number from 0 to 1000000. `end` must reach the end of the text, so "12x"
// is refused, and a number too big for `long` comes back saturated and fails the range test. `out`
// is written only on success, so a caller's default survives a bad count.
bool parseCount(const std::string &text, int &out) {
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || value < 0 || value > 1000000) return false;
    out = int(value);
    return true;
}

// A hidden element counts as absent, and a null scene gives null, so callers pass on a scene
// lookup's result unchecked.
ZSceneElement *shownIn(VyScene *scene, const std::string &name) {
    if (!scene) return nullptr;
    ZSceneElement *element = scene->findElement(name.c_str());
    return element && element->isVisible() ? element : nullptr;
}

// Walks from the back of the list, where the topmost popup is. A popup that is closing is passed
// over even while its elements are still visible.
ZSceneElement *shownInPopups(const std::vector<std::unique_ptr<ZMiniSceneInfo>> &stack, const std::string &name) {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if ((*it)->scene && (*it)->state != ZMiniSceneInfo::kClosing)
            if (ZSceneElement *element = shownIn((*it)->scene, name)) return element;
    return nullptr;
}

// The keys a replay presses, as the window sends them (KInput::postKeyTap): the key message with
// the key's scan code, the character it types, then the key's release. A text box reads the
// messages; the engine's input producer reads Escape's tap at its next reading, once.
struct ReplayKey {
    const char *name;
    int keyCode;  // the framework's key code
    uint32_t scanCode;
    char16_t character;
};
constexpr ReplayKey kKeys[] = {
    {"RETURN", VyInputSnapshot::kKeyEnter, 0x1C, u'\r'},
    {"BACKSPACE", 22 /* the framework's Backspace */, 0x0E, u'\b'},
    {"ESCAPE", VyInputSnapshot::kKeyEscape, 0x01, char16_t(0x1B)},
};

// Null when the engine has no host; the callers turn that into a failed command.
KWindow *hostWindow(VyEngine &engine) { return engine.host() ? engine.host()->hostWindow() : nullptr; }

// What follows the command's word and one blank, kept as written (blanks inside and at the end too).
std::string textAfterVerb(const std::string &line) {
    // The line must hold at least one word, as every line `runCommand` passes does. For "type  a
    // b" the verb ends at index 4 and the result starts at index 5, so the second blank is kept: "
    // a b". A line with the verb alone gives an empty text.
    const size_t verb = line.find_first_not_of(" \t");
    const size_t text = verb == std::string::npos ? line.size() : line.find_first_of(" \t", verb);
    return text == std::string::npos ? std::string() : line.substr(text + 1);
}

// Returns false on a failed write or rename and leaves the reporting to the caller. The inner
// block closes the stream before the rename, so the buffered bytes are out and no open handle
// holds the file.
bool writeBytes(const fs::path &path, const uint8_t *data, size_t size) {
    // Written beside and renamed, so that a reader never sees half a file.
    const fs::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
        if (!out) return false;
    }
    // With an error code `rename` reports a failure instead of throwing, so it becomes an ordinary
    // false result.
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

}  // namespace

// The first hit wins, so an element in a popup hides one of the same name in the main scene or the
// HUD.
ZSceneElement *replayFindShownElement(VyContent &content, const std::string &name) {
    if (ZSceneElement *element = shownInPopups(content.stack().popups().upper(), name)) return element;
    if (ZSceneElement *element = shownInPopups(content.stack().popups().lower(), name)) return element;
    if (ZSceneElement *element = shownIn(content.mainScene(), name)) return element;
    return shownIn(content.findScene("hud"), name);
}

namespace {

// The point a click on NAME goes to: the middle of the element, or of the inventory item "^ITEM"
// in the bar; false when it is not shown.
bool replayTarget(VyContent &content, const std::string &name, float &x, float &y) {
    // The caret is only a marker and is cut off before the lookup. An item with a count of 0 or no
    // width has no place to click, so it is treated as not shown.
    if (name[0] == '^') {
        VyInventory *inventory = VyInventory::of(content);
        VyInventoryItem *item = inventory ? inventory->findItem(name.c_str() + 1) : nullptr;
        if (!item || item->getCount() <= 0 || item->width <= 0.0f) return false;
        x = item->centreX();
        y = item->centreY();
        return true;
    }
    ZSceneElement *element = replayFindShownElement(content, name);
    if (!element) return false;
    // The box holds two opposite corners: x at 0 and 2, y at 1 and 3. Corners at x 100 and 300
    // give a middle of 200.
    float box[4];
    element->effectTarget().screenBounds(*element, box);
    x = (box[0] + box[2]) * 0.5f;
    y = (box[1] + box[3]) * 0.5f;
    return true;
}

// `strtof` also reads words such as "inf" and "nan"; the finite test refuses them, so `takeTarget`
// goes on to treat them as names. The limit of a million keeps the later conversion to whole
// pixels well inside an int.
bool parseCoordinate(const std::string &text, float &out) {
    char *end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end || !std::isfinite(value) || std::fabs(value) > 1.0e6f) return false;
    out = value;
    return true;
}

// The target that starts at command[at]: two numbers (a point in game coordinates) or a name.
// Moves `at` past it; the error is empty when it was found, else says what was not.
struct ReplayPoint {
    float x = 0.0f, y = 0.0f;
    std::string error;
};
ReplayPoint takeTarget(VyContent *content, const std::vector<std::string> &command, size_t &at) {
    ReplayPoint point;
    if (at >= command.size()) {
        point.error = "no target";
        return point;
    }
    // Two numbers in a row are read as a point before any name is tried. In "drag 10 20 door 5"
    // the first target takes two words and the second takes "door", since "door" is no number; the
    // 5 is left for the step count.
    if (at + 1 < command.size() && parseCoordinate(command[at], point.x) && parseCoordinate(command[at + 1], point.y)) {
        at += 2;
        return point;
    }
    // The word is consumed whether or not it is found; callers look at `error` before they use the
    // point or read further.
    const std::string &name = command[at++];
    if (!content || !replayTarget(*content, name, point.x, point.y))
        point.error = "no " + std::string(name[0] == '^' ? "item " : "element ") + name + " shown";
    return point;
}

}  // namespace

void VyInputReplay::prepare() {
    if (!std::getenv(kReplayVariable)) return;
    // These settings have to be in place before the splash and the window's input start, which is
    // earlier than the replay object first gets a frame.
    VySplashScreen::setSkipInput([] { return true; });
    KInput::touchEmulation = true;
    if (const char *trace = std::getenv(kTraceVariable); trace && *trace) KFrameTrace::start();
}

std::unique_ptr<VyInputReplay> VyInputReplay::fromEnvironment() {
    const char *file = std::getenv(kReplayVariable);
    if (!file || !*file) return nullptr;
    std::vector<std::string> lines;
    std::ifstream in(file);
    if (!in) {
        KLog::error("Replay", "cannot read %s", file);
        // No command is called "fail", so `runCommand` reaches its last line and ends the game
        // through the usual error path. The read loop below adds nothing, because the stream is
        // already in a failed state.
        lines.push_back("fail");
    }
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const char *out = std::getenv(kOutVariable);
    return std::make_unique<VyInputReplay>(std::move(lines),
                                           out && *out ? fs::path(out) : fs::path(file).parent_path());
}

VyInputReplay::VyInputReplay(std::vector<std::string> lines, fs::path outFolder)
    : m_lines(std::move(lines)), m_out(std::move(outFolder)) {}

// The order matters: `holdTicks` comes last because it reads the waits and steps that `step` has
// just set. While a screenshot is pending no command runs, so the picture shows the state its
// command asked for. Sounds are still logged after the replay is done.
void VyInputReplay::frame(VyEngine &engine) {
    engine.input().takeOverPointer();
    if (KFrameTrace::isOn()) labelTracedFrame(engine);
    listenForSounds(engine);
    if (!m_done && m_pendingShot.empty()) step(engine);
    holdTicks(engine);
}

void VyInputReplay::holdTicks(VyEngine &engine) {
    auto *content = VyContent::of(engine.packages().current());
    if (!content || m_done) return;
    // 0 means no limit: a wait of frames, or a replay with nothing under way, lets the frame run
    // the ticks it owes.
    int allowed = 0;
    if (m_stepRan || !m_pendingShot.empty()) allowed = 1;
    else if (m_waitTicks > 0) allowed = m_waitTicks;
    if (allowed == 0) return;
    const int frameTicks = engine.host() ? engine.host()->frameTickCount() : 1;
    // A number of ticks already forced on the content takes the place of the host's count. The
    // limit only lowers it: with 3 ticks left of a wait and 4 due, the frame runs 3; with 2 due it
    // is left alone.
    const int due = content->stack().forcedTicks() != 0 ? content->stack().forcedTicks() : frameTicks;
    if (due > allowed) content->stack().setForcedTicks(allowed);
}

// Compares every loaded sound with what the last frame saw, then replaces both records whole, so
// sounds that were unloaded drop out. `heard` allows one log line per name and frame, even when
// two sounds share the name.
void VyInputReplay::listenForSounds(VyEngine &engine) {
    if (!engine.resourceManager()) return;
    std::set<std::string> playing;
    std::set<std::string> heard;
    std::map<const KSound *, uint32_t> starts;
    engine.resourceManager()->forEachResource(kVyResourceSound, [&](VyResource *resource) {
        const auto *sound = static_cast<VySound *>(resource);
        if (!sound->sound) return;
        // A short sound may start and end between two frames of a loaded machine: it was heard
        // when it started since the last frame, even if it no longer plays, and when it started
        // again while it still played. Two contents may each hold a sound of one name, so the
        // counts are kept by sound, not by name.
        const uint32_t count = sound->sound->startCount();
        // The pointer serves only as a key and is never followed later, so an entry may outlive
        // its sound until the next frame replaces the map.
        starts[sound->sound] = count;
        const auto before = m_starts.find(sound->sound);
        // A sound not seen before is compared with 0, so one that was loaded and started between
        // two frames is still heard. With 3 starts at the last frame and 4 now, it is logged even
        // if it has already gone quiet.
        const bool startedSince = count > (before == m_starts.end() ? 0u : before->second);
        const bool playingNow = sound->sound->isPlaying();
        if (playingNow) playing.insert(sound->name());
        if ((startedSince || (playingNow && !m_playing.count(sound->name()))) && heard.insert(sound->name()).second)
            KLog::info("Replay", "heard %s", sound->name());
    });
    m_playing = std::move(playing);
    m_starts = std::move(starts);
}

bool VyInputReplay::typeText(VyEngine &engine, const std::string &text) {
    return hostWindow(engine) && KInput::postText(text.c_str());
}

// Names are matched exactly, capitals included. An unknown name gives false just as a missing
// window does, and `runCommand` ends the replay for either.
bool VyInputReplay::pressKey(VyEngine &engine, const std::string &name) {
    for (const ReplayKey &key : kKeys)
        if (name == key.name)
            return hostWindow(engine) &&
                   KInput::postKeyTap(KInput::virtualKeyOf(key.keyCode), key.scanCode, key.character);
    return false;
}

// Pictures are noted after each drawn frame, so those loaded during the draw are counted. The
// pending shot is cleared only after writing, since `writeScreenshot` reads its names from it;
// clearing it lets `step` go on in the next frame.
void VyInputReplay::frameDrawn(VyEngine &engine) {
    if (m_listPictures) notePictures(engine);
    if (m_pendingShot.empty()) return;
    writeScreenshot(engine);
    m_pendingShot.clear();
}

// Returns false so that a caller can hand it straight on as "stop running commands". `m_next` has
// already moved past the failing line, so it equals that line's number counted from 1, also for an
// `until` or a screenshot that fails frames later.
bool VyInputReplay::fail(VyEngine &engine, const std::string &text) {
    KLog::error("Replay", "line %zu: %s", m_next, text.c_str());
    m_done = true;
    engine.runState().quitRequested = true;
    return false;
}

// Each call uses up the ticks it reports, so a second call in the same frame gives 0. `step`
// relies on that when an `until` calls it again from inside a command.
int VyInputReplay::ticksPassed(VyEngine &engine) {
    auto *content = VyContent::of(engine.packages().current());
    if (!content) return 0;
    // A content swapped in has run none of its ticks yet this frame: counting starts from it.
    if (content != m_countedContent) {
        m_countedContent = content;
        m_countedTicks = content->tickCount();
        return 0;
    }
    const int passed = content->tickCount() - m_countedTicks;
    m_countedTicks = content->tickCount();
    // A tick count that went backwards is reported as no ticks rather than a negative number,
    // which would lengthen a wait.
    return std::max(passed, 0);
}

// A true result tells `step` to leave the frame alone, either because a step has just run or
// because a tick must first see the last one. `step` clears `m_stepRan` once a tick has passed,
// and `holdTicks` keeps that to one tick a step.
bool VyInputReplay::runPointerStep(VyEngine &engine) {
    if (m_stepRan) return true;  // the last step has not been seen by a tick yet
    if (m_pointerSteps.empty()) return false;
    const PointerStep next = m_pointerSteps.front();
    m_pointerSteps.pop_front();
    // The frame's input was read before the replay runs: what it does goes to the producer, for
    // this frame's ticks and the next readings.
    VyInputProducer &input = engine.input();
    switch (next.kind) {
        case PointerStep::kPlace:
            // Targets are in game coordinates, while the producer wants them without the layout's
            // offset: with an offset of 40, x 100 is placed at 60. The result is kept, as the next
            // `move` starts from it.
            m_pointerX = int(next.x - engine.layout().offsetX);
            m_pointerY = int(next.y - engine.layout().offsetY);
            input.placePointer(m_pointerX, m_pointerY);
            break;
        case PointerStep::kClick:
            // Down and up again before the next tick: the tick sees a press of a button not held.
            input.press(0, false);
            break;
        case PointerStep::kPress: input.press(0, true); break;
        case PointerStep::kRelease: input.release(0); break;
    }
    m_stepRan = true;
    return true;
}

// Only queues steps; `runPointerStep` plays them later. Both targets of a drag are looked up here,
// so an element that moves during the drag is not followed.
bool VyInputReplay::queuePointer(VyEngine &engine, VyContent *content, const std::vector<std::string> &command) {
    const std::string &verb = command[0];
    if (verb == "release") {
        if (command.size() != 1) return fail(engine, "release takes nothing");
        m_pointerSteps.push_back({PointerStep::kRelease});
        return true;
    }
    size_t at = 1;
    const ReplayPoint from = takeTarget(content, command, at);
    if (!from.error.empty()) return fail(engine, from.error);
    ReplayPoint to;
    if (verb == "drag") {
        to = takeTarget(content, command, at);
        if (!to.error.empty()) return fail(engine, to.error);
    }
    int steps = verb == "drag" ? 10 : 1;
    const bool countAllowed = verb == "move" || verb == "drag";
    // Exactly one word may remain, and only for `move` and `drag`. Anything else left over, such
    // as a number after a click's target, is refused by the check further down.
    if (at + 1 == command.size() && countAllowed) {
        if (!parseCount(command[at], steps) || steps < 1) return fail(engine, "bad step count");
        at++;
    }
    if (at != command.size()) return fail(engine, "cannot do \"" + verb + "\" with what follows it");

    // A move goes from where the pointer is; a drag from where it presses.
    auto moveTo = [this](float x0, float y0, float x1, float y1, int n) {
        for (int i = 1; i <= n; i++) {
            const float t = float(i) / float(n);
            m_pointerSteps.push_back({PointerStep::kPlace, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t});
        }
    };
    if (verb == "move") {
        const VyScreenLayout &layout = engine.layout();
        // The stored pointer has the offset taken out, so it is added back here to bring both ends
        // into game coordinates.
        moveTo(float(m_pointerX) + layout.offsetX, float(m_pointerY) + layout.offsetY, from.x, from.y, steps);
        return true;
    }
    // The pointer comes onto the target first and presses on the next tick, as a hand does: what
    // lies under the pointer is known before the press.
    m_pointerSteps.push_back({PointerStep::kPlace, from.x, from.y});
    if (verb == "click") m_pointerSteps.push_back({PointerStep::kClick});
    else m_pointerSteps.push_back({PointerStep::kPress});
    // A drag with the default count makes 13 steps: one to arrive, one press, ten moves and one
    // release, and so takes 13 ticks.
    if (verb == "drag") {
        moveTo(from.x, from.y, to.x, to.y, steps);
        m_pointerSteps.push_back({PointerStep::kRelease});
    }
    return true;
}

// Works through what is under way in a fixed order: the last pointer step, a wait for ticks, a
// wait for frames, then new commands. Ticks are counted first because both the pointer steps and
// the tick wait depend on them.
void VyInputReplay::step(VyEngine &engine) {
    const int ticks = ticksPassed(engine);
    if (ticks > 0) m_stepRan = false;
    if (runPointerStep(engine)) return;
    if (m_waitTicks > 0) {
        m_waitTicks = std::max(m_waitTicks - ticks, 0);
        // A tick wait that has just run out falls through, so the next command runs in this same
        // frame.
        if (m_waitTicks > 0) return;
    }
    auto *content = VyContent::of(engine.packages().current());
    if (m_waitFrames > 0) {
        if (m_untilElement.empty()) {
            m_waitFrames--;
            return;
        }
        // An element that is shown during a scene change does not count, since it may be about to
        // go. Each frame that fails the test uses up one of the frames left, the one in which the
        // command ran included.
        if (!content || content->transitionState() != VySceneTransition::kIdle ||
            !replayFindShownElement(*content, m_untilElement)) {
            if (--m_waitFrames == 0) fail(engine, "no " + m_untilElement + " in time");
            return;
        }
        // Both have to be reset: a name left behind would turn the next plain `wait` into another
        // `until`.
        m_waitFrames = 0;
        m_untilElement.clear();
    }
    // `m_next` moves on before the command runs, because `fail` reads it as the line number and a
    // nested `step` must start at the following line. `m_done` is tested as well, since `record`
    // can fail while its command still returns true.
    while (m_next < m_lines.size() && !m_done)
        if (!runCommand(engine, content, m_lines[m_next++])) return;
}

// A known verb with the wrong number of words matches no branch and ends at the last line as an
// error. True lets `step` run the next line in the same frame; waits, input and screenshots return
// false so that the game can react first.
bool VyInputReplay::runCommand(VyEngine &engine, VyContent *content, const std::string &line) {
    std::vector<std::string> command = words(line);
    if (command.empty() || command[0][0] == '#') return true;
    KLog::info("Replay", "%s", line.c_str());
    const std::string &verb = command[0];
    if (verb == "wait" && command.size() == 2) {
        // The count goes straight into the member that `step` counts down. "wait 0" leaves nothing
        // to wait for, and the next line runs at once.
        if (!parseCount(command[1], m_waitFrames)) return fail(engine, "bad frame count");
        return m_waitFrames == 0;
    }
    if (verb == "ticks" && command.size() == 2) {
        if (!parseCount(command[1], m_waitTicks)) return fail(engine, "bad tick count");
        return m_waitTicks == 0;
    }
    if (verb == "until" && (command.size() == 2 || command.size() == 3)) {
        m_waitFrames = kDefaultUntilFrames;
        if (command.size() == 3 && !parseCount(command[2], m_waitFrames)) return fail(engine, "bad frame count");
        m_untilElement = command[1];
        // A count of 0 is raised to 1, as `step` would otherwise see no wait and go on without
        // looking for the element.
        m_waitFrames = std::max(m_waitFrames, 1);
        // The test is made at once, so an element already shown costs no frame and the nested
        // `step` runs the lines that follow. False then keeps the outer loop from running still
        // more lines after the nested one has stopped to wait.
        step(engine);
        return false;
    }
    if (verb == "click" || verb == "press" || verb == "move" || verb == "release" || verb == "drag") {
        // The first step runs in the command's own frame, so this frame's tick already sees the
        // pointer arrive.
        if (queuePointer(engine, content, command)) runPointerStep(engine);
        return false;
    }
    if (verb == "type" && command.size() >= 2) {
        // The text is cut from the raw line, because the split words have lost their spacing.
        if (!typeText(engine, textAfterVerb(line))) return fail(engine, "no window to type into");
        return false;  // the characters arrive with the window's next messages
    }
    if (verb == "key" && (command.size() == 2 || command.size() == 3)) {
        int times = 1;
        if (command.size() == 3 && !parseCount(command[2], times)) return fail(engine, "bad key count");
        for (int i = 0; i < times; i++)
            if (!pressKey(engine, command[1])) return fail(engine, "cannot press the key " + command[1]);
        return false;
    }
    if (verb == "screenshot" && command.size() >= 2) {
        // The whole command is kept: index 0 is the verb, 1 the shot's name, and element names
        // start at 2.
        m_pendingShot = std::move(command);
        return false;
    }
    if (verb == "record" && command.size() == 2) {
        record(engine, content, command[1]);
        return true;
    }
    if (verb == "seed" && command.size() == 2) {
        char *end = nullptr;
        const unsigned long long seed = std::strtoull(command[1].c_str(), &end, 10);
        // `strtoull` would accept a minus sign and wrap the number round, so the first character
        // has to be a digit. 4294967296 is one too many and is refused, as is anything that
        // overflows.
        if (!std::isdigit(static_cast<unsigned char>(command[1][0])) || *end || seed > UINT32_MAX)
            return fail(engine, "bad seed");
        KRandom::seed(static_cast<uint32_t>(seed));
        return true;
    }
    if (verb == "pictures" && command.size() == 1) {
        m_listPictures = true;
        // Noted at once, so that pictures held now are listed even if they are gone by the time
        // this frame is drawn.
        notePictures(engine);
        return true;
    }
    if (verb == "quit" && command.size() == 1) {
        // Written before the replay is marked done, so that a failure can still be reported as
        // this command's error.
        if (!writePictureLists()) return fail(engine, "cannot write the list of pictures");
        m_done = true;
        engine.runState().quitRequested = true;
        return false;
    }
    return fail(engine, "cannot do \"" + line + "\"");
}

namespace {

// The variable NAME of a list, found without making it; null when nobody made it.
const ZValue *findVariable(const VyScriptNameList<VyScriptVariable *> &variables, const std::string &name) {
    // Asks the string table without adding to it. A name the table does not know cannot belong to
    // a variable, and this way reading leaves the script's state as it was.
    const char *interned = ZStringTable::instance().find(name.c_str());
    const VyScriptVariable *variable = interned ? variables.find(interned) : nullptr;
    return variable ? variable->value : nullptr;
}

// A global of the root context: "##name", "#$name", "#@name" or "#^name".
bool isGlobalName(const std::string &name) {
    // "##score" is a global; "#score" and a bare "##" are not, and neither is a "#&" name, which
    // `record` handles first.
    return name.size() > 2 && name[0] == '#' && std::string_view("#$@^").find(name[1]) != std::string_view::npos;
}

}  // namespace

// Finds the value first and then writes it by its type. A failure returns before the file is
// opened, so no half line is added to it.
void VyInputReplay::record(VyEngine &engine, VyContent *content, const std::string &name) {
    if (!content || !content->mainScene()) return void(fail(engine, "no scene to read " + name + " in"));
    const ZValue *value = nullptr;
    if (name.rfind("#&", 0) == 0) {
        const int slot = content->saves().currentSlot();
        // The slot is used as an index into the variable sets, so it is checked against their
        // count; anything below 1 means no profile is selected.
        if (slot < 1 || slot >= VyScriptContent::kVariableSetCount) return void(fail(engine, "no profile selected"));
        value = findVariable(content->variableSet(slot).variables, name);
    } else {
        // "SCENE:#name" reads a variable of another scene (a popup's, say) than the main one.
        const size_t colon = name.find(':');
        // "shop:#coins" reads "#coins" of the scene "shop". Without a colon the whole name is the
        // variable, and its first two characters choose between the root and the main scene. A
        // scene given by name always wins over that choice.
        const std::string variable = name.substr(colon == std::string::npos ? 0 : colon + 1);
        VyScene *scene = colon != std::string::npos ? content->findScene(name.substr(0, colon).c_str())
                         : isGlobalName(variable)   ? content->rootScene()
                                                    : content->mainScene();
        if (!scene) return void(fail(engine, "no scene " + name.substr(0, colon)));
        value = findVariable(scene->script().variables, variable);
    }
    std::ofstream out(m_out / "record.txt", std::ios::app);
    out << name << '=';
    // The type decides what `object` is cast to, so each cast must stay behind its own type test.
    // A scene, element or item value with a null object falls through to the number at the end.
    if (value && value->isText()) out << (value->text ? value->text : "");
    else if (value && value->type == ZValueType::Element && value->object)
        out << static_cast<const ZSceneElement *>(value->object)->name();
    else if (value && value->type == ZValueType::Scene && value->object)
        out << static_cast<const VyScene *>(value->object)->identity().fullName;
    else if (value && value->type == ZValueType::InventoryItem && value->object) {
        const auto *item = static_cast<const VyInventoryItem *>(value->object);
        out << (item->slotIndex >= 0 ? "bar" : item->isUsed() ? "used" : "none");
    } else out << (value ? value->numberOr0() : 0.0f);
    out << std::endl;
}

namespace {

// The map keeps the paths sorted, so the same set of pictures gives the same text whatever order
// they were loaded in.
std::string pictureList(const std::map<std::string, std::pair<int, int>> &pictures) {
    std::ostringstream list;
    for (const auto &[path, size] : pictures) list << path << ' ' << size.first << ' ' << size.second << '\n';
    return list.str();
}

}  // namespace

// Updates two records: `m_pictures` gathers every path seen since the command, while
// `m_mostPictures` is replaced whenever a frame holds more pixels than any before it.
void VyInputReplay::notePictures(VyEngine &engine) {
    // The callback gets its state through a plain pointer, so all it needs is gathered in this one
    // struct.
    struct Visit {
        VyInputReplay &replay;
        std::map<std::string, std::pair<int, int>> now;
        int64_t pixels = 0;
    } visit{*this, {}, 0};
    KGraphic::forEachLoadedFile(
        [](void *user, const char *path, int width, int height) {
            auto &v = *static_cast<Visit *>(user);
            const std::pair<int, int> size{width, height};
            if (v.replay.m_pictures.insert_or_assign(path, size).second) v.replay.m_picturesWritten = false;
            // A path held more than once adds its pixels only once. The product is made in 64 bits
            // so that big pictures cannot overflow it.
            if (v.now.insert_or_assign(path, size).second) v.pixels += int64_t(width) * height;
        },
        &visit);
    std::map<std::string, std::pair<int, int>> &now = visit.now;
    const int64_t pixels = visit.pixels;
    // Only a strictly higher total replaces the list, so of several equal frames the first one
    // stays.
    if (pixels > m_mostPixels) {
        m_mostPixels = pixels;
        m_mostPictures = std::move(now);
        m_picturesWritten = false;
    }
}

// Writes nothing when the command never ran or the files are up to date. If either file fails the
// flag stays false, and `stop` tries again.
bool VyInputReplay::writePictureLists() {
    if (!m_listPictures || m_picturesWritten) return true;
    const std::string all = pictureList(m_pictures), most = pictureList(m_mostPictures);
    m_picturesWritten =
        writeBytes(m_out / "pictures.txt", reinterpret_cast<const uint8_t *>(all.data()), all.size()) &&
        writeBytes(m_out / "pictures_at_most.txt", reinterpret_cast<const uint8_t *>(most.data()), most.size());
    return m_picturesWritten;
}

// Covers a game that ends without `quit`, and pictures first noted after it. Failures are only
// logged here, since the game is already ending.
void VyInputReplay::stop(VyEngine &) {
    if (!writePictureLists()) KLog::error("Replay", "cannot write the list of pictures");
    const char *trace = std::getenv(kTraceVariable);
    if (KFrameTrace::isOn() && trace && !KFrameTrace::write(trace))
        KLog::error("Replay", "cannot write the frame trace to %s", trace);
}

// Builds labels such as "game:kitchen fading", with "-" in place of a missing content or scene
// name.
void VyInputReplay::labelTracedFrame(VyEngine &engine) {
    auto *content = VyContent::of(engine.packages().current());
    if (!content) return;
    VyScene *main = content->mainScene();
    const char *scene = main && main->identity().fullName ? main->identity().fullName : "-";
    std::string text = std::string(content->contentName() ? content->contentName() : "-") + ":" + scene;
    if (content->transitionState() != VySceneTransition::kIdle) text += " fading";
    if (engine.packages().hasWaitingContent()) text += " (next content waiting)";
    KFrameTrace::label(text.c_str());
}

void VyInputReplay::writeScreenshot(VyEngine &engine) {
    KWindow *window = hostWindow(engine);
    if (!window) return void(fail(engine, "no window to take a screenshot of"));
    const int width = window->getWindowWidth(), height = window->getWindowHeight();
    if (width <= 0 || height <= 0) return void(fail(engine, "no window to take a screenshot of"));
    KImage image;
    image.width = width;
    image.height = height;
    // Written with its (opaque) alpha: the encoders read the words of opaque pictures with red in
    // the low byte, unlike the back buffer's.
    image.hasAlpha = true;
    // The empty parentheses set every pixel to zero, so the buffer has defined contents even if
    // the read fails.
    image.pixels = new uint32_t[size_t(width) * size_t(height)]();
    std::unique_ptr<KGraphic> reader(KGraphic::create());
    const bool read = reader->readBackBufferPixels(0, 0, width, height, image.pixels);
    engine.unbindTexture();
    // Sets the top byte, the alpha, of every pixel to 255, to match the opaque picture that
    // `hasAlpha` announces.
    for (size_t i = 0; i < size_t(width) * size_t(height); i++) image.pixels[i] |= 0xFF000000u;
    uint8_t *png = nullptr;
    size_t pngSize = 0;
    const bool encoded = read && image.encode(&png, &pngSize, KImage::kFilePng);
    // Freed before any result is checked, so a failed read or encoding takes the same path as a
    // good one. `png` stays null when nothing was encoded, and deleting null does nothing.
    image.freePixels();
    const std::string &shot = m_pendingShot[1];
    const bool written = encoded && writeBytes(m_out / (shot + ".png"), png, pngSize);
    delete[] png;
    if (!written) return void(fail(engine, "cannot write the screenshot " + shot));

    // The boxes of the named elements, in the picture's pixels.
    std::ostringstream boxes;
    boxes << "size " << width << ' ' << height << '\n';
    // Scales from game size to window size. With a window 1600 wide, a game 800 wide and an offset
    // of 40, a box edge at x 140 is written as (140 - 40) * 2 = 200.
    const float sx = float(width) / float(window->getGameWidth());
    const float sy = float(height) / float(window->getGameHeight());
    auto *content = VyContent::of(engine.packages().current());
    for (size_t i = 2; i < m_pendingShot.size() && content; i++) {
        ZSceneElement *element = replayFindShownElement(*content, m_pendingShot[i]);
        if (!element) continue;
        float box[4];
        element->effectTarget().screenBounds(*element, box);
        const VyScreenLayout &layout = engine.layout();
        boxes << m_pendingShot[i] << ' ' << int((box[0] - layout.offsetX) * sx) << ' '
              << int((box[1] - layout.offsetY) * sy) << ' ' << int((box[2] - layout.offsetX) * sx) << ' '
              << int((box[3] - layout.offsetY) * sy) << '\n';
    }
    const std::string text = boxes.str();
    // The text file comes after the picture, so a test that waits for SHOT.txt finds SHOT.png
    // already in place.
    if (!writeBytes(m_out / (shot + ".txt"), reinterpret_cast<const uint8_t *>(text.data()), text.size()))
        fail(engine, "cannot write the screenshot " + shot);
}
