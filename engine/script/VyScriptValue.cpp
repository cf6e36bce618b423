/*
 * Turns a script value into readable text appended to a caller's fixed-size buffer.
 * appendValueText finds the end of what the buffer already holds and hands a sink to addValue,
 * which picks the form by the value's type and calls itself for what a variable or a script object
 * holds. All output passes through the sink, which keeps the buffer terminated and remembers a
 * cut, and that becomes the result. Names of scene things come from the content, so without one an
 * element or a group shows only its prefix.
 */
#include "engine/script/VyScriptValue.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Appends to a bounded NUL-terminated buffer; remembers whether anything was cut.
struct TextSink {
    // Between calls length is at most capacity - 1 and buffer[length] is the NUL; the subtraction
    // that gives the free room relies on this not to wrap around.
    char *buffer;
    size_t capacity;
    size_t length;
    bool cut = false;

    void add(const char *text) {
        // Null adds nothing, so callers can pass a name lookup's result without checking it.
        if (!text || capacity == 0) return;
        size_t n = strlen(text);
        size_t room = capacity - 1 - length;
        if (n > room) {
            // Cut at a whole character: no UTF-8 sequence is split.
            n = room;
            while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
            cut = true;
        }
        memcpy(buffer + length, text, n);
        length += n;
        buffer[length] = 0;
    }
};

// Numbers are written the same whatever the process locale ("2.50", never "2,50").
void addNumber(TextSink &sink, float value) {
    // Large enough for the longest case, a sign and the 39 digits of the largest float. to_chars
    // writes no NUL, so each call is given one byte less than the array to leave room for it.
    char text[64];
    double x = value;
    // Rounds to hundredths, half away from zero, to see whether the two decimals would both be 0.
    // 2.5 gives 250 and prints "2.50"; 2.001 gives 200 and prints "2"; 2.999 gives 300 and prints
    // "3"; -0.001 prints "0", not "-0.00".
    double hundredths = std::trunc(x * 100 > 0 ? x * 100 + 0.5 : x * 100 - 0.5);
    // From 2^23 on every float is whole.
    const bool whole = std::fabs(x) >= 8388608.0 || std::fmod(hundredths, 100.0) == 0.0;
    std::to_chars_result written;
    if (std::isnan(x)) {
        sink.add(std::signbit(x) ? "-nan" : "nan");
        return;
    }
    if (!whole) {
        written = std::to_chars(text, text + sizeof text - 1, x, std::chars_format::fixed, 2);
    } else {
        // Whole numbers beyond the int range are written in full rather than converted to int.
        int whole = 0;
        // 3e9 does not fit an int and is written as "3000000000". Infinity also ends up in the
        // second branch, as it counts as whole but cannot be converted.
        if (roundToInt(x, whole)) written = std::to_chars(text, text + sizeof text - 1, whole);
        else written = std::to_chars(text, text + sizeof text - 1, std::trunc(x), std::chars_format::fixed, 0);
    }
    *written.ptr = 0;
    sink.add(text);
}

// Null if there is no content, context or scene; addScoped then leaves the scene part blank, as in
// "&:start".
const char *sceneNameOf(VyScriptContent *content, VySceneScript *script) {
    return content && script && script->scene() ? content->sceneName(script->scene()) : nullptr;
}

// "<prefix><scene>:<name>" of a function, task or signal of a context.
void addScoped(TextSink &sink, VyScriptContent *content, const char *prefix, VySceneScript *script, const char *name) {
    sink.add(prefix);
    sink.add(sceneNameOf(content, script));
    sink.add(":");
    sink.add(name);
}

// Variables may refer to variables and objects to their own values: the depth bounds the walk.
constexpr int kMaxDepth = 16;

