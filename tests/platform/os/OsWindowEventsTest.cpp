// The platform window's translation of SDL input into window messages: virtual keys, scan codes,
// UTF-16 character messages, mouse buttons with double clicks, the wheel, focus and close.

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/OsEvents.h"
#include "platform/os/OsKeys.h"
#include "platform/os/OsWindow.h"
#include "tests/support/SdlEvents.h"

namespace {

// The symbol settles letters and digits, so an 'a' typed from the Q position still gives 'A'. A
// symbol with no virtual key of its own, such as 0xF6, falls back to the scan code's position and
// gives 186. Left and right Shift or Control share one code here, and an unknown key gives 0.
TEST(OsKeys, VirtualKeysOfCommonKeys) {
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        uint32_t vk;
    };
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 'A'},
        {SDLK_z, SDL_SCANCODE_Z, 'Z'},
        // A French layout: the key in the Q position types 'a' and is the A key.
        {SDLK_a, SDL_SCANCODE_Q, 'A'},
        {SDLK_0, SDL_SCANCODE_0, '0'},
        {SDLK_9, SDL_SCANCODE_9, '9'},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, OsVk::Return},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, OsVk::Return},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, OsVk::Back},
        {SDLK_TAB, SDL_SCANCODE_TAB, OsVk::Tab},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, OsVk::Escape},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, OsVk::Space},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, OsVk::Left},
        {SDLK_UP, SDL_SCANCODE_UP, OsVk::Up},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, OsVk::Right},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, OsVk::Down},
        {SDLK_F1, SDL_SCANCODE_F1, 112},
        {SDLK_F12, SDL_SCANCODE_F12, 123},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 96},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, 105},
        {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 106},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 107},
        {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 109},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 110},
        {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 111},
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 186},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 187},
        {SDLK_COMMA, SDL_SCANCODE_COMMA, 188},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, 189},
        {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 190},
        {SDLK_SLASH, SDL_SCANCODE_SLASH, 191},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 192},
        {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 219},
        {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 220},
        {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 221},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 222},
        // On a German layout this key types 'ö' but keeps its position's virtual key.
        {0xF6, SDL_SCANCODE_SEMICOLON, 186},
        {SDLK_END, SDL_SCANCODE_END, 35},
        {SDLK_HOME, SDL_SCANCODE_HOME, 36},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 46},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, 45},
        {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 44},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 33},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 34},
        {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, 144},
        {SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, 145},
        {SDLK_LGUI, SDL_SCANCODE_LGUI, 91},
        {SDLK_RGUI, SDL_SCANCODE_RGUI, 92},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, OsVk::Shift},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, OsVk::Shift},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, OsVk::Control},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, OsVk::Control},
        {SDLK_LALT, SDL_SCANCODE_LALT, OsVk::Menu},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
    };
    // EXPECT lets the loop go on after a mismatch, so the symbol and scan code are printed to tell
    // which row failed.
    for (const Case &c : cases)
        EXPECT_EQ(osVirtualKeyFromSdl(c.sym, c.scancode), c.vk) << "symbol " << c.sym << " scancode " << c.scancode;

    // The sided variant tells left from right for Shift and Control. For a plain key it gives the
    // same value as the unsided function, here 'A'.
    EXPECT_EQ(osSidedVirtualKeyFromSdl(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT), OsVk::LShift);
    EXPECT_EQ(osSidedVirtualKeyFromSdl(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT), OsVk::RShift);
    EXPECT_EQ(osSidedVirtualKeyFromSdl(SDLK_LCTRL, SDL_SCANCODE_LCTRL), OsVk::LControl);
    EXPECT_EQ(osSidedVirtualKeyFromSdl(SDLK_RCTRL, SDL_SCANCODE_RCTRL), OsVk::RControl);
    EXPECT_EQ(osSidedVirtualKeyFromSdl(SDLK_a, SDL_SCANCODE_A), uint32_t('A'));
}

// The extended mark is bit 8 of the result. The left arrow and keypad 4 share the low byte 0x4B,
// and 0x100 | 0x4B = 0x14B is what tells the arrow apart.
TEST(OsKeys, ScanCodesCarryTheExtendedMark) {
    EXPECT_EQ(osScanCodeFromSdl(SDL_SCANCODE_A), 0x1Eu);
    EXPECT_EQ(osScanCodeFromSdl(SDL_SCANCODE_ESCAPE), 0x01u);
    EXPECT_EQ(osScanCodeFromSdl(SDL_SCANCODE_LEFT), 0x14Bu);
    EXPECT_EQ(osScanCodeFromSdl(SDL_SCANCODE_KP_4), 0x4Bu);
    // Values outside SDL's scan code range, negative or too large, must give 0 and not index past
    // a table.
    EXPECT_EQ(osScanCodeFromSdl(-5), 0u);
    EXPECT_EQ(osScanCodeFromSdl(100000), 0u);
}

