#pragma once
// The value expressions that the compiler builds for postfix words (x[i], x.name, scene::name),
// the script array, and the conversion of a value to text.
//
// Expressions and arrays come from the pools of a scene's script context (VySceneScript) and
// live as long as it; an alias array of a name_NN variable comes from the runtime's shared pool.
// A value never owns what it points at. Plain data: whoever owns the context may use them.

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZValue.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

class VyScriptContent;
class VyScriptObject;

// A script array: slots point at value cells (null allowed); x[i,j] is slot 10 * i + j.
using ZScriptArray = ZArray<ZValue *, 0>;

// x[i] and x[i,j].
struct ZValueIndexing {
    ZValue base;               // what is indexed: a variable reference or a property expression
    ZValue index;              // a number or a variable reference
    ZValue *second = nullptr;  // the second index of x[i,j] (a cell of the scene's value pool)
};

// x.name
struct ZValueProperty {
    ZValue object;               // what the member belongs to
    const char *name = nullptr;  // interned member name
};

// scene::name, looked up when the expression is read.
struct ZValueSceneObject {
    ZValue scene;      // a scene, or an expression that yields one
    ZValue name;       // a text, or a reference to a local variable that holds the name
    int32_t kind = 0;  // 4 element, 5 group, 9 function, 10 task, 11 signal, 13 variable
};

// The payload as an array when the type is Array, else null.
inline ZScriptArray *arrayOf(const ZValue &value) {
    return value.type == ZValueType::Array ? static_cast<ZScriptArray *>(value.object) : nullptr;
}

// The payload as a script object when the type is Object, else null.
inline VyScriptObject *scriptObjectOf(const ZValue &value) {
    return value.type == ZValueType::Object ? static_cast<VyScriptObject *>(value.object) : nullptr;
}

// x rounded half away from zero (x + 0.5 for x > 0, else x - 0.5, then truncated) when the result
// fits an int; false for NaN and for anything outside the int range. Inline: every array index
// of a script goes through it.
inline bool roundToInt(double x, int &out) {
    if (std::isnan(x)) return false;
    const double rounded = std::trunc(x > 0 ? x + 0.5 : x - 0.5);
    if (rounded < static_cast<double>(INT_MIN) || rounded > static_cast<double>(INT_MAX)) return false;
    out = static_cast<int>(rounded);
    return true;
}

// Appends the text of a value to a NUL-terminated buffer of the given capacity (the text is cut
// to fit; the buffer always stays terminated). Names of scenes, elements, groups, items and
// sounds come from the content; without one only the prefixes are written. Returns false when
// the text was cut.
//
// Numbers keep the form of the stored files: two decimals when round(x * 100) is not a multiple
// of 100, else a whole number; finer fractions are lost (1.234 gives "1.23", 0.004 gives "0").
bool appendValueText(const ZValue &value, char *buffer, size_t capacity, VyScriptContent *content);
