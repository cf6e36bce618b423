// The text box of a "KUIEdit_" element: characters and keys typed into it as the window would send
// them to the engine's input (accented letters and characters outside the first plane included),
// the letters-and-digits rule and the 12-character limit of such elements, the 255-byte bound cut
// at whole characters, Enter, the caret placed by a press, and what the scene's scripts see at the
// next tick.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/content/element/VyTextInput.h"
#include "engine/core/engine/VyInputProducer.h"
#include "framework/text/KTrueText.h"
#include "framework/window/KEvent.h"
#include "tests/engine/content/SceneTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

// A monospaced face (every glyph 10 wide, line 20) with letters, digits, a blank, a dot, 'é' and
// one character outside the first plane; nothing else has a glyph.
std::string faceDescription() {
    std::vector<uint32_t> codes = {' ', '.', 0xE9, 0x1F600};
    for (char c = 'a'; c <= 'z'; c++) codes.push_back(static_cast<uint32_t>(c));
    for (char c = 'A'; c <= 'Z'; c++) codes.push_back(static_cast<uint32_t>(c));
    for (char c = '0'; c <= '9'; c++) codes.push_back(static_cast<uint32_t>(c));
    std::string text = "%ktext 2 1 " + std::to_string(codes.size()) + "\n";
    for (uint32_t c : codes) text += std::to_string(c) + " 0 0 9 19 10 20 0 0 0\n";
    return text;
}

KEvent charEvent(uint32_t unit) {
    KEvent event{};
    event.type = KEvent::kChar;
    event.character = unit;
    return event;
}

KEvent keyEvent(int keyCode) {
    KEvent event{};
    event.type = KEvent::kKeyDown;
    event.keyCode = keyCode;
    return event;
}

constexpr int kLeft = 0, kRight = 3, kBackspace = 22, kDelete = 95;

// What a window sends for a UTF-8 text: one character event per UTF-16 unit.
std::vector<KEvent> typed(const std::string &utf8) {
    std::vector<KEvent> events;
    int position = 0;
    for (;;) {
        const uint32_t c = KTextEncoding::decodeChar(KTextEncoding::kEncodingUtf8, utf8.c_str(), position);
        if (c == 0) break;
        if (c >= 0x10000) {
            events.push_back(charEvent(0xD800 + ((c - 0x10000) >> 10)));
            events.push_back(charEvent(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            events.push_back(charEvent(c));
        }
    }
    return events;
}

class TextInputTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        savedEncoding = KTextFace::currentEncoding;
        KTextFace::currentEncoding = KTextFace::kEncodingUtf8;
        KFontLoader loader(&face);
        int pages = 0, glyphs = 0;
        const std::string description = faceDescription();
        ASSERT_TRUE(loader.parseDescriptionText(description.data(), int(description.size()), pages, glyphs, "test"));
    }
    void TearDown() override { KTextFace::currentEncoding = savedEncoding; }

    // A scene with the box and the scripts given; the box uses the test face.
    VyTextInput &makeBox(const std::string &scripts = "") {
        VyScene &made = loadText("O KUIEdit_name\nO other\n");
        scene = &made;
        ZSceneElement *element = made.findElement("KUIEdit_name");
        element->cells().moveTo(200, 100);
        element->cells().setScale(1, 1);
        element->transform().setBaseSize(200, 30);
        made.init();
        EXPECT_NE(element->textInput(), nullptr);
        element->textInput()->useFace(&face);
        if (!scripts.empty()) {
            made.script().compileText(scripts.c_str(), made.script().topBlock, "test", false);
            made.script().link();
            made.script().runInit();
        }
        return *element->textInput();
    }

    // The events as the window reports them, through the engine's producer, to the box as one
    // tick's strokes.
    static void send(VyTextInput &box, const std::vector<KEvent> &events) {
        VyInputProducer producer;
        for (const KEvent &event : events) producer.take(event);
        for (const VyInputSnapshot::Stroke &stroke : producer.takeTickAt(0.0f, 0.0f).strokes) box.take(stroke);
    }
    ZValue &variable(const char *name) { return *scene->variable(name); }

    KTrueText face;
    VyScene *scene = nullptr;
    int savedEncoding = 0;
};

struct TypingCase {
    const char *name;
    bool filter;  // the element's letters-and-digits rule (off: any character)
    std::vector<KEvent> events;
    const char *text;  // UTF-8
    int caret;
    bool changed;
};

