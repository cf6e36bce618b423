#pragma once
// The tagged value of scripts and element properties: a payload and a type code.
//
// On 32-bit builds the payload was one word plus a second word that only the 64-bit integer used.
// Here a pointer needs both words, so the payload is one 8-byte union: a number uses its first
// four bytes, a text or object reference all eight, a 64-bit integer all eight. The record stays
// 16 bytes. A value never owns what it points at.

#include <cstdint>

enum class ZValueType : int32_t {
    None = 0,
    Number = 1,
    Text = 2,
    Element = 4,
    Group = 5,
    Scene = 6,
    InventoryItem = 7,
    Sound = 8,
    Function = 9,
    Task = 10,
    Signal = 11,
    Block = 12,
    Variable = 13,
    Array = 14,
    Indexing = 15,
    Property = 16,
    SceneObject = 17,
    RawToken = 18,
    Object = 19,
    UInt64 = 21,
};

struct ZValue {
    union {
        float number;        // Number
        const char *text;    // Text and RawToken (interned as a rule)
        void *object;        // every reference kind
        uint64_t integer64;  // UInt64
    };
    ZValueType type;

    ZValue() : integer64(0), type(ZValueType::None) {}

    // Clearing sets payload and type to 0.
    void clear() {
        integer64 = 0;
        type = ZValueType::None;
    }

    void setNumber(float value) {
        integer64 = 0;
        number = value;
        type = ZValueType::Number;
    }

    void setText(const char *value) {
        text = value;
        type = ZValueType::Text;
    }

    void setObject(void *value, ZValueType kind) {
        object = value;
        type = kind;
    }

    bool isNone() const { return type == ZValueType::None; }
    bool isNumber() const { return type == ZValueType::Number; }
    bool isText() const { return type == ZValueType::Text; }

    // A reader that expects a number treats any other type as 0.
    float numberOr0() const { return type == ZValueType::Number ? number : 0.0f; }
};

static_assert(sizeof(ZValue) == 16, "ZValue is a 16-byte record");