// The return value is the number of UTF-16 units written, not of characters: the first string
// holds four characters but gives 1 + 1 + 1 + 2 = 5 units.
TEST(OsKeys, Utf8BecomesUtf16Units) {
    char16_t units[8];
    // A, e-acute, the euro sign, and a character beyond the basic plane (a surrogate pair).
    ASSERT_EQ(osUtf8ToUtf16Units("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", units, 8), 5);
    EXPECT_EQ(units[0], u'A');
    EXPECT_EQ(units[1], u'\u00E9');
    EXPECT_EQ(units[2], u'\u20AC');
    // The bytes F0 9F 98 80 are U+1F600. Less 0x10000 that leaves 0xF600, whose upper ten bits
    // 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    EXPECT_EQ(units[3], 0xD83D);
    EXPECT_EQ(units[4], 0xDE00);
    // Malformed and overlong sequences give the replacement character, never a crash.
    ASSERT_EQ(osUtf8ToUtf16Units("\xFF\xC0\x80", units, 8), 2);
    // The lone FF gives one replacement character, and the overlong pair C0 80 gives one for both
    // bytes together, hence two units from three bytes.
    EXPECT_EQ(units[0], 0xFFFD);
    EXPECT_EQ(units[1], 0xFFFD);
    // A pair that does not fit is not split.
    EXPECT_EQ(osUtf8ToUtf16Units("\xF0\x9F\x98\x80", units, 1), 0);
}

// The three message fields that the tests compare, copied out so that they outlive the reused
// OsMessage in run().
struct Recorded {
    uint32_t message;
    uint32_t wParam;
    int32_t lParam;
};

// Each test gets a fresh window, feeds it SDL events built by helpers such as key(), text() and
// button(), and compares the messages that come out of the window's queue.
class OsWindowEvents : public ::testing::Test, protected SdlEvents {
protected:
    void SetUp() override {
        window = OsWindow::create(u"events", 0, 0, 320, 200, false, nullptr);
        // A skip in SetUp returns at once and keeps the test body from running. TearDown still
        // runs, and deleting the null window there does nothing.
        if (!window) GTEST_SKIP() << "no video: " << OsWindow::lastError();
        window->show();
        id = SDL_GetWindowID(window->sdlWindow());
        // Creating and showing a window may queue messages of its own. They are dropped here
        // because the tests compare exact message counts.
        drain();
    }
    void TearDown() override { delete window; }

    void drain() {
        OsMessage message;
        while (window->peekMessage(message)) {}
    }

    // Translates the whole batch before reading anything, then empties the queue, so the result
    // holds the messages in queue order and the next run() starts with none left over. Key and
    // focus state changed by the events stays in force after the call.
    std::vector<Recorded> run(const std::vector<SDL_Event> &events) {
        for (const SDL_Event &event : events) window->translate(event);
        std::vector<Recorded> out;
        OsMessage message;
        while (window->peekMessage(message)) out.push_back({message.message, message.wParam, message.lParam});
        return out;
    }

    // Owned by the fixture: null until SetUp has created it, deleted in TearDown.
    OsWindow *window = nullptr;
};

TEST_F(OsWindowEvents, KeyMessagesCarryVirtualKeyAndScanCode) {
    // SDL reports typed text in an event separate from the key press. Three events must give three
    // messages, so pressing a letter key must not produce a character message by itself, or 'a'
    // would be typed twice.
    auto got = run({key(true, SDLK_a, SDL_SCANCODE_A), text("a"), key(false, SDLK_a, SDL_SCANCODE_A)});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, OsMsg::KeyDown);
    EXPECT_EQ(got[0].wParam, uint32_t('A'));
    // Bits 16 to 23 of lParam hold the low byte of the scan code; the mask leaves out the extended
    // mark above it.
    EXPECT_EQ((got[0].lParam >> 16) & 0xFF, 0x1E);
    EXPECT_EQ(got[1].message, OsMsg::Char);
    EXPECT_EQ(got[1].wParam, uint32_t('a'));
    EXPECT_EQ(got[2].message, OsMsg::KeyUp);
    EXPECT_EQ(got[2].wParam, uint32_t('A'));
    EXPECT_FALSE(OsInputState::isDown('A'));
}

