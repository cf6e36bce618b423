#pragma once
// Pictures on the system clipboard. Under the X11 video driver a small window of the game's own
// on the game window's display takes the CLIPBOARD selection and answers every request: TARGETS
// with the list of offered types, an offered type with its bytes, anything else with a refusal.
// A type too large for one request (a big frame) goes over in pieces, as the X conventions for
// large selections have it (INCR). The requests, and the requestors' readings of the pieces,
// arrive as window-system events, which the window's message pump hands to answer(). Another
// client taking the clipboard ends the offer. Other video drivers have no picture clipboard here:
// supported() says so, and offer() does nothing.
//
// The offered bytes are kept here until the offer ends or a new one replaces it. Main thread
// only (the thread that pumps the window's events).

#include <cstdint>
#include <string>
#include <vector>

class OsWindow;
struct SDL_SysWMmsg;

class OsClipboardImage {
public:
    struct Format {
        std::string type;  // a MIME type such as "image/png"
        std::vector<uint8_t> bytes;
    };
    enum class Offer {
        Offered,  // the clipboard is the game's and holds the formats
        NotX11,   // the video driver is not X11: nothing was done
        Failed,   // X11, but the selection could not be taken
    };

    // Whether the window's video driver has the picture clipboard (X11).
    static bool supported(OsWindow &window);
    // Puts the formats on the clipboard for the window's display, replacing any earlier offer.
    static Offer offer(OsWindow &window, std::vector<Format> formats);
    // A window-system event from the pump: a selection request for the clipboard is answered, a
    // requestor's reading of a piece is followed by the next, the loss of the selection ends the
    // offer; any other event is left alone.
    static void answer(const SDL_SysWMmsg &message);
};
