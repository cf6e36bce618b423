// Number and variable built-ins: set, the arithmetic built-ins, math, set_random,
// text_to_number, hash, get_type, count_array. Each writes its result into parameter 0 (for
// text_to_number parameter 1) and does nothing when that cannot be written.

#include "engine/script/VyScriptLanguageBuiltins.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptRuntime.h"

#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"
#include "framework/system/KRandom.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

using Unary = float (*)(float old, float n);

// out := f(old, n) with n = parameter 1 as a number (the default when absent).
template <Unary f>
void runUnary(VySceneScript &script, VyScriptCommand &command, float fallback) {
    ZValue *out;
    float n = fallback;
    if (command.expressions == 0 && command.parameterCount() == 2) [[likely]] {
        out = command.operandToWrite(0);
        if (!out) return;
        if (const ZValue *value = command.operand(1); value && value->isNumber()) n = value->number;
    } else {
        out = command.param(script, 0, true);
        if (!out) return;
        n = command.numberParam(script, 1, fallback);
    }
    out->setNumber(f(out->numberOr0(), n));
}

float addOf(float old, float n) { return old + n; }
float subOf(float old, float n) { return old - n; }
float mulOf(float old, float n) { return old * n; }
float divOf(float old, float n) { return n == 0.0f ? 0.0f : old / n; }
float absOf(float, float n) { return std::fabs(n); }
float sqrtOf(float, float n) { return std::sqrt(n); }
float sinOf(float, float n) { return static_cast<float>(std::sin(n * kDegrees)); }
float cosOf(float, float n) { return static_cast<float>(std::cos(n * kDegrees)); }
float floorOf(float, float n) { return std::floor(n); }
float roundOf(float, float n) { return std::trunc(n > 0 ? n + 0.5f : n - 0.5f); }

void runAdd(VySceneScript &s, VyScriptCommand &c) { runUnary<addOf>(s, c, 0.0f); }
void runSub(VySceneScript &s, VyScriptCommand &c) { runUnary<subOf>(s, c, 0.0f); }
void runMul(VySceneScript &s, VyScriptCommand &c) { runUnary<mulOf>(s, c, 0.0f); }
void runDiv(VySceneScript &s, VyScriptCommand &c) { runUnary<divOf>(s, c, 1.0f); }
void runAbs(VySceneScript &s, VyScriptCommand &c) { runUnary<absOf>(s, c, 0.0f); }
void runSqrt(VySceneScript &s, VyScriptCommand &c) { runUnary<sqrtOf>(s, c, 0.0f); }
void runSin(VySceneScript &s, VyScriptCommand &c) { runUnary<sinOf>(s, c, 0.0f); }
void runCos(VySceneScript &s, VyScriptCommand &c) { runUnary<cosOf>(s, c, 1.0f); }
void runFloor(VySceneScript &s, VyScriptCommand &c) { runUnary<floorOf>(s, c, 1.0f); }
void runSetInt(VySceneScript &s, VyScriptCommand &c) { runUnary<roundOf>(s, c, 0.0f); }

void runSet(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    if (!out) return;
    const ZValue *value = (command.expressions & 2u) == 0 ? command.operand(1) : command.param(script, 1);
    if (value) *out = *value;
    else out->clear();
}

void runAtan(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    if (!out) return;
    const double y = command.numberParam(script, 1, 0.0f), x = command.numberParam(script, 2, 1.0f);
    out->setNumber(static_cast<float>(std::atan2(y, x) / kDegrees));
}

void runSetRandom(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    if (!out) return;
    const double low = roundOf(0, command.numberParam(script, 1, 0.0f));
    const double high = roundOf(0, command.numberParam(script, 2, 0.0f));
    const double r = KRandom::next() * (1.0 / 4294967296.0);
    out->setNumber(static_cast<float>(std::trunc((high - low + 0.95) * r + low)));
}

// The remainder of the division truncated toward zero, with the sign of a. Whole numbers (the
// common case: counters and indexes) take the integer remainder, which is the same number.
float remainderOf(float a, float b) {
    constexpr float kExact = 16777216.0f;  // 2^24: every whole float below is exact as an int
    if (a == std::trunc(a) && b == std::trunc(b) && std::fabs(a) < kExact && std::fabs(b) < kExact && b != 0) {
        const int r = static_cast<int>(a) % static_cast<int>(b);
        return r == 0 ? std::copysign(0.0f, a) : static_cast<float>(r);
    }
    return std::fmod(a, b);
}

