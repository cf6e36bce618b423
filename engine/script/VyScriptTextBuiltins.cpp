// Text built-ins: print, set_text, get_local_number, string_slice, string_split,
// string_contains, text_to_group, and the value join they share.

#include "engine/script/VyScriptLanguageBuiltins.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptIntern.h"
#include "engine/script/VyScriptRuntime.h"

#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

// Steps n back until text[n] starts a character, so the first n bytes hold no split UTF-8
// sequence. It reads text[n], so the text must reach at least that far; its terminating NUL will
// do. For the two bytes C3 A9 and n = 1, text[1] is a continuation byte and the result is 0.
size_t utf8CutLength(const char *text, size_t n) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
    return n;
}

namespace {

// The sizes include the terminating NUL, so a join keeps at most 4095 bytes, a slice 255 and a
// split piece 259; the rest is cut off without an error.
constexpr size_t kJoinCapacity = 4096;
constexpr size_t kSliceCapacity = 256;
constexpr size_t kPieceCapacity = 260;

void reportParameters(VySceneScript &script) {
    script.reportError("ERROR: Make sure you enter the correct parameters", nullptr, 0);
}

void runPrint(VySceneScript &script, VyScriptCommand &command) {
    char buffer[kJoinCapacity];
    joinScriptParams(script, command, 0, 7, true, buffer, sizeof buffer);
    script.content().reportEngineError(buffer);
}

// The target is written only after the whole join is in the local buffer, so a source parameter
// that reads the same variable still contributes its old text. If interning fails the target keeps
// its value.
void runSetText(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    if (!out) return;
    char buffer[kJoinCapacity];
    joinScriptParams(script, command, 1, 8, false, buffer, sizeof buffer);
    if (const char *text = internString(buffer)) out->setText(text);
}

// The environment's locale, made once (making one reads the system's locale files); the classic
// one when that locale is not installed.
const std::locale &userLocale() {
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (...) {
            return std::locale::classic();
        }
    }();
    return locale;
}

// The number in the user's own format, taken from the environment's locale for this stream only;
// plain digits when that locale is not installed.
std::string localNumber(float number) {
    // The fixed flag makes the precision count decimals instead of significant digits and keeps
    // large numbers out of exponent form. With an English locale that groups thousands, 1234.5
    // gives "1,234.50" and 3 gives "3".
    std::ostringstream stream;
    stream.imbue(userLocale());
    stream.setf(std::ios::fixed);
    stream.precision(number != std::trunc(number) ? 2 : 0);
    stream << static_cast<double>(number);
    return stream.str();
}

// Unlike the other built-ins here, the target is the second parameter and the input the first; the
// error message counts parameters from one.
void runGetLocalNumber(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 1, true);
    if (!out) return script.reportError("Parameter 2 has to exist.", nullptr, 0);
    const std::string text = localNumber(command.numberParam(script, 0, 0.0f));
    if (const char *interned = internString(text.c_str())) out->setText(interned);
}

// start/end of string_slice: negative counts from the end; truncated to whole numbers.
long long slicePosition(float x, size_t length) {
    // With length 5, -2 becomes 3 and 1.9 becomes 1. NaN, infinities and magnitudes above 1e15
    // give -1 before the cast, which would be undefined for values outside long long; both
    // callers' range checks reject -1.
    const double at = x >= 0 ? x : static_cast<double>(length) + x;
    if (!std::isfinite(at) || std::fabs(at) > 1e15) return -1;
    return static_cast<long long>(at);
}

// Positions are byte offsets, the end is exclusive, and an end that is missing or not a number
// means the end of the text. For "hello", 1 and 3 give "el", and -3 alone gives "llo". An empty
// text returns without an error and leaves the target as it was.
void runStringSlice(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    const char *text = command.textParam(script, 1);
    if (!out || !text) return reportParameters(script);
    const size_t length = strlen(text);
    if (length == 0) return;
    const ZValue *start = command.param(script, 2);
    if (!start || !start->isNumber())
        return script.reportError("ERROR: There is no third argument or he is not a number", nullptr, 0);
    const long long s = slicePosition(start->number, length);
    if (s < 0 || s >= static_cast<long long>(length))
        return script.reportError("ERROR: Entered value exceeds the size of the array.", nullptr, 0);
    long long e = static_cast<long long>(length);
    const ZValue *end = command.param(script, 3);
    if (end && end->isNumber()) {
        e = slicePosition(end->number, length);
        // The end may equal the length, but an empty or reversed range is an error. As s is at
        // least 0 here, s >= e also catches the -1 of an unusable end.
        if (s >= e || e > static_cast<long long>(length))
            return script.reportError("ERROR: Entered value exceeds the size of the array.", nullptr, 0);
    }
    size_t n = static_cast<size_t>(e - s);
    // The cut is tried only when more than 255 bytes remain in the slice, so the byte
    // utf8CutLength looks at lies inside the text.
    if (n > kSliceCapacity - 1) n = utf8CutLength(text + s, kSliceCapacity - 1);
    char piece[kSliceCapacity];
    memcpy(piece, text + s, n);
    piece[n] = 0;
    if (const char *interned = internString(piece)) out->setText(interned);
}

