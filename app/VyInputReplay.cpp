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
#include "framework/graphics/KGraphic.h"
#include "framework/image/KImage.h"
#include "framework/system/KSystem.h"
#include "framework/window/KInput.h"
#include "framework/window/KWindow.h"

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

bool parseCount(const std::string &text, int &out) {
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || value < 0 || value > 1000000) return false;
    out = int(value);
    return true;
}

ZSceneElement *shownIn(VyScene *scene, const std::string &name) {
    if (!scene) return nullptr;
    ZSceneElement *element = scene->findElement(name.c_str());
    return element && element->visible ? element : nullptr;
}

ZSceneElement *shownInPopups(const std::vector<std::unique_ptr<ZMiniSceneInfo>> &stack, const std::string &name) {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if ((*it)->scene && (*it)->state != ZMiniSceneInfo::kClosing)
            if (ZSceneElement *element = shownIn((*it)->scene, name)) return element;
    return nullptr;
}

bool writeBytes(const fs::path &path, const uint8_t *data, size_t size) {
    // Written beside and renamed, so that a reader never sees half a file.
    const fs::path temporary = path.string() + ".part";
    {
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

void VyInputReplay::prepare() {
    if (!std::getenv(kReplayVariable)) return;
    VySplashScreen::setSkipInput([] { return true; });
    KInput::touchEmulation = true;
}

std::unique_ptr<VyInputReplay> VyInputReplay::fromEnvironment() {
    const char *file = std::getenv(kReplayVariable);
    if (!file || !*file) return nullptr;
    std::vector<std::string> lines;
    std::ifstream in(file);
    if (!in) {
        KSystem::log("Replay: cannot read %s, ERROR", file);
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
    if (!m_done && m_pendingShot.empty()) step(engine);
}

void VyInputReplay::frameDrawn(VyEngine &engine) {
    if (m_pendingShot.empty()) return;
    writeScreenshot(engine);
    m_pendingShot.clear();
}

bool VyInputReplay::fail(VyEngine &engine, const std::string &text) {
    KSystem::log("Replay: line %zu: %s, ERROR", m_next, text.c_str());
    m_done = true;
    engine.quitRequested = true;
    return false;
}

void VyInputReplay::step(VyEngine &engine) {
    auto *content = dynamic_cast<VyContent *>(engine.currentContent);
    if (m_waitFrames > 0) {
        if (!m_until) {
            m_waitFrames--;
            return;
        }
        const std::vector<std::string> command = words(m_lines[m_next - 1]);
        if (!content || content->transitionState() != VyContent::kTransitionIdle ||
            !replayFindShownElement(*content, command[1])) {
            if (--m_waitFrames == 0) fail(engine, "no " + command[1] + " in time");
            return;
        }
        m_waitFrames = 0;
        m_until = false;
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
            m_until = true;
            m_waitFrames = std::max(m_waitFrames, 1);
            return step(engine);
        } else if (verb == "click" && command.size() == 2) {
            ZSceneElement *element = content ? replayFindShownElement(*content, command[1]) : nullptr;
            if (!element) return void(fail(engine, "no element " + command[1] + " shown"));
            float box[4];
            element->screenBounds(*element, box);
            KInput::touchX = int((box[0] + box[2]) * 0.5f - VyScreenLayout::offsetX);
            KInput::touchY = int((box[1] + box[3]) * 0.5f - VyScreenLayout::offsetY);
            engine.input.mousePressed[0] = 1;
            engine.input.mouseDown[0] = 1;
            return;  // one click a frame
        } else if (verb == "screenshot" && command.size() >= 2) {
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
    float value = 0.0f;
    if (name.rfind("#&", 0) == 0) {
        const int slot = content->currentSlot();
        if (slot < 1 || slot >= VyScriptContent::kVariableSetCount || !content->variableSets[slot])
            return void(fail(engine, "no profile selected"));
        VyScriptVariable *variable = content->variableSets[slot]->variable(name.c_str());
        value = variable && variable->value ? variable->value->numberOr0() : 0.0f;
    } else if (ZValue *variable = content->mainScene->variable(name.c_str())) {
        value = variable->numberOr0();
    }
    std::ofstream out(m_out / "record.txt", std::ios::app);
    out << name << '=' << value << std::endl;
}

void VyInputReplay::writeScreenshot(VyEngine &engine) {
    KWindow *window = engine.host ? engine.host->hostWindow() : nullptr;
    if (!window) return void(fail(engine, "no window to take a screenshot of"));
    const int width = window->getWindowWidth(), height = window->getWindowHeight();
    if (width <= 0 || height <= 0) return void(fail(engine, "no window to take a screenshot of"));
    KImage image;
    image.width = width;
    image.height = height;
    // Written with its (opaque) alpha: the encoders read the words of opaque pictures with red in
    // the low byte, unlike the back buffer's.
    image.hasAlpha = true;
    image.pixels = new uint32_t[size_t(width) * size_t(height)]();
    std::unique_ptr<KGraphic> reader(KGraphic::create());
    const bool read = reader->readBackBufferPixels(0, 0, width, height, image.pixels);
    engine.unbindTexture();
    for (size_t i = 0; i < size_t(width) * size_t(height); i++) image.pixels[i] |= 0xFF000000u;
    uint8_t *png = nullptr;
    size_t pngSize = 0;
    const bool encoded = read && image.encode(&png, &pngSize, KImage::kFilePng);
    image.freePixels();
    const std::string &shot = m_pendingShot[1];
    const bool written = encoded && writeBytes(m_out / (shot + ".png"), png, pngSize);
    delete[] png;
    if (!written) return void(fail(engine, "cannot write the screenshot " + shot));

    // The boxes of the named elements, in the picture's pixels.
    std::ostringstream boxes;
    boxes << "size " << width << ' ' << height << '\n';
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
    if (!writeBytes(m_out / (shot + ".txt"), reinterpret_cast<const uint8_t *>(text.data()), text.size()))
        fail(engine, "cannot write the screenshot " + shot);
}