// The operator words of math, three bits each from the lowest (1..5 "+-*/%", 6 any other first
// letter, 0 none: the list ends there), resolved when the script is linked: they are constant
// texts at the signature's 'X' positions. Bits 27 to 30 hold how many words come before the
// first missing one.
constexpr int kMathNumbers = 10;
constexpr uint32_t kMathWordsLinked = 1u << 31;
constexpr int kMathCountShift = 27;
constexpr char kMathOperators[] = "?+-*/%";

uint32_t linkMathWords(const VyScriptCommand &command) {
    uint32_t words = kMathWordsLinked;
    uint32_t count = 0;
    for (int k = 0; k < kMathNumbers - 1; k++) {
        const int i = 2 * k + 2;
        if (i >= command.parameterCount()) break;
        const ZValue &cell = command.parameters[i];
        if (!cell.isText() || !cell.text) break;
        const char *found = std::strchr(kMathOperators + 1, cell.text[0]);
        const uint32_t code = found && cell.text[0] ? uint32_t(found - kMathOperators) : 6u;
        words |= code << (3 * k);
        count++;
    }
    return words | count << kMathCountShift;
}

constexpr uint32_t kMathPlus = 1, kMathMinus = 2, kMathTimes = 3, kMathDivide = 4, kMathRemainder = 5;

// An operator word math does not know: reported, and the result is left alone.
[[gnu::noinline, gnu::cold]] void reportMathOperator(VySceneScript &script, const VyScriptCommand &command, int j) {
    char text[40];
    snprintf(text, sizeof text, "Invalid math operand \"%c\"", command.parameters[2 * j + 2].text[0]);
    script.reportError(text, nullptr, 0);
}

// Works the numbers out under the linked operator words and stores the result in out.
// Products, quotients and remainders first, from the left: each leaves a 0 in its left-hand
// place and takes the sign of the sum it stands in; then the sum from the left.
[[gnu::always_inline]] inline void finishMath(VySceneScript &script, const VyScriptCommand &command, uint32_t words,
                                              int operatorCount, float *numbers, ZValue *out) {
    uint32_t operators[kMathNumbers - 1];
    uint32_t sign = kMathPlus;
    for (int j = 0; j < operatorCount; j++) {
        const uint32_t op = (words >> (3 * j)) & 7u;
        if (op == kMathPlus || op == kMathMinus) {
            sign = op;
            operators[j] = op;
            continue;
        }
        if (op > kMathRemainder) [[unlikely]]
            return reportMathOperator(script, command, j);
        const float a = numbers[j], b = numbers[j + 1];
        numbers[j + 1] = op == kMathTimes ? a * b : op == kMathDivide ? a / b : remainderOf(a, b);
        numbers[j] = 0;
        operators[j] = sign;
    }
    float result = numbers[0];
    for (int j = 0; j < operatorCount; j++) result += operators[j] == kMathMinus ? -numbers[j + 1] : numbers[j + 1];
    out->setNumber(result);
}

// A math of variables and numbers only, as nearly every math is: its cells read in place. kCount
// is the operator count when known here (the loops then unroll), else 0 and count says it.
template <int kCount>
void runPlainMath(VySceneScript &script, VyScriptCommand &command, uint32_t words, int count) {
    const int operatorCount = kCount > 0 ? kCount : count;
    ZValue *out = command.operandToWrite(0);
    if (!out) return;
    float numbers[kMathNumbers];
    for (int k = 0; k <= operatorCount; k++) {
        const ZValue *number = command.operand(2 * k + 1);
        if (!number || !number->isNumber()) return;
        numbers[k] = number->number;
    }
    if (operatorCount == 0) return;
    finishMath(script, command, words, operatorCount, numbers, out);
}

