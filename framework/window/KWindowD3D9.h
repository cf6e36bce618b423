#pragma once
// The window on the platform window and the Direct3D 9 style device (platform/d3d9).
// KWindowD3D9.cpp: creation, display modes, capabilities, clipboard, clean-up;
// KWindowD3D9Frame.cpp: world view, clipping, 3D states, pump, present, pacing, captures;
// KWindowD3D9Events.cpp: the window procedure and its event records.

#include <memory>
#include <string>
#include <vector>

#include "framework/window/KWindow.h"
#include "platform/d3d9/D3D9.h"
#include "platform/os/OsClipboardImage.h"
#include "platform/os/OsSuspendWatch.h"

class KImage;

class KWindowD3D9 : public KWindow {
public:
    KWindowD3D9();
    ~KWindowD3D9() override;

    void setFixedAspectRatio(bool fixed) override { fixedAspectRatio = fixed; }
    void setMinimumRequirements(int minTextureSize, uint32_t minVideoMemoryBytes, uint32_t flags) override;
    int getDesktopWidth() override;
    int getDesktopHeight() override;
    int getDisplayRefreshRate() override;
    bool fitsOnDesktop(int width, int height) override;
    bool hasDisplayMode(int width, int height) override;
    bool createGameWindow(int width, int height, int depth, bool windowed, const char *title, int unused = 0) override;
    bool toggleFullScreen(bool fullscreen, int unused = 0) override;
    bool resizeGameWindow(int width, int height) override;
    void setTitle(const char *title) override;
    void setBrightness(float value) override { brightness = value; }
    void reserved14(int) override {}
    void reserved15(int) override {}
    const char *getClipboardText() override;
    bool isQuitRequested() override { return quitRequested; }
    void setQuitRequested(bool quit) override { quitRequested = quit; }
    void terminate() override;
    bool isActive() override;
    OsWindow *getHwnd() override { return hwnd; }
    bool reserved22() override { return true; }
    bool isPillarBoxed() override { return pillarBoxed; }
    void minimize() override;
    void restore() override;
    int getGameWidth() override { return gameWidth; }
    int getGameHeight() override { return gameHeight; }
    int getWindowWidth() override { return areaWidth; }
    int getWindowHeight() override { return areaHeight; }
    int getDepth() override { return depth; }
    int getVideoMemoryKB() override;
    int getAvailableTextureMemoryKB() override;
    char *getRendererName(char *buffer, int size) override;
    bool getMaxTextureSize(int *width, int *height) override;
    bool supportsNonSquareTextures() override { return nonSquareTextures; }
    void reserved36(int) override {}
    void setMaxFrameRate(int rate) override;
    void resetFrameTiming() override;
    double getFrameTime() override;
    void setClearColor(float r, float g, float b, float a) override;
    void setWorldView(float x, float y, float angle, float zoom, bool clear) override;
    void resetWorldView() override { setWorldView(0, 0, 0, 1, false); }
    void setViewMatrix(const KMatrix *matrix) override;
    void setClipRect(bool enable, float x1, float y1, float x2, float y2) override;
    void enableDepthBuffer(bool clear, bool depthWrite, int cullMode) override;
    void setTransform(int kind, const KMatrix *matrix) override;
    void enableLighting(float r, float g, float b, float a) override;
    void setLight(int index, const KLight *light) override;
    void setMaterialColor(float r, float g, float b, float a) override;
    void disable3DStates() override;
    void processEvents() override;
    void flipBackBuffer(bool waitWhileInactive) override;
    void setMessageFilter(KMessageFilter filter) override { messageFilter = filter; }
    void setEventCallback(KEventCallback callback) override { eventCallback = callback; }
    void setSoftwareCursor(bool enable) override { softwareCursor = enable; }
    bool isCursorInWindow() override { return !systemCursorShown && isActive(); }
    bool saveBackBuffer(const char *path, int format, int width = 0, int height = 0) override;
    void setPixelShader(KPixelShader *shader) override;
    void setPixelShaderConstant(int reg, const float value[4]) override;
    bool isTouchEmulation() override { return touchEmulation; }
    void setTouchEmulation(bool enable) override;
    void leaveFullScreenForDialog() override;

    // ---- not slots ----

    // The window that owns the device now (set by creation and every reset), or null.
    static KWindowD3D9 *current() { return s_current; }
    vy::d3d9::D3D9Device *getDevice() { return device.get(); }

    void releaseDevice();
    void fitGameToDesktop(int desktopWidth, int desktopHeight, int *backBufferWidth, int *backBufferHeight);
    // The area and back buffer of full screen: the desktop, the game stretched over it; with a
    // fixed aspect ratio the game keeps its shape, with bars where the shapes differ.
    void fitFullScreen(int desktopWidth, int desktopHeight, int *backBufferWidth, int *backBufferHeight);
    void applyDefaultRenderStates();
    void choosePresentFormat();
    int chooseDepthFormat();
    void setAeroPreviewImage(bool on);
    bool getBackBufferAsImage(int width, int height, KImage *image);
    bool copyBackBufferToClipboard();
    // The whole back buffer at its own size, bars included, as the clipboard's pictures: PNG,
    // then BMP.
    bool backBufferClipboardFormats(std::vector<OsClipboardImage::Format> &formats);
    static int32_t windowProc(OsWindow *window, uint32_t message, uint32_t wParam, int32_t lParam);
    // The window procedure's work for this window (steps after finding the window object).
    int32_t handleMessage(uint32_t message, uint32_t wParam, int32_t lParam);

