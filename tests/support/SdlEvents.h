/*
 * Builds SDL events in memory without queueing them, so a test decides when and where each one is
 * delivered. Every builder stamps the current id, so events made before id is set carry 0, which
 * SDL gives to no window.
 */
#pragma once
// SDL input events addressed to one window (`id`), as the tests feed them to the platform window.
// A test fixture derives from this and sets id once its window exists.

#include <SDL.h>

#include <cstdint>
#include <cstring>

struct SdlEvents {
    uint32_t id = 0;

    // The key code and scancode are stored as given; neither is derived from the other, so callers
    // pass a matching pair.
    SDL_Event key(bool down, SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod = 0) const {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        return e;
    }
    SDL_Event text(const char *utf8) const {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id;
        // Copies at most one byte less than the field holds; longer text is cut by bytes, which
        // can split a UTF-8 character.
        strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        return e;
    }
    SDL_Event button(bool down, uint8_t which, int clicks, int x, int y) const {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = id;
        // The argument is the button number, not SDL's field of the same name, which identifies
        // the mouse.
        e.button.button = which;
        e.button.clicks = static_cast<uint8_t>(clicks);
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    SDL_Event motion(int x, int y) const {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    SDL_Event wheel(int notches) const {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = id;
        e.wheel.y = notches;
        e.wheel.preciseY = float(notches);
        return e;
    }
    SDL_Event windowEvent(uint8_t what) const {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = what;
        return e;
    }
};