std::vector<KEvent> operator+(std::vector<KEvent> a, const std::vector<KEvent> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(TextInputTest, TypingAndDeleting) {
    const TypingCase cases[] = {
        {"letters and digits", true, typed("ab12"), "ab12", 4, true},
        {"a blank, a dot and an accent are dropped by the rule", true, typed("a b.cé"), "abc", 3, true},
        {"twelve characters at most", true, typed("abcdefghijklmnop"), "abcdefghijkl", 12, true},
        {"an accent without the rule", false, typed("café"), "café", 4, true},
        {"typing in the middle of an accented text", false, typed("éé") + std::vector{keyEvent(kLeft)} + typed("x"),
         "éxé", 2, true},
        {"a character outside the first plane, from its two units", false,
         typed("a\xF0\x9F\x98\x80"
               "b"),
         "a\xF0\x9F\x98\x80"
         "b",
         3, true},
        {"half of a pair alone is dropped", false, std::vector{charEvent(0xDC00), charEvent('a')}, "a", 1, true},
        {"no glyph, private use and DEL are dropped", false,
         std::vector{charEvent('~'), charEvent(0xE000), charEvent(127)}, "", 0, false},
        {"backspace deletes before the caret", false, typed("aéb") + std::vector{keyEvent(kLeft), keyEvent(kBackspace)},
         "ab", 1, true},
        {"delete takes the character at the caret", false,
         typed("abc") + std::vector{keyEvent(kLeft), keyEvent(kLeft), keyEvent(kDelete)}, "ac", 1, true},
        {"the caret stays within the text", false,
         typed("ab") + std::vector{keyEvent(kRight), keyEvent(kLeft), keyEvent(kLeft), keyEvent(kLeft)}, "ab", 0, true},
        {"other keys do nothing", false, std::vector{keyEvent(40)}, "", 0, false},
    };
    for (const TypingCase &c : cases) {
        SCOPED_TRACE(c.name);
        VyTextInput &box = makeBox();
        box.alphanumericOnly = c.filter;
        send(box, c.events);
        EXPECT_STREQ(box.text, c.text);
        EXPECT_EQ(box.caret, c.caret);
        EXPECT_EQ(box.count, KTextEncoding::countChars(c.text, KTextEncoding::kEncodingUtf8));
        EXPECT_EQ(box.changed, c.changed);
        EXPECT_FLOAT_EQ(box.width, 10.0f * box.count);
    }
}

TEST_F(TextInputTest, BackspaceAtStartAndDeleteAtEnd) {
    VyTextInput &box = makeBox();
    send(box, typed("ab"));
    box.changed = false;
    send(box, {keyEvent(kDelete)});  // at the end: nothing to delete, still a change
    EXPECT_STREQ(box.text, "ab");
    EXPECT_TRUE(box.changed);

    box.changed = false;
    send(box, {keyEvent(kLeft), keyEvent(kLeft), keyEvent(kBackspace)});
    EXPECT_STREQ(box.text, "ab");
    EXPECT_EQ(box.caret, 0);
    EXPECT_FALSE(box.changed);
}

TEST_F(TextInputTest, EnterValidates) {
    struct Case {
        bool filter;
        uint32_t code;
        bool validates;
    };
    const Case cases[] = {{true, 13, true}, {true, 10, false}, {false, 13, true}, {false, 10, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " code " << c.code);
        VyTextInput &box = makeBox();
        box.alphanumericOnly = c.filter;
        LogCapture log;
        send(box, {charEvent(c.code)});
        EXPECT_EQ(box.validated, c.validates);
        EXPECT_EQ(log.text().find("RETURN KEY") != std::string::npos, c.validates);
        EXPECT_STREQ(box.text, "");
    }
}

TEST_F(TextInputTest, NothingWithoutFontOrWhileDisabled) {
    VyTextInput &box = makeBox();
    box.enabled = false;
    send(box, typed("ab"));
    EXPECT_STREQ(box.text, "");
    box.enabled = true;
    box.useFace(nullptr);  // the test scene has no engine, so no font either
    send(box, typed("ab"));
    EXPECT_STREQ(box.text, "");
}

TEST_F(TextInputTest, BoundOf255BytesCutsAtWholeCharacters) {
    VyTextInput &box = makeBox();
    box.alphanumericOnly = false;
    box.limit = 1000;

    std::string accents;
    for (int i = 0; i < 200; i++) accents += "\xC3\xA9";  // 400 bytes
    box.setText(accents.c_str());
    EXPECT_LE(std::strlen(box.text), size_t(VyTextInput::kMaxTextBytes));
    EXPECT_EQ(std::strlen(box.text) % 2, 0u) << "an accent was cut in two";
    EXPECT_EQ(box.count, int(std::strlen(box.text) / 2));
    EXPECT_EQ(box.caret, box.count);

    // A three-byte text after one byte: the last character that does not fit whole is left out.
    std::string mixed = "a";
    for (int i = 0; i < 100; i++) mixed += "\xE2\x82\xAC";  // the euro sign, 3 bytes
    box.setText(mixed.c_str());
    EXPECT_EQ((std::strlen(box.text) - 1) % 3, 0u);
    EXPECT_LE(std::strlen(box.text), size_t(VyTextInput::kMaxTextBytes));

    // Typing stops at the bound as well, never leaving half a character.
    box.setText("");
    for (int i = 0; i < 300; i++) send(box, {charEvent(0xE9)});
    EXPECT_LE(std::strlen(box.text), size_t(VyTextInput::kMaxTextBytes));
    EXPECT_EQ(std::strlen(box.text) % 2, 0u);
    EXPECT_EQ(box.count, int(std::strlen(box.text) / 2));
}

TEST_F(TextInputTest, ScriptsSeeChangesAtTheNextTick) {
    VyTextInput &box =
        makeBox("fun text_changed {\n set_text #seen #KUIEdit_name\n add #changes 1\n}\n"
                "fun text_validated {\n add #validations 1\n}\n"
                "init {\n set #changes 0\n set #validations 0\n set #seen ~none\n set #KUIEdit_name ~before\n}\n");
    send(box, typed("ab"));
    EXPECT_EQ(variable("#changes").numberOr0(), 0.0f) << "nothing runs before the tick";
    box.update();
    EXPECT_EQ(variable("#changes").numberOr0(), 1.0f) << "two characters, one call";
    EXPECT_STREQ(variable("#seen").text, "before") << "the function runs before the variable is set";
    ASSERT_TRUE(variable("#KUIEdit_name").isText());
    EXPECT_STREQ(variable("#KUIEdit_name").text, "ab");

    box.alphanumericOnly = false;
    send(box, typed("é"));
    send(box, {charEvent(13)});
    box.update();
    EXPECT_EQ(variable("#changes").numberOr0(), 2.0f);
    EXPECT_EQ(variable("#validations").numberOr0(), 1.0f);
    EXPECT_STREQ(variable("#seen").text, "ab");
    EXPECT_STREQ(variable("#KUIEdit_name").text, "abé");
    box.update();
    EXPECT_EQ(variable("#changes").numberOr0(), 2.0f);
    EXPECT_EQ(variable("#validations").numberOr0(), 1.0f);
}

TEST_F(TextInputTest, ElementRulesFocusAndBlink) {
    VyTextInput &box = makeBox();
    ZSceneElement *element = scene->findElement("KUIEdit_name");
    EXPECT_EQ(box.owner, element);
    EXPECT_EQ(box.limit, VyTextInput::kElementLimit);
    EXPECT_TRUE(box.alphanumericOnly);
    EXPECT_FLOAT_EQ(box.left, 100.0f);
    EXPECT_FLOAT_EQ(box.right, 300.0f);
    EXPECT_FLOAT_EQ(box.top, 85.0f);
    EXPECT_FLOAT_EQ(box.bottom, 115.0f);
    EXPECT_EQ(scene->findElement("other")->textInput(), nullptr);

    EXPECT_EQ(scene->parts().findFocusedTextInput(), nullptr);
    box.focused = true;
    EXPECT_EQ(scene->parts().findFocusedTextInput(), element);
    element->setHoverAmount(0.0f);
    scene->update();
    EXPECT_FLOAT_EQ(element->hoverAmount(), 1.0f) << "a focused box stays highlighted";

    // The counter runs 0..100: the caret shows for 50 ticks of every 101.
    box.blinkCounter = 99;
    box.update();
    EXPECT_EQ(box.blinkCounter, 100);
    box.update();
    EXPECT_EQ(box.blinkCounter, 0);
}

TEST_F(TextInputTest, PressPlacesTheCaret) {
    VyTextInput &box = makeBox();
    scene->findElement("KUIEdit_name")->makeTextPart().textOffsetX.setNumber(10);
    send(box, typed("abcd"));
    KEvent press{};
    press.type = KEvent::kButtonDown;
    press.button = 1;
    // The box starts at 100 and the text 10 further (the margin, "text_offset_x"); glyphs are
    // 10 wide.
    press.x = 100 + 10 + 22;
    send(box, {press});
    EXPECT_EQ(box.caret, 2);

    press.x = 280;  // in the box, past the text
    send(box, {press});
    EXPECT_EQ(box.caret, 4);

    box.caret = 1;
    press.x = 20;  // left of the box: no character, the caret stays
    send(box, {press});
    EXPECT_EQ(box.caret, 1);

    press.button = 2;  // another button does nothing
    press.x = 100 + 10 + 22;
    send(box, {press});
    EXPECT_EQ(box.caret, 1);

    KEvent touch{};
    touch.type = KEvent::kTouch;
    touch.touchPhase = KEvent::kTouchBegan;
    touch.touchX = 100 + 10 + 3;
    send(box, {touch});
    EXPECT_EQ(box.caret, 0);
}

}  // namespace
