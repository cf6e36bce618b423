#pragma once
// A client of an X server that pastes the CLIPBOARD selection as another program would: its own
// window, a conversion to a type, and the property read back, whole or in pieces (INCR) as the
// owner sends it. Include it after the project's headers: Xlib's macros clash with their names.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

class X11Paster {
public:
    explicit X11Paster(Display *display) : m_display(display) {
        m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, m_window, PropertyChangeMask);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        m_property = XInternAtom(display, "VY_PASTED", False);
        m_incremental = XInternAtom(display, "INCR", False);
    }

    // What came for a type: bytes, or for 32-bit data such as TARGETS words, and whether it came
    // in pieces.
    struct Pasted {
        int bits = 0;
        std::vector<uint8_t> bytes;
        std::vector<unsigned long> words;
        bool pieces = false;
    };
    // The clipboard in that type; none when refused or when the owner stops answering.
    std::optional<Pasted> ask(const char *type) {
        XEvent event;
        while (XCheckTypedWindowEvent(m_display, m_window, PropertyNotify, &event)) {}
        XConvertSelection(m_display, clipboard, XInternAtom(m_display, type, False), m_property, m_window, CurrentTime);
        XFlush(m_display);
        if (!waitFor(SelectionNotify, event) || event.xselection.property == None) return std::nullopt;
        // The owner's writing of the answer came before its notice: what comes from now on are
        // the pieces.
        while (XCheckTypedWindowEvent(m_display, m_window, PropertyNotify, &event)) {}
        Pasted pasted;
        Atom actualType = None;
        if (!take(pasted, actualType)) return std::nullopt;
        if (actualType != m_incremental) return pasted;
        // In pieces: each deletion of the property asks for the next; an empty piece ends it.
        pasted = Pasted{};
        pasted.pieces = true;
        for (;;) {
            do {
                if (!waitFor(PropertyNotify, event)) return std::nullopt;
            } while (event.xproperty.atom != m_property || event.xproperty.state != PropertyNewValue);
            const size_t before = pasted.bytes.size() + pasted.words.size();
            if (!take(pasted, actualType)) return std::nullopt;
            if (pasted.bytes.size() + pasted.words.size() == before) return pasted;
        }
    }
    Atom clipboard = None;

private:
    bool waitFor(int type, XEvent &event) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!XCheckTypedWindowEvent(m_display, m_window, type, &event)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Reads the property, adds what it holds and deletes it.
    bool take(Pasted &pasted, Atom &actualType) {
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(m_display, m_window, m_property, 0, LONG_MAX / 4, True, AnyPropertyType, &actualType,
                               &pasted.bits, &count, &after, &data) != Success)
            return false;
        if (pasted.bits == 32) {
            const auto *words = reinterpret_cast<const unsigned long *>(data);
            pasted.words.insert(pasted.words.end(), words, words + count);
        } else if (count > 0) {
            pasted.bytes.insert(pasted.bytes.end(), data, data + count);
        }
        if (data) XFree(data);
        XFlush(m_display);
        return true;
    }

    Display *m_display;
    Window m_window;
    Atom m_property;
    Atom m_incremental;
};
