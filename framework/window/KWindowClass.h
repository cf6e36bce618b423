#pragma once
// The game's window class name. The single-instance check fixes it from the game folder name
// ("__kfw_wclass_<name>__"); until then windows use "__kfw_default_wclass_". On this platform the
// name is the game's identity for the single-instance lock.

class KWindowClass {
public:
    static constexpr int kMaxUnits = 255;

    static const char16_t *name();
    static bool isGameClass();
    // Forms the class name from a game folder name (each byte widened with sign extension, as
    // the name was always formed, so only ASCII names keep their form).
    static void setFromFolderName(const char *gameFolderName);
    // The class name as UTF-8 (what the lock file is named after).
    static const char *nameUtf8();
    static void reset();  // back to the default name
};