void runMath(VySceneScript &script, VyScriptCommand &command) {
    if (!(command.linkedWords & kMathWordsLinked)) command.linkedWords = linkMathWords(command);
    const uint32_t words = command.linkedWords;
    const int operatorCount = static_cast<int>((words >> kMathCountShift) & 15u);
    if (command.expressions == 0 && 2 * operatorCount + 1 < command.parameterCount()) [[likely]] {
        switch (operatorCount) {
            case 1: return runPlainMath<1>(script, command, words, 1);
            case 2: return runPlainMath<2>(script, command, words, 2);
            default: return runPlainMath<0>(script, command, words, operatorCount);
        }
    }
    // Every number up to the last operator's right-hand one is read, in order, before anything
    // is worked out; a missing one (or a list without operators) leaves the result alone.
    ZValue *out = command.param(script, 0, true);
    if (!out) return;
    float numbers[kMathNumbers];
    for (int k = 0; k <= operatorCount; k++) {
        const ZValue *number = command.param(script, 2 * k + 1);
        if (!number || !number->isNumber()) return;
        numbers[k] = number->number;
    }
    if (operatorCount == 0) return;
    finishMath(script, command, words, operatorCount, numbers, out);
}

// The number at the start of a text (blanks, a sign, digits with a point and an exponent), read
// the same whatever the process locale; 0 when the text does not begin with one.
float leadingNumber(const char *text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') text++;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    if (!isdigit(static_cast<unsigned char>(text[0])) &&
        !(text[0] == '.' && isdigit(static_cast<unsigned char>(text[1]))))
        return 0.0f;
    double value = 0;
    const char *end = text + strlen(text);
    std::from_chars(text, end, value, std::chars_format::general);
    if (std::fabs(value) > 3.4028234663852886e38) value = INFINITY;
    return static_cast<float>(negative ? -value : value);
}

void runTextToNumber(VySceneScript &script, VyScriptCommand &command) {
    const char *text = command.textParam(script, 0);
    if (!text) return;
    ZValue *out = command.param(script, 1, true);
    if (out) out->setNumber(leadingNumber(text));
}

std::atomic<int> s_hashCounter{0};

void runHash(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    if (!out) return;
    char name[32];
    snprintf(name, sizeof name, "__hash__%d", s_hashCounter.fetch_add(1));
    if (VyScriptFunction *function = script.function(name)) *out = function->ownValue;
}

void runGetType(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    const ZValue *value = command.param(script, 1);
    if (!out || !value) return;
    out->setNumber(static_cast<float>(static_cast<int32_t>(value->type)));
}

void runCountArray(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    const ZValue *value = command.param(script, 1);
    if (out && value && value->isText() && !value->text) return;
    if (out && value && value->type == ZValueType::Array && value->object) {
        out->setNumber(static_cast<float>(static_cast<ZScriptArray *>(value->object)->count()));
    } else if (out && value && value->isText()) {
        out->setNumber(static_cast<float>(strlen(value->text)));
    } else {
        script.reportError("ERROR: Make sure you entered the correct parameters", nullptr, 0);
    }
}

}  // namespace

float scriptLeadingNumber(const char *text) { return text ? leadingNumber(text) : 0.0f; }

void installNumberBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::set, runSet);
    runtime.setHandler(ZId::add, runAdd);
    runtime.setHandler(ZId::sub, runSub);
    runtime.setHandler(ZId::mul, runMul);
    runtime.setHandler(ZId::div, runDiv);
    runtime.setHandler(ZId::abs, runAbs);
    runtime.setHandler(ZId::sqrt, runSqrt);
    runtime.setHandler(ZId::sin, runSin);
    runtime.setHandler(ZId::cos, runCos);
    runtime.setHandler(ZId::atan, runAtan);
    runtime.setHandler(ZId::floor, runFloor);
    runtime.setHandler(ZId::set_int, runSetInt);
    runtime.setHandler(ZId::set_random, runSetRandom);
    runtime.setHandler(ZId::math, runMath);
    runtime.setLinkHook(ZId::math, linkMathWords);
    runtime.setHandler(ZId::text_to_number, runTextToNumber);
    runtime.setHandler(ZId::hash, runHash);
    runtime.setHandler(ZId::get_type, runGetType);
    runtime.setHandler(ZId::count_array, runCountArray);
    runtime.setHandler(ZId::array_count, runCountArray);
}
