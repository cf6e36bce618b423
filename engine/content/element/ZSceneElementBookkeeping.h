#pragma once
// A scene element's bookkeeping: the resource uses it holds, the figures mirroring it, its place
// in its scene's update order, whether a save must keep it, and a drawing problem already logged.
//
// Ownership: a component the element owns by value. Everyone reads it through the const
// accessors; the element (a friend) keeps the resource uses and the drawing warning; its scene,
// the figures and the built-ins change the rest through the operations below.
//
// Threads: as its element (built on the content's building thread, then main thread only).

#include <cstdint>

class ZSceneElementBookkeeping {
public:
    bool resourcesAcquired() const { return m_resourcesAcquired; }
    bool fontAcquired() const { return m_fontAcquired; }
    int32_t figureCount() const { return m_figureCount; }
    bool placedInUpdateOrder() const { return m_placedInUpdateOrder; }
    // Changed since its scene was loaded: a save keeps it.
    bool modified() const { return m_modified; }

    void setModified(bool modified) { m_modified = modified; }
    void setPlacedInUpdateOrder(bool placed) { m_placedInUpdateOrder = placed; }
    // A use of the text's font was taken (or given back) outside the element's own resource calls.
    void setFontAcquired(bool acquired) { m_fontAcquired = acquired; }
    // Figures mirroring this element (VyFigure) share its uses: a figure arrives, having taken the
    // element's uses itself when tookResources; the last one to go gives back the uses when the
    // figures took them (true: the caller releases them; the scene's own uses stay with the scene).
    void addFigure(bool tookResources) {
        if (tookResources) m_figuresTookResources = true;
        m_figureCount++;
    }
    bool removeFigure() { return --m_figureCount == 0 && m_figuresTookResources; }
    // True the first time only: a drawing problem of the element is logged once.
    bool warnDrawOnce() {
        const bool first = !m_drawWarned;
        m_drawWarned = true;
        return first;
    }

private:
    friend class ZSceneElement;

    bool m_resourcesAcquired = false;
    bool m_fontAcquired = false;
    int32_t m_figureCount = 0;
    bool m_figuresTookResources = false;
    bool m_placedInUpdateOrder = false;
    bool m_modified = false;
    bool m_drawWarned = false;
};
