#pragma once
// What the input step and a scene element's name say about clicking it: the marks the handlers
// of this tick's input scan set on it (looked at, picked, a use target, moved, turned, gone to,
// clicked, slid; ZSceneElement::Mark bits), the pointer shape it asks for, and what its name
// makes it (a part of the hud, a journal picture, a text field).
//
// Ownership: a component the element owns by value. Everyone reads it through the const
// accessors; the input scan and the handlers change it through the operations below; the element
// (a friend) sets what its name says when it finishes loading, copies it and saves it.
//
// Threads: as its element (built on the content's building thread, then main thread only).

#include <cstdint>

class ZSceneElementInteraction {
public:
    uint16_t marks() const { return m_marks; }
    bool hasMark(uint16_t mark) const { return (m_marks & mark) != 0; }
    // The pointer shape over the element, -1 for the scene's own choice.
    int pointerIndex() const { return m_pointerIndex; }
    bool isHudElement() const { return m_isHudElement; }
    bool isJournalImage() const { return m_isJournalImage; }
    bool hasTextInput() const { return m_hasTextInput; }

    // A new input scan: the marks it sets (scannedMarks) and the pointer shape are cleared, and a
    // text field is clickable again.
    void startScan(uint16_t scannedMarks, uint16_t textFieldMark) {
        m_marks &= static_cast<uint16_t>(~scannedMarks);
        m_pointerIndex = -1;
        if (m_hasTextInput) m_marks |= textFieldMark;
    }
    void addMarks(uint16_t marks) { m_marks |= marks; }
    void setPointerIndex(int index) { m_pointerIndex = static_cast<int8_t>(index); }
    // What the element's name and picture make it (set again whenever it finishes loading).
    void setNameFlags(bool hudElement, bool journalImage, bool textInput) {
        m_isHudElement = hudElement;
        m_isJournalImage = journalImage;
        m_hasTextInput = textInput;
    }

private:
    friend class ZSceneElement;

    uint16_t m_marks = 0;
    int8_t m_pointerIndex = -1;
    bool m_isHudElement = false;
    bool m_isJournalImage = false;
    bool m_hasTextInput = false;
};