// No text event is passed in for these keys, so the character message has to come from the key
// press itself: two events give three messages, with the character between press and release.
TEST_F(OsWindowEvents, ControlKeysTypeTheirCharacters) {
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        char16_t character;
    };
    // The elements name Case because a range-for over a braced list deduces the element type from
    // them; bare inner braces would have no type.
    for (const Case &c :
         {Case{SDLK_RETURN, SDL_SCANCODE_RETURN, u'\r'}, Case{SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, u'\b'},
          Case{SDLK_TAB, SDL_SCANCODE_TAB, u'\t'}, Case{SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0x1B}}) {
        auto got = run({key(true, c.sym, c.scancode), key(false, c.sym, c.scancode)});
        ASSERT_EQ(got.size(), 3u) << "key " << c.sym;
        EXPECT_EQ(got[0].message, OsMsg::KeyDown);
        EXPECT_EQ(got[1].message, OsMsg::Char);
        EXPECT_EQ(got[1].wParam, uint32_t(c.character));
        EXPECT_EQ(got[2].message, OsMsg::KeyUp);
    }
}

TEST_F(OsWindowEvents, TextBecomesUtf16CharacterMessages) {
    // One text event gives one message per UTF-16 unit: a single unit for e-acute and a surrogate
    // pair for the second character, high half first.
    auto got = run({text("\xC3\xA9\xF0\x9F\x98\x80")});
    ASSERT_EQ(got.size(), 3u);
    for (const Recorded &r : got) EXPECT_EQ(r.message, OsMsg::Char);
    EXPECT_EQ(got[0].wParam, 0xE9u);
    EXPECT_EQ(got[1].wParam, 0xD83Du);
    EXPECT_EQ(got[2].wParam, 0xDE00u);
}

TEST_F(OsWindowEvents, AltAndF10GoToSystemKeysWithoutCharacters) {
    // Return normally types '\r', yet with left Alt held it gives a single system key message,
    // which the count of three confirms. F10 is a system key even without Alt, while right Alt
    // leaves Q an ordinary key.
    auto got = run({key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT), key(true, SDLK_F10, SDL_SCANCODE_F10),
                    key(true, SDLK_q, SDL_SCANCODE_Q, KMOD_RALT)});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, OsMsg::SysKeyDown);
    EXPECT_EQ(got[1].message, OsMsg::SysKeyDown);
    EXPECT_EQ(got[1].wParam, OsVk::F10);
    EXPECT_EQ(got[2].message, OsMsg::KeyDown);  // AltGr types characters
}

// The unsided Shift state is down as long as one side is. Releasing the left key must not clear it
// while the right one is held. The messages are ignored here, since the key state alone is tested.
TEST_F(OsWindowEvents, SidedModifiersStayDownWhileEitherIsHeld) {
    run({key(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT), key(true, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT)});
    EXPECT_TRUE(OsInputState::isDown(OsVk::LShift));
    EXPECT_TRUE(OsInputState::isDown(OsVk::RShift));
    run({key(false, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT)});
    EXPECT_FALSE(OsInputState::isDown(OsVk::LShift));
    EXPECT_TRUE(OsInputState::isDown(OsVk::Shift));
    run({key(false, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT)});
    EXPECT_FALSE(OsInputState::isDown(OsVk::Shift));
}

// The number after the button is SDL's click count, so no timing is involved. Count 2 turns a
// press into a double click, count 3 is a plain press again, and the releases stay plain whatever
// their count.
TEST_F(OsWindowEvents, SecondClickOfASeriesIsTheDoubleClick) {
    auto got = run({button(true, SDL_BUTTON_LEFT, 1, 10, 20), button(false, SDL_BUTTON_LEFT, 1, 10, 20),
                    button(true, SDL_BUTTON_LEFT, 2, 11, 21), button(false, SDL_BUTTON_LEFT, 2, 11, 21),
                    button(true, SDL_BUTTON_LEFT, 3, 11, 21), button(true, SDL_BUTTON_RIGHT, 2, 5, 6),
                    button(true, SDL_BUTTON_MIDDLE, 1, 5, 6)});
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0].message, OsMsg::LButtonDown);
    EXPECT_EQ(got[0].lParam, osMakeLParam(10, 20));
    EXPECT_EQ(got[1].message, OsMsg::LButtonUp);
    EXPECT_EQ(got[2].message, OsMsg::LButtonDblClk);
    EXPECT_EQ(got[3].message, OsMsg::LButtonUp);
    EXPECT_EQ(got[4].message, OsMsg::LButtonDown);
    EXPECT_EQ(got[5].message, OsMsg::RButtonDblClk);
    EXPECT_EQ(got[6].message, OsMsg::MButtonDown);
    int x = 0, y = 0;
    // The position follows the mouse button events: the last one was at (5, 6).
    window->cursorPosition(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

TEST_F(OsWindowEvents, WheelNotchesAre120) {
    auto got = run({wheel(-2)});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, OsMsg::MouseWheel);
    // Two notches towards the user are -2 * 120 = -240, kept in the high word of wParam, which
    // must be read back as a signed value.
    EXPECT_EQ(osHighWord(got[0].wParam), -240);
}

