#pragma once
// Root of the base library's polymorphic classes: deleted through its virtual destructor.

class ZObject {
public:
    ZObject() = default;
    ZObject(const ZObject &) = delete;
    ZObject &operator=(const ZObject &) = delete;
    virtual ~ZObject() = default;
};
