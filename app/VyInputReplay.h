#pragma once
// A test tool of the program: plays a small file of input commands into the running game, so that
// a test can drive the built program headless. It acts only when VY_INPUT_REPLAY names the file;
// the program is otherwise untouched. What it writes (screenshots and the boxes of named
// elements) goes to the folder VY_INPUT_REPLAY_OUT names, else next to the file.
//
// One command a line ('#' starts a comment):
//   wait N              N frames pass
//   until NAME [N]      until the content is idle (no fade) and an element NAME is shown, at most N
//                       frames (600 by default)
//   click NAME          the pointer goes to the middle of element NAME and, a frame later, presses;
//                       "^ITEM" is the inventory item ITEM in the bar
//   type TEXT           the UTF-8 text after "type " comes as typed characters, through the
//                       window's messages the way a keyboard sends them
//   key KEY [N]         a key of a text box is pressed and released (N times): RETURN or BACKSPACE
//   screenshot SHOT [NAME...]
//                       SHOT.png: the frame as drawn; SHOT.txt: "size W H" and "NAME x1 y1 x2 y2" in
//                       the picture's pixels for each element named that is shown
//   record NAME         appends "NAME=value" to record.txt (a number, the text of a text value or
//                       the name of an element):
//                       a variable of the main scene, of the selected profile for a "#&" name, or of
//                       scene SCENE for "SCENE:#name"
//   quit                the game ends
// Elements are looked up in the open popups (top first), the main scene, then the HUD. Each command
// is logged ("Replay: ..."); a command that cannot be done logs an error and ends the game. At the
// end of the file the game keeps running. Each time a sound starts playing it is logged
// ("Replay: heard NAME"), so that a test can tell which effects, voices and music were played.
//
// Runs on the game thread only (the engine's frame and frameDrawn).

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine/VyEngineModule.h"

class VyContent;
class ZSceneElement;

class VyInputReplay final : public VyEngineModule {
public:
    // The replay named by VY_INPUT_REPLAY, or null when it is not set. A file that cannot be read
    // gives a log line and a replay that ends the game at once.
    static std::unique_ptr<VyInputReplay> fromEnvironment();
    // Before the game starts, when VY_INPUT_REPLAY is set: the splash pictures are cut short and
    // the pointer is the replay's (touch emulation).
    static void prepare();

    VyInputReplay(std::vector<std::string> lines, std::filesystem::path outFolder);
    const char *moduleName() const override { return "input replay"; }
    void frame(VyEngine &engine) override;
    void frameDrawn(VyEngine &engine) override;

private:
    // Runs commands until one has to wait for a later frame.
    void step(VyEngine &engine);
    bool fail(VyEngine &engine, const std::string &text);
    void writeScreenshot(VyEngine &engine);
    void record(VyEngine &engine, VyContent *content, const std::string &name);
    // Posts typed text or a key press to the game window; false when there is none.
    bool typeText(VyEngine &engine, const std::string &text);
    bool pressKey(VyEngine &engine, const std::string &key);
    void listenForSounds(VyEngine &engine);

    std::vector<std::string> m_lines;
    std::filesystem::path m_out;
    size_t m_next = 0;
    int m_waitFrames = 0;                    // frames left of a wait or an until
    std::string m_untilElement;              // the element an until waits for; empty in a wait
    std::vector<std::string> m_pendingShot;  // the shot's name and elements, written once drawn
    bool m_done = false;
    bool m_pressNext = false;         // a click's pointer is in place: the press comes this frame
    std::set<std::string> m_playing;  // the sounds playing at the last frame
};

// The element NAME as the player sees it: in the open popups (top first), the main scene, then
// the HUD; null when it is not there or not shown.
ZSceneElement *replayFindShownElement(VyContent &content, const std::string &name);
