/*
 * Plays a list of command lines into the running game and writes out what a test wants to look at.
 * On each frame, step either delivers a click's press, continues a wait, or reads lines from
 * m_next until a command needs a later frame. A screenshot spans both callbacks: step leaves it in
 * m_pendingShot, frameDrawn writes it, and no command runs in between. Typed text and keys are
 * posted as window messages, while clicks set the input state directly. Failures go through fail,
 * which marks the replay done and asks the engine to quit.
 */
#include "app/VyInputReplay.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/content/VyContent.h"
#include "engine/content/VyScene.h"
#include "engine/content/ZSceneElement.h"
#include "engine/core/app/VySplashScreen.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyVariableSet.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/media/VySound.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/gameplay/VyInventoryItem.h"
#include "framework/graphics/KGraphic.h"
#include "framework/image/KImage.h"
#include "framework/sound/KSound.h"
#include "framework/system/KSystem.h"
#include "framework/window/KInput.h"
#include "framework/window/KWindow.h"
#include "platform/os/OsEvents.h"
#include "platform/os/OsKeys.h"
#include "platform/os/OsWindow.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kReplayVariable = "VY_INPUT_REPLAY";
constexpr const char *kOutVariable = "VY_INPUT_REPLAY_OUT";
constexpr int kDefaultUntilFrames = 600;

std::vector<std::string> words(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}

// Accepts a whole decimal number from 0 to 1000000. The test of *end refuses "12a"; empty text
// needs its own test, as strtol would read it as 0. A number too big for long is clamped by strtol
// and then exceeds the limit. out changes only on success.
bool parseCount(const std::string &text, int &out) {
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || value < 0 || value > 1000000) return false;
    out = int(value);
    return true;
}

// A hidden element counts as absent, so a search goes on to the next scene instead of stopping at
// it.
ZSceneElement *shownIn(VyScene *scene, const std::string &name) {
    if (!scene) return nullptr;
    ZSceneElement *element = scene->findElement(name.c_str());
    return element && element->visible ? element : nullptr;
}

ZSceneElement *shownInPopups(const std::vector<std::unique_ptr<ZMiniSceneInfo>> &stack, const std::string &name) {
    // Walks from the back, so the top popup wins when two hold the same name; a closing popup is
    // passed over.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if ((*it)->scene && (*it)->state != ZMiniSceneInfo::kClosing)
            if (ZSceneElement *element = shownIn((*it)->scene, name)) return element;
    return nullptr;
}

// The keys a text box reads, as the window sends them: the key message with the key's scan code,
// the character it types, then the key's release.
struct ReplayKey {
    const char *name;
    uint32_t virtualKey;
    uint32_t scanCode;
    char16_t character;
};
constexpr ReplayKey kKeys[] = {
    {"RETURN", OsVk::Return, 0x1C, u'\r'},
    {"BACKSPACE", OsVk::Back, 0x0E, u'\b'},
};

KWindow *hostWindow(VyEngine &engine) { return engine.host ? engine.host->hostWindow() : nullptr; }

// Null without a host, a window or a handle; typeText and pressKey turn that into a failed
// command.
OsWindow *gameWindow(VyEngine &engine) {
    KWindow *window = hostWindow(engine);
    return window ? window->getHwnd() : nullptr;
}

// What follows the command's word and one blank, kept as written (blanks inside and at the end too).
std::string textAfterVerb(const std::string &line) {
    // Only the first blank after the word is dropped: two blanks before "ab" leave " ab".
    const size_t verb = line.find_first_not_of(" \t");
    const size_t text = verb == std::string::npos ? line.size() : line.find_first_of(" \t", verb);
    return text == std::string::npos ? std::string() : line.substr(text + 1);
}