TEST_F(OsWindowEvents, FocusAndCloseMessages) {
    auto got = run({windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    // The order is part of the contract: Activate comes first and carries the new state in wParam,
    // then the focus message.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, OsMsg::Activate);
    EXPECT_EQ(got[0].wParam, OsMsg::Inactive);
    EXPECT_EQ(got[1].message, OsMsg::KillFocus);
    EXPECT_FALSE(window->isActive());

    got = run({windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wParam, OsMsg::Active);
    EXPECT_EQ(got[1].message, OsMsg::SetFocus);
    EXPECT_TRUE(window->isActive());

    // Closing just queues a message. The window lives on until its owner deletes it, here in
    // TearDown.
    got = run({windowEvent(SDL_WINDOWEVENT_CLOSE)});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, OsMsg::Close);
}

// The test feeds in no focus event, so this is the state that creating, showing and draining the
// window leave behind.
TEST_F(OsWindowEvents, HeadlessWindowCountsAsActive) { EXPECT_TRUE(window->isActive()); }

TEST_F(OsWindowEvents, UnhandledRightReleaseAsksForTheContextMenu) {
    // A static needs no capture, so the window procedure below can reach it and still be a lambda
    // without captures. It is cleared because its contents would survive into a repeated run of
    // the test.
    static std::vector<uint32_t> seen;
    seen.clear();
    OsWindow *w = OsWindow::create(u"menu", 0, 0, 64, 64, false,
                                   [](OsWindow *self, uint32_t message, uint32_t wParam, int32_t lParam) -> int32_t {
                                       seen.push_back(message);
                                       return self->defaultProcedure(message, wParam, lParam);
                                   });
    ASSERT_NE(w, nullptr);
    // The message goes to the procedure without passing through a peekMessage loop. The default
    // procedure answers it by sending ContextMenu to the same procedure, which gives two entries.
    // Deleting the window before the count is checked also shows that its destruction adds none.
    w->sendMessage(OsMsg::RButtonUp, 0, 0);
    delete w;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], OsMsg::ContextMenu);
}

TEST(OsClipboard, RoundTrip) {
    if (!OsDisplay::initVideo()) GTEST_SKIP() << "no video";
    // SDL's clipboard text is UTF-8, so the two-byte and three-byte characters must come back byte
    // for byte. A driver that refuses the text skips the test.
    if (!OsClipboard::setText("caf\xC3\xA9 \xE2\x82\xAC")) GTEST_SKIP() << "no clipboard with this video driver";
    std::string text;
    ASSERT_TRUE(OsClipboard::getText(text));
    EXPECT_EQ(text, "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(OsCursor, DisplayCountFollowsShowAndHide) {
    // The count belongs to the process and other tests may have moved it, so the checks are
    // relative to its starting value. show() returns the count after the change.
    const int start = OsCursor::displayCount();
    EXPECT_EQ(OsCursor::show(false), start - 1);
    EXPECT_EQ(OsCursor::show(true), start);
}

// A picture becomes the system's cursor; a hotspot outside the picture or an empty picture makes
// none, and a current shape that is freed gives the arrow back.
TEST(OsCursor, ShapesFromPictures) {
    if (!OsDisplay::initVideo()) GTEST_SKIP() << "no video";
    // Twelve pixels make a 4 x 3 picture, so hotspots run from (0, 0) to (3, 2). The refused ones,
    // (4, 0) and (0, 3), are one step outside, and the accepted (3, 2) is the last pixel.
    const std::vector<uint32_t> pixels(12, 0xFF336699u);
    EXPECT_EQ(OsCursor::createShape(pixels.data(), 4, 3, 4, 0), nullptr);
    EXPECT_EQ(OsCursor::createShape(pixels.data(), 4, 3, 0, 3), nullptr);
    EXPECT_EQ(OsCursor::createShape(pixels.data(), 0, 3, 0, 0), nullptr);
    EXPECT_EQ(OsCursor::createShape(nullptr, 4, 3, 0, 0), nullptr);
    OsCursorShape *shape = OsCursor::createShape(pixels.data(), 4, 3, 3, 2);
    if (!shape) GTEST_SKIP() << "no cursors with this video driver";
    SDL_Cursor *before = SDL_GetCursor();
    OsCursor::setShape(shape);
    EXPECT_NE(SDL_GetCursor(), before);
    // The shape is still the current cursor at this point, so freeing it must first put the
    // default cursor back.
    OsCursor::destroyShape(shape);
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
}

}  // namespace
