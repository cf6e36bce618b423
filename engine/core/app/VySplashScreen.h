#pragma once
// The start-up splash: up to four logo pictures, one after the other, each fading in from black
// over a second, held until 3 s and faded out until 4 s. A click (or Enter when the mouse is
// disabled) during the hold starts the fade-out at once. Pictures that cannot be loaded are
// skipped. The game deletes the splash when an update leaves elapsed at 4000 ms or more.

#include "engine/core/engine/VyInputProducer.h"

class KGraphic;
class VyGame;

class VySplashScreen {
public:
    static constexpr int kPictureCount = 4;
    static constexpr double kFadeInEnd = 1000.0;
    static constexpr double kHoldEnd = 3000.0;
    static constexpr double kPictureTime = 4000.0;

    explicit VySplashScreen(VyGame *game);
    VySplashScreen(const VySplashScreen &) = delete;
    VySplashScreen &operator=(const VySplashScreen &) = delete;
    ~VySplashScreen();

    // One frame of the sequence.
    void update();
    // The current picture's rectangle, scaled to fit the visible screen and centred.
    void fitImage(float &x1, float &y1, float &x2, float &y2) const;
    // The same for a picture of a given size inside a screen of a given size.
    static void fitRect(float screenWidth, float screenHeight, float pictureWidth, float pictureHeight, float &x1,
                        float &y1, float &x2, float &y2);
    // The black veil's opacity factor f at a time: the picture shows with 1 - f black over it.
    static float fadeAt(double elapsedMs);

    // Whether the sequence is done (the game then deletes it).
    bool isFinished() const { return elapsed >= kPictureTime; }
    // Whether the current picture has begun its fade-out (the game then begins its engine's start).
    bool isFadingOut() const { return elapsed >= kHoldEnd; }

    // The path of a list entry for the HD or SD list; empty for an entry this build has none of.
    static const char *picturePath(int index, bool hd);

    // The process-wide index of the current picture. It never goes back during a run, so a
    // restart of the engine shows no splash; only tests rewind it.
    static int pictureIndex() { return s_index; }
    static void rewindForTests() { s_index = 0; }

    // The window's input while the splash shows (the game hands it the window's events).
    VyInputProducer &input() { return m_input; }
    // Where the skip input comes from; null: the primary button of the splash's input (Enter
    // when the mouse is disabled, the touch under touch emulation).
    using SkipInput = bool (*)();
    static void setSkipInput(SkipInput input) { s_skipInput = input; }

    KGraphic *picture = nullptr;  // owned
    VyGame *owner;
    double elapsed = 0.0;  // ms since the current picture started
    bool hdList = false;

private:
    void loadNextPicture();
    bool readSkipInput();

    VyInputProducer m_input;
    static inline int s_index = 0;
    static inline SkipInput s_skipInput = nullptr;
};