// Copies n bytes into a local buffer because a piece inside the source text has no NUL of its own,
// then interns it and appends it in a new cell. False means the cell or the interned text could
// not be made, and the array is unchanged.
bool appendPiece(VySceneScript &script, ZScriptArray &array, const char *from, size_t n) {
    if (n > kPieceCapacity - 1) n = utf8CutLength(from, kPieceCapacity - 1);
    char piece[kPieceCapacity];
    memcpy(piece, from, n);
    piece[n] = 0;
    ZValue *cell = script.newValues(1);
    const char *interned = internString(piece);
    if (!cell || !interned) return false;
    cell->setText(interned);
    array.append(cell);
    return true;
}

// Adjacent separators and one at either end give empty pieces: "a,,b" split at "," makes "a", ""
// and "b". The target receives the array only once it is filled; when no array can be allocated it
// keeps its old value.
void runStringSplit(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    const char *text = command.textParam(script, 1);
    const char *separator = command.textParam(script, 2);
    if (!out || !text || !separator) return reportParameters(script);
    ZScriptArray *array = script.runtime().allocateArray();
    if (!array) return;
    const size_t separatorLength = strlen(separator);
    const char *at = text;
    // An empty separator splits nothing: the whole text is the one piece.
    while (separatorLength > 0) {
        const char *found = strstr(at, separator);
        if (!found) break;
        if (!appendPiece(script, *array, at, static_cast<size_t>(found - at))) break;
        at = found + separatorLength;
    }
    // The text after the last separator is a piece too, so a text without any separator still
    // gives an array of one.
    appendPiece(script, *array, at, strlen(at));
    out->setObject(array, ZValueType::Array);
}

void runStringContains(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    const char *text = command.textParam(script, 1);
    const char *part = command.textParam(script, 2);
    if (!out || !text || !part) return reportParameters(script);
    // strstr compares bytes, so the search is case-sensitive, and an empty part counts as
    // contained in every text.
    out->setNumber(strstr(text, part) ? 1.0f : 0.0f);
}

void runTextToGroup(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    const char *name = command.textParam(script, 1);
    if (!out || !name || !script.scene()) return;
    // Looks the name up without interning it, so arbitrary script text does not enlarge the string
    // table. An unknown name or group leaves the target unchanged and reports nothing.
    const char *key = ZStringTable::instance().find(name);
    ZSceneGroup *group = key ? script.content().findGroup(script.scene(), key) : nullptr;
    if (group) out->setObject(group, ZValueType::Group);
}

}  // namespace

// Joins parameters first to last, both included, stopping early when the command has fewer. The
// buffer is terminated before the loop because strlen and appendValueText both look for its end.
// Text that does not fit is dropped and the caller is not told.
void joinScriptParams(VySceneScript &script, VyScriptCommand &command, int first, int last, bool separate, char *buffer,
                      size_t capacity) {
    if (capacity == 0) return;
    buffer[0] = 0;
    for (int i = first; i <= last && i < command.parameterCount(); i++) {
        if (command.parameters[i].isNone()) continue;
        const ZValue *value = command.param(script, i);
        if (!value) continue;
        const size_t length = strlen(buffer);
        // The space needs two free bytes, one for itself and one for the NUL. It depends on the
        // parameter's position, not on whether anything was written before it.
        if (separate && i > first && length + 1 < capacity) {
            buffer[length] = ' ';
            buffer[length + 1] = 0;
        }
        appendValueText(*value, buffer, capacity, &script.content());
    }
}

// setHandler only fills a record that the main table already has, so a new built-in needs that
// record as well as a line here.
void installTextBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::print, runPrint);
    runtime.setHandler(ZId::set_text, runSetText);
    runtime.setHandler(ZId::get_local_number, runGetLocalNumber);
    runtime.setHandler(ZId::string_slice, runStringSlice);
    runtime.setHandler(ZId::string_split, runStringSplit);
    runtime.setHandler(ZId::string_contains, runStringContains);
    runtime.setHandler(ZId::text_to_group, runTextToGroup);
}
