/*
 * Declares the calls a game makes on its window as pure virtual functions, so that the code using
 * them does not depend on the device behind them. setWindowedSize has a body of its own: it stores
 * the two protected sizes that the implementation reads when it opens a window or leaves full
 * screen. createGameWindow has to succeed before a display change can, since those work on the
 * window and device it made.
 */
#pragma once
// The game window and its render device: creation and display modes, sizes and device
// capabilities, frame pacing, the 2D world view and clipping, a few fixed-function 3D operations,
// the message pump and the present step, event delivery, the software cursor, screenshots and
// pixel-shader binding. One instance exists; KWindowD3D9 is its implementation.

#include <cstdint>

#include "framework/system/KObjectBase.h"
#include "framework/window/KEvent.h"
#include "framework/window/KMatrix.h"

class OsWindow;
class KPixelShader;

// Sees every window message before the window does; false skips the translation into an event.
using KMessageFilter = bool (*)(OsWindow *window, uint32_t message, uint32_t wParam, int32_t lParam);

class KWindow : public KObjectBase {
public:
    virtual ~KWindow() = default;

    virtual void setFixedAspectRatio(bool fixed) = 0;
    // Has to come before createGameWindow, which compares the stored limits with the device it has
    // just made and fails when one is not met.
    virtual void setMinimumRequirements(int minTextureSize, uint32_t minVideoMemoryBytes, uint32_t flags) = 0;
    virtual int getDesktopWidth() = 0;
    virtual int getDesktopHeight() = 0;
    virtual int getDisplayRefreshRate() = 0;
    virtual bool fitsOnDesktop(int width, int height) = 0;
    virtual bool hasDisplayMode(int width, int height) = 0;
    // Stores the size only; an open window keeps its own until the next creation or the next
    // switch out of full screen. A value of 0 or less makes the implementation use the game's size
    // for that side.
    virtual void setWindowedSize(int width, int height) {
        windowedWidth = width;
        windowedHeight = height;
    }
    // A depth of -1 stands for the desktop's own. An existing window and device are released
    // first, so a second call replaces them.
    virtual bool createGameWindow(int width, int height, int depth, bool windowed, const char *title,
                                  int unused = 0) = 0;
    // Returns true at once when the window is already in the mode asked for, and false when there
    // is no device or the device refuses the change.
    virtual bool toggleFullScreen(bool fullscreen, int unused = 0) = 0;
    virtual bool resizeGameWindow(int width, int height) = 0;
    virtual void setTitle(const char *title) = 0;
    virtual void setBrightness(float brightness) = 0;
    virtual void reserved14(int) = 0;
    virtual void reserved15(int) = 0;
    // The text belongs to the window and lasts until the next successful call; null when there is
    // no window or no text to be had.
    virtual const char *getClipboardText() = 0;
    virtual bool isQuitRequested() = 0;
    virtual void setQuitRequested(bool quit) = 0;
    virtual void terminate() = 0;
    virtual bool isActive() = 0;
    virtual OsWindow *getHwnd() = 0;
    virtual bool reserved22() = 0;
    virtual bool isPillarBoxed() = 0;
    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual int getGameWidth() = 0;
    virtual int getGameHeight() = 0;
    virtual int getWindowWidth() = 0;
    virtual int getWindowHeight() = 0;
    virtual int getDepth() = 0;
    // The amount measured at creation, while getAvailableTextureMemoryKB asks the device again on
    // each call.
    virtual int getVideoMemoryKB() = 0;
    virtual int getAvailableTextureMemoryKB() = 0;
    virtual char *getRendererName(char *buffer, int size) = 0;
    virtual bool getMaxTextureSize(int *width, int *height) = 0;
    virtual bool supportsNonSquareTextures() = 0;
    virtual void reserved36(int) = 0;
    virtual void setMaxFrameRate(int rate) = 0;
    virtual void resetFrameTiming() = 0;
    virtual double getFrameTime() = 0;
    virtual void setClearColor(float r, float g, float b, float a) = 0;
    virtual void setWorldView(float x, float y, float angle, float zoom, bool clear) = 0;
    virtual void resetWorldView() = 0;
    virtual void setViewMatrix(const KMatrix *matrix) = 0;
    virtual void setClipRect(bool enable, float x1, float y1, float x2, float y2) = 0;
    virtual void enableDepthBuffer(bool clear, bool depthWrite, int cullMode) = 0;
    virtual void setTransform(int kind, const KMatrix *matrix) = 0;
    virtual void enableLighting(float r, float g, float b, float a) = 0;
    virtual void setLight(int index, const KLight *light) = 0;
    virtual void setMaterialColor(float r, float g, float b, float a) = 0;
    virtual void disable3DStates() = 0;
    virtual void processEvents() = 0;
    virtual void flipBackBuffer(bool waitWhileInactive) = 0;
    virtual void setMessageFilter(KMessageFilter filter) = 0;
    virtual void setEventCallback(KEventCallback callback) = 0;
    virtual void setSoftwareCursor(bool enable) = 0;
    virtual bool isCursorInWindow() = 0;
    virtual bool saveBackBuffer(const char *path, int format, int width = 0, int height = 0) = 0;
    virtual void setPixelShader(KPixelShader *shader) = 0;
    virtual void setPixelShaderConstant(int reg, const float value[4]) = 0;
    virtual bool isTouchEmulation() = 0;
    virtual void setTouchEmulation(bool enable) = 0;
    virtual void leaveFullScreenForDialog() = 0;

protected:
    int32_t windowedWidth = 0;
    int32_t windowedHeight = 0;
};
