/*
 * Keeps saved state in one byte string, with the same calls serving both directions. While saving
 * they append to the bytes, and while loading they read at a position that only moves forward, so
 * a load must make the same calls in the same order as the save. A round trip takes the bytes of a
 * saving archive and hands them to a second archive made for loading.
 */
#pragma once
// A save archive in memory for the tests of saved script state.

#include "TestContent.h"

#include "engine/script/VyScriptArchive.h"

#include <cstring>
#include <string>

// An archive in memory: strings as a 32-bit length and bytes, values as a type byte and a
// number, a string or (with a content) an element by its name.
class MemoryArchive : public VyScriptArchive {
public:
    MemoryArchive(int version, bool loading, std::string bytes = {}, TestContent *content = nullptr)
        : m_version(version), m_loading(loading), m_bytes(std::move(bytes)), m_content(content) {}

    bool isLoading() const override { return m_loading; }
    int version() const override { return m_version; }
    bool atEnd() const override { return m_position >= m_bytes.size(); }

    bool serializeBytes(void *bytes, int length) override {
        if (!m_loading) {
            m_bytes.append(static_cast<const char *>(bytes), static_cast<size_t>(length));
            return true;
        }
        // Checked before anything is copied, so a read that is too long fails with the target and
        // the position unchanged.
        if (m_position + static_cast<size_t>(length) > m_bytes.size()) return false;
        memcpy(bytes, m_bytes.data() + m_position, static_cast<size_t>(length));
        m_position += static_cast<size_t>(length);
        return true;
    }
    bool serializeString(const char *&text) override {
        // A length of -1 stands for null, which keeps null apart from an empty text of length 0.
        // The incoming text is measured even when loading, so it must be null or a terminated
        // string.
        int32_t length = text ? static_cast<int32_t>(strlen(text)) : -1;
        if (!serializeBytes(&length, 4)) return false;
        if (!m_loading) {
            if (text) m_bytes.append(text);
            return true;
        }
        if (length < 0) {
            text = nullptr;
            return true;
        }
        if (m_position + static_cast<size_t>(length) > m_bytes.size()) return false;
        // The text is interned, so the pointer handed out does not point into this archive's
        // bytes.
        text = internText(m_bytes.substr(m_position, static_cast<size_t>(length)).c_str());
        m_position += static_cast<size_t>(length);
        return true;
    }
    bool serializeValue(ZValue &value) override {
        char type = static_cast<char>(value.type);
        if (!serializeBytes(&type, 1)) return false;
        if (m_loading) value.type = static_cast<ZValueType>(type);
        if (value.type == ZValueType::Number) return serializeBytes(&value.number, 4);
        if (value.type == ZValueType::Text) return serializeString(value.text);
        // Without a content, an element is only its type byte, and loading leaves the object
        // pointer as it was. The same holds for the value types not handled here.
        if (value.type == ZValueType::Element && m_content) {
            auto *element = static_cast<TestElement *>(value.object);
            const char *name = element ? element->name : nullptr;
            if (!serializeString(name)) return false;
            if (!m_loading) return true;
            value.object = nullptr;
            // The scenes are all searched without stopping, so the last scene with an element of
            // that name wins; a null or unknown name leaves the object null.
            for (auto &scene : m_content->scenes)
                if (ZSceneElement *found = name ? m_content->findElement(as(scene.get()), name) : nullptr)
                    value.object = found;
        }
        return true;
    }

    const std::string &bytes() const { return m_bytes; }

private:
    int m_version;
    bool m_loading;
    std::string m_bytes;
    size_t m_position = 0;
    TestContent *m_content;
};