bool writeBytes(const fs::path &path, const uint8_t *data, size_t size) {
    // Written beside and renamed, so that a reader never sees half a file.
    const fs::path temporary = path.string() + ".part";
    {
        // The inner block closes the stream, which flushes it, before the rename. A failed write
        // returns early, so an older file at path stays as it was.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
        if (!out) return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

}  // namespace

ZSceneElement *replayFindShownElement(VyContent &content, const std::string &name) {
    if (ZSceneElement *element = shownInPopups(content.upperPopups(), name)) return element;
    if (ZSceneElement *element = shownInPopups(content.lowerPopups(), name)) return element;
    if (ZSceneElement *element = shownIn(content.mainScene, name)) return element;
    return shownIn(content.findScene("hud"), name);
}

namespace {

// The point a click on NAME goes to: the middle of the element, or of the inventory item "^ITEM"
// in the bar; false when it is not shown.
bool replayTarget(VyContent &content, const std::string &name, float &x, float &y) {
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
    float box[4];
    element->screenBounds(*element, box);
    // Entries 0 and 2 are the horizontal edges, 1 and 3 the vertical ones: a box of 100, 40, 180,
    // 100 gives the point 140, 70. The layout offset is still in it; the click command subtracts
    // that.
    x = (box[0] + box[2]) * 0.5f;
    y = (box[1] + box[3]) * 0.5f;
    return true;
}

}  // namespace

void VyInputReplay::prepare() {
    if (!std::getenv(kReplayVariable)) return;
    VySplashScreen::setSkipInput([] { return true; });
    // The click command moves the pointer only through KInput::touchX and touchY, so it relies on
    // this being on.
    KInput::touchEmulation = true;
}

std::unique_ptr<VyInputReplay> VyInputReplay::fromEnvironment() {
    const char *file = std::getenv(kReplayVariable);
    if (!file || !*file) return nullptr;
    std::vector<std::string> lines;
    std::ifstream in(file);
    if (!in) {
        KSystem::log("Replay: cannot read %s, ERROR", file);
        // "fail" is no command that step knows, so the first step ends in its last branch, which
        // logs an error and quits. The read loop below adds nothing for a file that did not open.
        lines.push_back("fail");
    }
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const char *out = std::getenv(kOutVariable);
    return std::make_unique<VyInputReplay>(std::move(lines),
                                           out && *out ? fs::path(out) : fs::path(file).parent_path());
}

VyInputReplay::VyInputReplay(std::vector<std::string> lines, fs::path outFolder)
    : m_lines(std::move(lines)), m_out(std::move(outFolder)) {}

void VyInputReplay::frame(VyEngine &engine) {
    // Sounds are watched even during a wait, while a screenshot is pending and after the last
    // command.
    listenForSounds(engine);
    if (!m_done && m_pendingShot.empty()) step(engine);
}

// Logs the names that play now but did not at the previous call. The set is replaced whole, so a
// sound that ended is reported again when it returns; one that stops and restarts between two
// calls is not.
void VyInputReplay::listenForSounds(VyEngine &engine) {
    if (!engine.resourceManager) return;
    std::set<std::string> playing;
    engine.resourceManager->forEachResource(kVyResourceSound, [&](VyResource *resource) {
        const auto *sound = static_cast<VySound *>(resource);
        if (!sound->sound || !sound->sound->isPlaying()) return;
        playing.insert(sound->name());
        if (!m_playing.count(sound->name())) KSystem::log("Replay: heard %s", sound->name());
    });
    m_playing = std::move(playing);
}

bool VyInputReplay::typeText(VyEngine &engine, const std::string &text) {
    OsWindow *window = gameWindow(engine);
    if (!window) return false;
    // UTF-8 never needs more UTF-16 units than it has bytes: "é" is two bytes and one unit, an
    // emoji of four bytes two units. The buffer therefore holds the whole text with one unit to
    // spare.
    std::vector<char16_t> units(text.size() + 1);
    const int count = osUtf8ToUtf16Units(text.c_str(), units.data(), int(units.size()));
    for (int i = 0; i < count; i++) window->postMessage(OsMsg::Char, units[size_t(i)], 1);
    return true;
}

bool VyInputReplay::pressKey(VyEngine &engine, const std::string &name) {
    OsWindow *window = gameWindow(engine);
    for (const ReplayKey &key : kKeys) {
        if (name != key.name) continue;
        if (!window) return false;
        // The low bits hold a repeat count of 1 and the scan code starts at bit 16, so RETURN
        // gives 0x001C0001. The release sends the same value with the previous-down and released
        // bits added.
        const int32_t lParam = int32_t(1u | (key.scanCode << 16));
        window->postMessage(OsMsg::KeyDown, key.virtualKey, lParam);
        window->postMessage(OsMsg::Char, key.character, lParam);
        window->postMessage(OsMsg::KeyUp, key.virtualKey,
                            int32_t(uint32_t(lParam) | OsMsg::KeyPreviousDownBit | OsMsg::KeyReleasedBit));
        return true;
    }
    return false;
}

void VyInputReplay::frameDrawn(VyEngine &engine) {
    if (m_pendingShot.empty()) return;
    writeScreenshot(engine);
    // Clearing this lets frame run the next command. It must follow the write, which reads the
    // shot's name and elements from it.
    m_pendingShot.clear();
}

bool VyInputReplay::fail(VyEngine &engine, const std::string &text) {
    // m_next was moved past the command when it was read, so it is that command's line number
    // counted from 1, blank and comment lines included. This holds for an until or a screenshot
    // that fails in a later frame too.
    KSystem::log("Replay: line %zu: %s, ERROR", m_next, text.c_str());
    m_done = true;
    engine.quitRequested = true;
    return false;
}

void VyInputReplay::step(VyEngine &engine) {
    // Null when the current content is of another kind: an until then keeps counting down, while a
    // click fails.
    auto *content = dynamic_cast<VyContent *>(engine.currentContent);
    if (m_pressNext) {
        m_pressNext = false;
        engine.input.mousePressed[0] = 1;
        engine.input.mouseDown[0] = 1;
        return;  // one click a frame
    }
    if (m_waitFrames > 0) {
        if (m_untilElement.empty()) {
            // A "wait 2" read in frame 10 uses up frames 11 and 12 here, and the next command runs
            // in frame 13.
            m_waitFrames--;
            return;
        }
        if (!content || content->transitionState() != VyContent::kTransitionIdle ||
            !replayFindShownElement(*content, m_untilElement)) {
            // Each miss costs one: with a limit of 3, an until read in frame 10 fails on its third
            // miss, in frame 12.
            if (--m_waitFrames == 0) fail(engine, "no " + m_untilElement + " in time");
            return;
        }
        // Both are reset: a leftover count would hold up the next commands, and a leftover name
        // would turn a later wait into an until.
        m_waitFrames = 0;
        m_untilElement.clear();
    }

    while (m_next < m_lines.size()) {
        const std::string line = m_lines[m_next++];
        std::vector<std::string> command = words(line);
        if (command.empty() || command[0][0] == '#') continue;
        KSystem::log("Replay: %s", line.c_str());
        const std::string &verb = command[0];
        if (verb == "wait" && command.size() == 2) {
            if (!parseCount(command[1], m_waitFrames)) return void(fail(engine, "bad frame count"));
            if (m_waitFrames > 0) return;
        } else if (verb == "until" && (command.size() == 2 || command.size() == 3)) {
            m_waitFrames = kDefaultUntilFrames;
            if (command.size() == 3 && !parseCount(command[2], m_waitFrames))
                return void(fail(engine, "bad frame count"));
            m_untilElement = command[1];
            // With 0 the waiting branch would be skipped and the commands would go on without
            // looking for the element.
            m_waitFrames = std::max(m_waitFrames, 1);
            // Looks at once, so an element already shown costs no frame.
            return step(engine);
        } else if (verb == "click" && command.size() == 2) {
            float x = 0.0f, y = 0.0f;
            if (!content || !replayTarget(*content, command[1], x, y))
                return void(fail(engine, "no " + std::string(command[1][0] == '^' ? "item " : "element ") + command[1] +
                                             " shown"));
            KInput::touchX = int(x - VyScreenLayout::offsetX);
            KInput::touchY = int(y - VyScreenLayout::offsetY);
            // The pointer comes onto the target first and presses on the next frame, as a hand
            // does: what lies under the pointer is known before the press.
            m_pressNext = true;
            return;
        } else if (verb == "type" && command.size() >= 2) {
            if (!typeText(engine, textAfterVerb(line))) return void(fail(engine, "no window to type into"));
            return;  // the characters arrive with the window's next messages
        } else if (verb == "key" && (command.size() == 2 || command.size() == 3)) {
            int times = 1;
            if (command.size() == 3 && !parseCount(command[2], times)) return void(fail(engine, "bad key count"));
            for (int i = 0; i < times; i++)
                if (!pressKey(engine, command[1])) return void(fail(engine, "cannot press the key " + command[1]));
            return;
        } else if (verb == "screenshot" && command.size() >= 2) {
            // The whole command is kept: index 0 is the word "screenshot", 1 the shot's name, and
            // elements start at 2. verb refers into the moved vector and must not be used after
            // this.
            m_pendingShot = std::move(command);
            return;
        } else if (verb == "record" && command.size() == 2) {
            record(engine, content, command[1]);
        } else if (verb == "quit" && command.size() == 1) {
            m_done = true;
            engine.quitRequested = true;
            return;
        } else {
            return void(fail(engine, "cannot do \"" + line + "\""));
        }
    }
}

void VyInputReplay::record(VyEngine &engine, VyContent *content, const std::string &name) {
    if (!content || !content->mainScene) return void(fail(engine, "no scene to read " + name + " in"));
    const ZValue *value = nullptr;
    if (name.rfind("#&", 0) == 0) {
        // Valid slots run from 1 to kVariableSetCount - 1; the range is checked before the array
        // is indexed.
        const int slot = content->currentSlot();
        if (slot < 1 || slot >= VyScriptContent::kVariableSetCount || !content->variableSets[slot])
            return void(fail(engine, "no profile selected"));
        VyScriptVariable *variable = content->variableSets[slot]->variable(name.c_str());
        value = variable ? variable->value : nullptr;
    } else {
        // "SCENE:#name" reads a variable of another scene (a popup's, say) than the main one.
        const size_t colon = name.find(':');
        // "popup:#x" has its colon at 5, giving scene "popup" and variable "#x". Without a colon
        // the whole name is looked up in the main scene.
        VyScene *scene =
            colon == std::string::npos ? content->mainScene : content->findScene(name.substr(0, colon).c_str());
        if (!scene) return void(fail(engine, "no scene " + name.substr(0, colon)));
        value = scene->variable(name.substr(colon == std::string::npos ? 0 : colon + 1).c_str());
    }
    // Opened for appending, so lines from earlier records stay. A variable that is not found is
    // written as 0, like one that holds 0.
    std::ofstream out(m_out / "record.txt", std::ios::app);
    out << name << '=';
    if (value && value->isText()) out << (value->text ? value->text : "");
    else if (value && value->type == ZValueType::Element && value->object)
        out << static_cast<const ZSceneElement *>(value->object)->name;
    else out << (value ? value->numberOr0() : 0.0f);
    out << std::endl;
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
    // Multiplied as size_t so that a large window cannot overflow int.
    image.pixels = new uint32_t[size_t(width) * size_t(height)]();
    std::unique_ptr<KGraphic> reader(KGraphic::create());
    const bool read = reader->readBackBufferPixels(0, 0, width, height, image.pixels);
    engine.unbindTexture();
    for (size_t i = 0; i < size_t(width) * size_t(height); i++) image.pixels[i] |= 0xFF000000u;
    uint8_t *png = nullptr;
    size_t pngSize = 0;
    // A failed read skips the encoder and leaves png null, which the delete[] below accepts.
    const bool encoded = read && image.encode(&png, &pngSize, KImage::kFilePng);
    image.freePixels();
    const std::string &shot = m_pendingShot[1];
    const bool written = encoded && writeBytes(m_out / (shot + ".png"), png, pngSize);
    delete[] png;
    if (!written) return void(fail(engine, "cannot write the screenshot " + shot));

    // The boxes of the named elements, in the picture's pixels.
    std::ostringstream boxes;
    boxes << "size " << width << ' ' << height << '\n';
    // Scales game units to picture pixels: a window 1600 wide over a game width of 800 gives 2, so
    // an edge at 150 with an offset of 50 lands on pixel 200.
    const float sx = float(width) / float(window->getGameWidth());
    const float sy = float(height) / float(window->getGameHeight());
    auto *content = dynamic_cast<VyContent *>(engine.currentContent);
    for (size_t i = 2; i < m_pendingShot.size() && content; i++) {
        ZSceneElement *element = replayFindShownElement(*content, m_pendingShot[i]);
        if (!element) continue;
        float box[4];
        element->screenBounds(*element, box);
        boxes << m_pendingShot[i] << ' ' << int((box[0] - VyScreenLayout::offsetX) * sx) << ' '
              << int((box[1] - VyScreenLayout::offsetY) * sy) << ' ' << int((box[2] - VyScreenLayout::offsetX) * sx)
              << ' ' << int((box[3] - VyScreenLayout::offsetY) * sy) << '\n';
    }
    const std::string text = boxes.str();
    // Written after the picture, so for a new shot name the text file's arrival means the picture
    // is complete.
    if (!writeBytes(m_out / (shot + ".txt"), reinterpret_cast<const uint8_t *>(text.data()), text.size()))
        fail(engine, "cannot write the screenshot " + shot);
}
