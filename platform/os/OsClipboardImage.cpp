#include "platform/os/OsClipboardImage.h"
#include "platform/os/OsX11Info.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <utility>

namespace {

// A format too large for one request, handed over in pieces: after the requestor has read the
// property and deleted it, the next piece is written there, and an empty one ends the transfer.
struct ClipboardTransfer {
    Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    size_t format = 0;  // index into the offer's formats
    size_t sent = 0;    // bytes written so far
};

// The standing offer: the display of the game window, the selection window made on it, and the
// formats with their atoms; the transfers in pieces under way.
struct ClipboardOffer {
    Display *display = nullptr;
    Window owner = 0;
    Atom clipboard = 0;
    Atom targets = 0;
    Atom incremental = 0;
    std::vector<Atom> atoms;  // one per format
    std::vector<OsClipboardImage::Format> formats;
    std::vector<ClipboardTransfer> transfers;
};
ClipboardOffer g_clipboardOffer;

// The bytes one property written in one request can carry.
size_t largestProperty(Display *display) {
    long units = XExtendedMaxRequestSize(display);
    if (units <= 0) units = XMaxRequestSize(display);
    // Four bytes a unit, less the request's own header.
    return units > 64 ? size_t(units - 64) * 4 : 0;
}

// The pieces of a transfer: a quarter of what one request can carry, so that a requestor reading
// them holds no more than that at a time.
size_t pieceSize(Display *display) { return std::max<size_t>(largestProperty(display) / 4, 4096); }

// Requests on a window of another client, which may be gone by then: the errors they cause are
// that client's business, not a reason to end the game (Xlib's own handler would). While the
// object lives errors are noted instead; failed() says whether one came.
class ForeignWindowCalls {
public:
    explicit ForeignWindowCalls(Display *display) : m_display(display) {
        XSync(display, False);
        s_failed = false;
        m_previous = XSetErrorHandler(&ForeignWindowCalls::note);
    }
    ~ForeignWindowCalls() { XSetErrorHandler(m_previous); }
    ForeignWindowCalls(const ForeignWindowCalls &) = delete;
    ForeignWindowCalls &operator=(const ForeignWindowCalls &) = delete;
    bool failed() {
        XSync(m_display, False);
        return s_failed;
    }

private:
    static int note(Display *, XErrorEvent *) {
        s_failed = true;
        return 0;
    }
    static inline bool s_failed = false;
    Display *m_display;
    int (*m_previous)(Display *, XErrorEvent *) = nullptr;
};

// Stops hearing of the requestor's window once no transfer goes to it any longer.
void forgetTransfer(ClipboardOffer &offer, size_t index) {
    const Window requestor = offer.transfers[index].requestor;
    offer.transfers.erase(offer.transfers.begin() + long(index));
    for (const ClipboardTransfer &other : offer.transfers)
        if (other.requestor == requestor) return;
    ForeignWindowCalls calls(offer.display);
    XSelectInput(offer.display, requestor, NoEventMask);
    calls.failed();
}

// Writes the format's bytes to the requestor's property: all at once when one request carries
// them, else the start of a transfer in pieces (the type INCR, with the size as a lower bound).
bool writeFormat(ClipboardOffer &offer, const XSelectionRequestEvent &request, Atom property, size_t index) {
    const std::vector<uint8_t> &bytes = offer.formats[index].bytes;
    ForeignWindowCalls calls(request.display);
    if (bytes.size() <= largestProperty(request.display)) {
        XChangeProperty(request.display, request.requestor, property, request.target, 8, PropModeReplace, bytes.data(),
                        int(bytes.size()));
        return !calls.failed();
    }
    // The requestor's deletions of the property come as events of its window, and its end as well.
    XSelectInput(request.display, request.requestor, PropertyChangeMask | StructureNotifyMask);
    const long size = long(std::min<size_t>(bytes.size(), 0x7FFFFFFF));
    XChangeProperty(request.display, request.requestor, property, offer.incremental, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&size), 1);
    if (calls.failed()) return false;
    for (size_t i = 0; i < offer.transfers.size(); ++i)
        if (offer.transfers[i].requestor == request.requestor && offer.transfers[i].property == property) {
            offer.transfers.erase(offer.transfers.begin() + long(i));
            break;
        }
    offer.transfers.push_back({request.requestor, property, request.target, index, 0});
    return true;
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
            ForeignWindowCalls calls(request.display);
            XChangeProperty(request.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(list.data()), int(list.size()));
            if (!calls.failed()) reply.xselection.property = property;
        } else {
            for (size_t i = 0; i < offer.atoms.size(); ++i) {
                if (offer.atoms[i] != request.target) continue;
                if (writeFormat(offer, request, property, i)) reply.xselection.property = property;
                break;
            }
        }
    }
    ForeignWindowCalls calls(request.display);
    XSendEvent(request.display, request.requestor, False, NoEventMask, &reply);
    calls.failed();
}

// The requestor deleted a property: the next piece of the transfer to it, if there is one.
void continueTransfer(const XPropertyEvent &event) {
    ClipboardOffer &offer = g_clipboardOffer;
    if (event.state != PropertyDelete) return;
    for (size_t i = 0; i < offer.transfers.size(); ++i) {
        ClipboardTransfer &transfer = offer.transfers[i];
        if (transfer.requestor != event.window || transfer.property != event.atom) continue;
        const std::vector<uint8_t> &bytes = offer.formats[transfer.format].bytes;
        const size_t piece = std::min(pieceSize(event.display), bytes.size() - transfer.sent);
        ForeignWindowCalls calls(event.display);
        XChangeProperty(event.display, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                        bytes.data() + transfer.sent, int(piece));
        transfer.sent += piece;
        // The empty piece was the last; a requestor gone ends its transfer too.
        if (calls.failed() || piece == 0) forgetTransfer(offer, i);
        return;
    }
}

void endTransfersTo(Window requestor) {
    ClipboardOffer &offer = g_clipboardOffer;
    for (size_t i = offer.transfers.size(); i-- > 0;)
        if (offer.transfers[i].requestor == requestor) offer.transfers.erase(offer.transfers.begin() + long(i));
}

void endOffer() {
    ClipboardOffer &offer = g_clipboardOffer;
    while (!offer.transfers.empty()) forgetTransfer(offer, offer.transfers.size() - 1);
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
        offer.incremental = XInternAtom(display, "INCR", False);
    }
    if (!offer.owner) return Offer::Failed;
    // Transfers of the earlier offer's bytes end with it.
    endOffer();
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
    if (!offer.owner) return;
    if (event.type == PropertyNotify) continueTransfer(event.xproperty);
    else if (event.type == DestroyNotify) endTransfersTo(event.xdestroywindow.window);
    if (event.xany.window != offer.owner) return;
    if (event.type == SelectionRequest) answerRequest(event.xselectionrequest);
    else if (event.type == SelectionClear && event.xselectionclear.selection == offer.clipboard) endOffer();
}
