#pragma once
// A test tool of the program: plays a small file of input commands into the running game, so that
// a test can drive the built program headless. It acts only when VY_INPUT_REPLAY names the file;
// the program is otherwise untouched. What it writes (screenshots and the boxes of named
// elements) goes to the folder VY_INPUT_REPLAY_OUT names, else next to the file.
//
// One command a line ('#' starts a comment). A TARGET is the name of an element, "^ITEM" for the
// inventory item ITEM in the bar, or two numbers X Y: a point in game coordinates.
//   wait N              N frames pass
//   ticks N             N content ticks pass (100 a second of game time, however slow the frames)
//   until NAME [N]      until the content is idle (no fade) and an element NAME is shown, at most N
//                       frames (600 by default)
//   click TARGET        the pointer goes to the middle of TARGET and, a tick later, clicks
//   press TARGET        the pointer goes to TARGET and, a tick later, the button goes down and stays
//   move TARGET [N]     the held pointer moves to TARGET in N even steps, one a tick (1 by default)
//   release             the button comes up
//   drag FROM TO [N]    press FROM, move TO in N steps (10 by default), release
//   type TEXT           the UTF-8 text after "type " comes as typed characters, through the
//                       window's messages the way a keyboard sends them
//   key KEY [N]         a key is pressed and released (N times): RETURN or BACKSPACE (a text box's)
//                       or ESCAPE (several in one frame count once)
//   screenshot SHOT [NAME...]
//                       SHOT.png: the frame as drawn; SHOT.txt: "size W H" and "NAME x1 y1 x2 y2" in
//                       the picture's pixels for each element named that is shown
//   record NAME         appends "NAME=value" to record.txt (a number, the text of a text value, the
//                       name of an element or of a scene; for an inventory item "bar" while it is
//                       in the bar, "used" once used up, else "none"): a variable of the main scene, a global
//                       ("##name", "#$name", "#@name", "#^name") of the root scene, a variable of
//                       the selected profile for a "#&" name, or of scene SCENE for "SCENE:#name";
//                       a variable nobody made reads 0 and is not made by the reading
//   seed N              the engine's random generator starts afresh from seed N (0 to 4294967295),
//                       so what it decides from here on (a puzzle's pieces, say) is the same each run
//   pictures            from here on, every picture file the game holds (a decoded picture with its
//                       own path) is listed in pictures.txt, one "PATH WIDTH HEIGHT" a line, PATH
//                       as the game opened it; pictures_at_most.txt lists, the same way, those held
//                       at the frame that held the most of their pixels. Both are written when
//                       the replay quits or the game ends, so the play they measure does not
//                       carry their writing
//   quit                the game ends
// With VY_FRAME_TRACE set as well, the program keeps a trace of where each frame's time goes
// (KFrameTrace: the splash, the engine's start, update, draw, picture loads and uploads, the
// present, the pacing wait), each frame labelled with its content and main scene, and writes it to
// the file VY_FRAME_TRACE names when the game ends.
//
// Elements are looked up in the open popups (top first), the main scene, then the HUD; a target
// is found when its command runs. Each pointer step (the pointer placed, pressed, moved or
// released) is seen by exactly one content tick before the next; a ticks wait ends on its last
// tick, and a screenshot shows the frame one tick after the command before it. Each command is logged
// ("Replay: ..."); a command that cannot be done logs an error and ends the game. At the end of
// the file the game keeps running. Each time a sound starts playing it is logged ("Replay: heard
// NAME"), so that a test can tell which effects, voices and music were played.
//
// Runs on the game thread only (the engine's frame and frameDrawn).

#include <deque>
#include <filesystem>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine/VyEngineModule.h"

class KSound;
class VyContent;
class ZSceneElement;

class VyInputReplay final : public VyEngineModule {
public:
    // The replay named by VY_INPUT_REPLAY, or null when it is not set. A file that cannot be read
    // gives a log line and a replay that ends the game at once.
    static std::unique_ptr<VyInputReplay> fromEnvironment();
    // Before the game starts, when VY_INPUT_REPLAY is set: the splash pictures are cut short and
    // the window's pointer is kept from the game (touch emulation); once the replay runs, the
    // engine's input producer takes its pointer and button from the replay alone.
    static void prepare();