// A value nested deeper than the bound adds nothing and does not count as cut. A variable that
// refers to itself therefore ends with no text, and an object that is its own value prints its
// name 17 times.
void addValue(TextSink &sink, const ZValue &value, VyScriptContent *content, int depth) {
    if (depth > kMaxDepth) return;
    void *object = value.object;
    switch (value.type) {
        case ZValueType::None: sink.add("?"); break;
        case ZValueType::Number: addNumber(sink, value.number); break;
        case ZValueType::Text: sink.add(value.text); break;
        case ZValueType::Element: {
            sink.add("$");
            if (!object || !content) break;
            auto *element = static_cast<ZSceneElement *>(object);
            VyScene *scene = content->elementScene(element);
            sink.add(scene ? content->sceneName(scene) : nullptr);
            sink.add(":");
            sink.add(content->elementName(element));
            break;
        }
        case ZValueType::Group:
            sink.add("$$");
            if (object && content) sink.add(content->groupName(static_cast<ZSceneGroup *>(object)));
            break;
        case ZValueType::Scene:
            sink.add("c'");
            if (object && content) sink.add(content->sceneName(static_cast<VyScene *>(object)));
            break;
        case ZValueType::InventoryItem:
            sink.add("^");
            if (object && content) sink.add(content->itemName(static_cast<VyInventoryItem *>(object)));
            break;
        case ZValueType::Sound:
            sink.add("s'");
            if (object && content) sink.add(content->soundName(static_cast<VySound *>(object)));
            break;
        case ZValueType::Function: {
            // A null reference prints the bare prefix, as the task and signal cases do. The early
            // return is needed because the context and name are read from the record itself.
            if (!object) return sink.add("&");
            auto *function = static_cast<VyScriptFunction *>(object);
            addScoped(sink, content, "&", function->context, function->name);
            break;
        }
        case ZValueType::Task: {
            if (!object) return sink.add("@");
            auto *task = static_cast<VyScriptTask *>(object);
            addScoped(sink, content, "@", task->context, task->name);
            break;
        }
        case ZValueType::Signal: {
            if (!object) return sink.add("!");
            auto *signal = static_cast<VyScriptSignal *>(object);
            addScoped(sink, content, "!", signal->context, signal->name);
            break;
        }
        case ZValueType::Variable: {
            auto *variable = static_cast<VyScriptVariable *>(object);
            if (variable && variable->value) addValue(sink, *variable->value, content, depth + 1);
            break;
        }
        case ZValueType::Object: {
            auto *scriptObject = static_cast<VyScriptObject *>(object);
            if (!scriptObject) break;
            char text[256];
            snprintf(text, sizeof text, "Object: %.199s", scriptObject->name ? scriptObject->name : "");
            sink.add(text);
            // Checked here because addValue would write "?" for an object without a value of its
            // own.
            if (scriptObject->ownValue.type != ZValueType::None) {
                sink.add(" Value: ");
                addValue(sink, scriptObject->ownValue, content, depth + 1);
            }
            break;
        }
        case ZValueType::UInt64: {
            char text[32];
            snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value.integer64));
            sink.add(text);
            break;
        }
        default: break;  // blocks, arrays, expressions and raw words have no text
    }
}

}  // namespace

// False means that some text was cut or that there is no buffer to write to. The buffer must hold
// a terminated text, if only an empty one, as the new text goes after it. With "ab" in 6 bytes,
// 2.5 needs four characters but three are free, so the buffer becomes "ab2.5" and the result is
// false.
bool appendValueText(const ZValue &value, char *buffer, size_t capacity, VyScriptContent *content) {
    if (!buffer || capacity == 0) return false;
    size_t length = strnlen(buffer, capacity);
    // strnlen stops at the capacity, so a missing NUL shows up as a full length. The last byte is
    // given up for the NUL, which leaves no room, and any non-empty text then counts as cut.
    if (length >= capacity) {  // not terminated: make it so
        buffer[capacity - 1] = 0;
        length = capacity - 1;
    }
    TextSink sink{buffer, capacity, length};
    addValue(sink, value, content, 0);
    return !sink.cut;
}
