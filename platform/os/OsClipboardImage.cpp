#include "platform/os/OsClipboardImage.h"
#include "platform/os/OsX11Info.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <utility>

namespace {

// The standing offer: the display of the game window, the selection window made on it, and the
// formats with their atoms.
struct ClipboardOffer {
    Display *display = nullptr;
    Window owner = 0;
    Atom clipboard = 0;
    Atom targets = 0;
    std::vector<Atom> atoms;  // one per format
    std::vector<OsClipboardImage::Format> formats;
};
ClipboardOffer g_clipboardOffer;

// A property larger than one request can carry would need the incremental transfer, which is not
// done: such a format is refused (a frame as PNG or BMP stays far below the limit with the big
// requests every current server has).
size_t largestProperty(Display *display) {
    long units = XExtendedMaxRequestSize(display);
    if (units <= 0) units = XMaxRequestSize(display);
    // Four bytes a unit, less the request's own header.
    return units > 64 ? size_t(units - 64) * 4 : 0;
}

void answerRequest(const XSelectionRequestEvent &request) {
    ClipboardOffer &offer = g_clipboardOffer;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Clients of the oldest convention name no property: the target's name serves.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.owner == offer.owner && request.selection == offer.clipboard && !offer.formats.empty()) {
        if (request.target == offer.targets) {
            std::vector<Atom> list{offer.targets};
            list.insert(list.end(), offer.atoms.begin(), offer.atoms.end());
            XChangeProperty(request.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(list.data()), int(list.size()));
            reply.xselection.property = property;
        } else {
            for (size_t i = 0; i < offer.atoms.size(); ++i) {
                const std::vector<uint8_t> &bytes = offer.formats[i].bytes;
                if (offer.atoms[i] != request.target || bytes.size() > largestProperty(request.display)) continue;
                XChangeProperty(request.display, request.requestor, property, request.target, 8, PropModeReplace,
                                bytes.data(), int(bytes.size()));
                reply.xselection.property = property;
                break;
            }
        }
    }
    XSendEvent(request.display, request.requestor, False, NoEventMask, &reply);
    XFlush(request.display);
}

void endOffer() {
    ClipboardOffer &offer = g_clipboardOffer;
    offer.formats.clear();
    offer.atoms.clear();
}

}  // namespace

bool OsClipboardImage::supported(OsWindow &window) {
    SDL_SysWMinfo info;
    return osX11InfoOf(window, info);
}

OsClipboardImage::Offer OsClipboardImage::offer(OsWindow &window, std::vector<Format> formats) {
    SDL_SysWMinfo info;
    if (!osX11InfoOf(window, info)) return Offer::NotX11;
    Display *display = info.info.x11.display;
    ClipboardOffer &offer = g_clipboardOffer;
    // The selection belongs to a window of ours that the video driver does not know, so that only
    // this code answers for it.
    if (offer.display != display || !offer.owner) {
        offer.display = display;
        offer.owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        offer.clipboard = XInternAtom(display, "CLIPBOARD", False);
        offer.targets = XInternAtom(display, "TARGETS", False);
    }
    if (!offer.owner) return Offer::Failed;
    offer.atoms.clear();
    for (const Format &format : formats) offer.atoms.push_back(XInternAtom(display, format.type.c_str(), False));
    offer.formats = std::move(formats);
    // The requests come through the event queue as window-system events.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    XSetSelectionOwner(display, offer.clipboard, offer.owner, CurrentTime);
    const bool owned = XGetSelectionOwner(display, offer.clipboard) == offer.owner;
    XFlush(display);
    if (!owned) {
        endOffer();
        return Offer::Failed;
    }
    return Offer::Offered;
}

void OsClipboardImage::answer(const SDL_SysWMmsg &message) {
    if (message.subsystem != SDL_SYSWM_X11) return;
    const XEvent &event = message.msg.x11.event;
    ClipboardOffer &offer = g_clipboardOffer;
    if (!offer.owner || event.xany.window != offer.owner) return;
    if (event.type == SelectionRequest) answerRequest(event.xselectionrequest);
    else if (event.type == SelectionClear && event.xselectionclear.selection == offer.clipboard) endOffer();
}