    VyInputReplay(std::vector<std::string> lines, std::filesystem::path outFolder);
    const char *moduleName() const override { return "input replay"; }
    void frame(VyEngine &engine) override;
    void frameDrawn(VyEngine &engine) override;
    void stop(VyEngine &engine) override;

private:
    // One pointer step: each is seen by at least one content tick before the next runs.
    struct PointerStep {
        enum Kind { kPlace, kClick, kPress, kRelease } kind;
        float x = 0.0f, y = 0.0f;  // kPlace: the point in game coordinates
    };

    // Runs commands until one has to wait for a later frame.
    void step(VyEngine &engine);
    // Runs one command line; false when the replay waits for a later frame (or failed).
    bool runCommand(VyEngine &engine, VyContent *content, const std::string &line);
    // The pointer commands (click, press, move, release, drag) queue their steps; false on a bad line.
    bool queuePointer(VyEngine &engine, VyContent *content, const std::vector<std::string> &command);
    // Runs the next pointer step when a tick has passed since the last; true while steps remain.
    bool runPointerStep(VyEngine &engine);
    // Holds the frame to the ticks the replay can account for, however many the frame owes: one
    // for a pointer step or a screenshot, what is left of a ticks wait. So the same replay plays
    // the same game, tick for tick, on a slow machine (frames of several ticks) and a fast one.
    void holdTicks(VyEngine &engine);
    // The ticks the current content ran since the last call.
    int ticksPassed(VyEngine &engine);
    bool fail(VyEngine &engine, const std::string &text);
    void writeScreenshot(VyEngine &engine);
    void record(VyEngine &engine, VyContent *content, const std::string &name);
    // Posts typed text or a key press to the game window; false when there is none.
    bool typeText(VyEngine &engine, const std::string &text);
    bool pressKey(VyEngine &engine, const std::string &key);
    void listenForSounds(VyEngine &engine);
    // Adds the pictures alive now to the lists of a "pictures" command.
    void notePictures(VyEngine &engine);
    // Writes the lists of a "pictures" command (nothing without one); false when they could not be.
    bool writePictureLists();
    // Names the frame in the frame trace: the content, its main scene, a fade or a content waiting.
    void labelTracedFrame(VyEngine &engine);

    std::vector<std::string> m_lines;
    std::filesystem::path m_out;
    size_t m_next = 0;
    int m_waitFrames = 0;                    // frames left of a wait or an until
    int m_waitTicks = 0;                     // content ticks left of a ticks wait
    std::string m_untilElement;              // the element an until waits for; empty in a wait
    std::vector<std::string> m_pendingShot;  // the shot's name and elements, written once drawn
    bool m_done = false;
    std::deque<PointerStep> m_pointerSteps;  // queued by the pointer commands, one a tick
    int m_pointerX = 0, m_pointerY = 0;      // where the last step put the pointer (game pixels, no offsets)
    bool m_stepRan = false;                  // a step ran and no tick has seen it yet
    const void *m_countedContent = nullptr;  // the content whose ticks ticksPassed counts
    int32_t m_countedTicks = 0;
    std::set<std::string> m_playing;                            // the sounds playing at the last frame
    std::map<const KSound *, uint32_t> m_starts;                // each sound's start count at the last frame
    bool m_listPictures = false;                                // a "pictures" command ran
    std::map<std::string, std::pair<int, int>> m_pictures;      // path: width and height
    int64_t m_mostPixels = 0;                                   // the most pixels of listed pictures held at one frame
    std::map<std::string, std::pair<int, int>> m_mostPictures;  // the pictures held then
    bool m_picturesWritten = false;                             // the lists are on the disk as they stand
};

// The element NAME as the player sees it: in the open popups (top first), the main scene, then
// the HUD; null when it is not there or not shown.
ZSceneElement *replayFindShownElement(VyContent &content, const std::string &name);
