#pragma once
// The framework's abstract application object. The game class derives from it and supplies the
// game's identity and main loop; KGame supplies what every game needs the same way: ownership of
// the window, the per-user state folder, the built-in texts, the fatal exit when a required file
// cannot be opened, and the fixed-step timing that turns each frame's time into whole 10 ms
// logic ticks.

#include "framework/system/KObjectBase.h"
#include "framework/system/KSystem.h"

class KWindow;

class KGame : public KObjectBase {
public:
    static constexpr double kTickMilliseconds = 10.0;
    static constexpr double kMaxOwedMilliseconds = 200.0;

    KGame();
    // Deletes the window, frees the spare buffers. Virtual so that a game deleted through this
    // class still runs its own destructor.
    virtual ~KGame();

    virtual const char *getWindowTitle() = 0;
    virtual const char *getGameFolderName() = 0;     // last level of the state folder
    virtual const char *getCompanyFolderName() = 0;  // first level of the state folder
    virtual const char *getGameVersion() = 0;
    virtual bool run() = 0;
    // The text of a built-in id (exact match), or null after logging the unknown id.
    virtual const char *getBuiltinString(const char *id);
    // Called once per frame between the engine's drawing and the present.
    virtual void frameHook() {}
    // Shows "Error opening file: <path>" in the alert box and ends the process. Never returns.
    [[noreturn]] virtual void fatalFileError(const char *path);

    // Builds and creates "<application data>/<company>/<game>" in statePath and logs it.
    void createStateFolder();
    // Once at the start of every frame: pumps the window's messages, reads its frame time and
    // sets tickCount to the whole 10 ms ticks now due (at most 20), carrying the remainder.
    void updateTiming();
    void freeBuffers();

    // The fixed-step rule of updateTiming: takes a frame's time off the balance (owing at most
    // 200 ms) and returns the whole ticks now due, which are paid back into the balance.
    static int takeTicks(double &timeAccumulator, double frameTime);

    KWindow *window;                     // owned; created by the game's run()
    char statePath[KSystem::kPathSize];  // per-user state folder, '/' separators
    void *spareBuffers[4];               // malloc'd blocks a game may attach; freed by freeBuffers
    double timeAccumulator;              // ms; negative is logic time owed, never below -200
    double lastFrameTime;                // ms, as read by the last updateTiming
    int tickCount;                       // 10 ms ticks to run this frame
};