    // State the picture layer reads and sets (render targets, drawing context).
    bool isDeviceLost() const { return deviceLost; }
    void setDeviceLost() { deviceLost = true; }
    bool isDepthBufferRequested() const { return depthBufferRequested; }
    bool isInScene() const { return inScene; }
    bool isFullscreen() const { return fullscreen; }
    bool isAspectCorrected() const { return aspectCorrected; }
    float getAspectScale() const { return aspectScale; }
    int getOffsetX() const { return offsetX; }
    int getOffsetY() const { return offsetY; }
    void setViewSize(int width, int height) {
        viewWidth = width;
        viewHeight = height;
    }
    void setViewTextureSize(int width, int height) {
        viewTextureWidth = width;
        viewTextureHeight = height;
    }
    bool isRenderingToTarget() const { return renderingToTarget; }
    void setRenderingToTarget(bool on) { renderingToTarget = on; }
    uint32_t getClearColor() const { return clearColor; }
    void setClearColorValue(uint32_t argb) { clearColor = argb; }
    // Whether the device takes textures of any size (it asks for neither powers of two nor squares):
    // pictures then keep their own size on the device. Tests turn it off to see the padded layout
    // of the devices that do ask.
    bool takesAnyTextureSize() const { return anyTextureSize; }
    void setTakesAnyTextureSize(bool on) { anyTextureSize = on; }
    bool isTextureFormatSupported(int index) const { return index >= 0 && index < 4 && textureFormatOk[index]; }
    bool isRenderTargetFormatSupported(int index) const {
        return index >= 0 && index < 4 && renderTargetFormatOk[index];
    }

    // Runs the frame-time step of the present with a given clock value (the tests use it).
    void recordFrameTime(int now);

private:
    bool createFailed(const char *reason);
    // Has the platform window hear of suspend and resume; the first call opens the watch and logs
    // one line when there is no system bus.
    void watchSuspend();
    void deviceReleaseStep();
    void deviceRestoreStep();
    // After a successful reset: default states, both buffers cleared to a colour, the area
    // viewport and an identity world view, then every device object made again and bound.
    void restoreAfterReset(uint32_t clearColor);
    void clearBothBuffers(uint32_t color);
    void setAreaViewport();
    void setFullViewport();
    void applyFullDrawingViewport();
    void applyCursorClip();
    void waitForDeviceReset();
    struct DisplayState {
        bool fullscreen, pillarBoxed, aspectCorrected;
        float aspectScale;
        int32_t gameWidth, gameHeight, areaWidth, areaHeight, offsetX, offsetY;
        vy::d3d9::D3D9PresentParameters presentParams;
    };
    DisplayState displayState() const;
    void setDisplayState(const DisplayState &state);
    bool changeDisplay(const DisplayState &previous, int backWidth, int backHeight, int cursorX, int cursorY);
    void setTransformMatrix(vy::d3d9::D3D9TransformState state, const KMatrix &m);
    void drawBarsAndVeil();
    bool waitWhileInactive();
    void paceFrame(int &now);
    void restoreSystemCursorHiding();
    void setWindowedStyleAndPosition(int clientWidth, int clientHeight);
    // The back buffer's pixels, opaque with red in the low byte: the whole surface, or only the
    // game area. Failures are logged with the operation's name.
    bool readBackBuffer(bool whole, const char *operation, KImage *image);

    static KWindowD3D9 *s_current;

    bool depthBufferRequested = false;
    bool fixedAspectRatio = false;
    int32_t minTextureSize = 512;
    uint32_t minVideoMemory = 4194304;
    uint32_t minFlags = 0;
    std::unique_ptr<vy::d3d9::D3D9Device> device;
    bool deviceLost = false;
    bool inScene = false;
    OsWindow *hwnd = nullptr;
    int32_t gameWidth = 0, gameHeight = 0;
    int32_t areaWidth = 0, areaHeight = 0;
    int32_t offsetX = 0, offsetY = 0;
    int32_t viewWidth = 0, viewHeight = 0;
    int32_t viewTextureWidth = 0, viewTextureHeight = 0;
    int32_t requestedDepth = -1;
    int32_t depth = -1;
    int32_t refreshRate = 60;
    bool pillarBoxed = false;
    bool aspectCorrected = false;
    float aspectScale = 1.0f;
    bool fullscreen = false;
    bool returnToFullscreen = false;
    bool skipInactiveWait = false;
    int32_t maxFrameRate = 0;
    int32_t lastFrameTime = -1;
    float pacingCarry = 0.0f;
    double frameSamples[8] = {};
    int32_t frameSampleCount = 0;
    double averageFrameTime = 0.0;
    bool renderingToTarget = false;
    bool quitRequested = false;
    float brightness = 1.0f;
    bool clipActive = false;
    float clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
    uint32_t clearColor = 0;
    KMessageFilter messageFilter = nullptr;
    KEventCallback eventCallback = nullptr;
    char16_t title[256] = {};
    char adapterDescription[256] = {};
    int32_t maxTextureWidth = 0, maxTextureHeight = 0;
    uint32_t availableTextureMemory = 0;
    bool nonSquareTextures = false;
    bool anyTextureSize = false;
    bool textureFormatOk[4] = {};
    bool renderTargetFormatOk[4] = {};
    bool softwareCursor = false;
    bool systemCursorShown = false;
    KPixelShader *pixelShader = nullptr;
    bool touchEmulation = false;

    vy::d3d9::D3D9PresentParameters presentParams;
    vy::d3d9::D3D9Format desktopFormat = vy::d3d9::D3D9Format::X8R8G8B8;
    KMatrix worldMatrix{};
    std::string clipboardCopy;
    // The system's suspend and resume, watched from the first window on; the platform window
    // observes it. Idle when there is no system bus.
    std::unique_ptr<OsSuspendWatch> suspendWatch;
};
