#pragma once
// The untangle puzzle: pins (elements named "untangle_pin_...", which the scene's scripts make
// draggable) joined by strings; the player drags pins until no two strings cross and no two meet
// at a pin at too sharp an angle, and the scene's "on_untangle_game_over" runs.
//
// Strings are made by the built-in `new_untangle_string` and drawn by tiling (or stretching) the
// picture of the template element "untangle_string", or "untangle_string_tangled" while the
// string is tangled, along the line between their pins, just before the scene's elements of the
// template's z. '#' variables: "#UNTANGLE_LOW_ANGLE" (degrees, 10), "#UNTANGLE_KEEP_STRINGS"
// (strings stay after the game is over), "#UNTANGLE_STRETCH_STRINGS" (one stretched picture per
// string), "#UNTANGLE_BLOCK_CHECK" (holds the game-over call back, read every tick).
//
// Ownership: the scene owns its strings and their figures; pins and templates are the scene's
// elements, observed. Built on the content loader's thread, then main thread only.

#include "engine/content/scene/VyScene.h"
#include "engine/minigames/untangle/VyUntangleGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class VyFigure;
class VyScriptRuntime;

class VySceneUntangle : public VyScene {
public:
    // A save holds at most this many strings; a count beyond it is a damaged save.
    static constexpr int32_t kMaxSavedStrings = 4096;

    struct UntangleString {
        UntangleString();
        ~UntangleString();
        UntangleString(const UntangleString &) = delete;
        UntangleString &operator=(const UntangleString &) = delete;

        ZSceneElement *pinA = nullptr;  // observed
        ZSceneElement *pinB = nullptr;
        std::unique_ptr<VyFigure> figure;         // the normal look
        std::unique_ptr<VyFigure> tangledFigure;  // the look while tangled
        bool tangled = false;
        bool stretched = false;
    };

    VySceneUntangle(VyScriptContent &content, VyEngine *engine = nullptr);
    ~VySceneUntangle() override;

    // The pins, the settings; armed when there are pins.
    void start() override;
    // The tangle check, after the scene's elements were updated.
    void tickStep() override;
    // The strings by the names of their pins, after the scene's data.
    bool serializeKind(VySaveArchive &archive) override;

    // A string between two elements (pins), drawn with figures of the two templates; false (with
    // an error report) when a template is missing.
    bool newUntangleString(ZSceneElement *pinA, ZSceneElement *pinB);
    void clearStrings();
    // clear_untangle_strings: the strings and the pins go, and the puzzle starts again.
    void restart();
    // Whether the strings are drawn just before this element (one with a picture at the strings'
    // depth), and drawing them.
    bool drawsStringsBefore(const ZSceneElement &element) const;
    void drawStrings();
    // The strings, just before each element at their depth.
    void drawKind(DrawStep step, ZSceneElement *element, VySceneDrawState &state) override;

    // The two built-ins (new_untangle_string, clear_untangle_strings) in the runtime's table.
    static void installBuiltins(VyScriptRuntime &runtime);

    const std::vector<std::unique_ptr<UntangleString>> &strings() const { return m_strings; }
    const std::vector<ZSceneElement *> &pins() const { return m_pins; }
    bool armed = false;
    bool keepStrings = false;
    bool stretchStrings = false;
    float lowAngle = VyUntangleGeometry::kDefaultLowAngle;
    float stringLayer = 0.0f;

private:
    // The tangle check of one tick; true when nothing is tangled.
    bool checkTangles();
    void report(const char *text);
    float numberOr(const char *variableName, float fallback);

    std::vector<ZSceneElement *> m_pins;
    std::vector<std::unique_ptr<UntangleString>> m_strings;
    std::vector<VyUntangleSegment> m_segments;  // scratch of the tangle check
    std::vector<uint8_t> m_tangled;
};
