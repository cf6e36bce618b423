#pragma once
// The tick passes of a content that play nothing: the scene's input step runs one in which the
// event handlers mark what they would handle (scanning); the hint search runs one in which they
// offer hints (hinting), the glitter hint collecting every candidate (glitterSearch too). A
// VyScriptProbePass holds one for its scope. While an on_dummy_use block runs in its unique mode,
// msg shows nothing.
//
// Owned by value by its content (VyScriptContent::probe); the passes live on the stack of the
// input step and the hint search. Main thread only.

class VyScriptProbe {
public:
    bool scanning() const { return m_scanning; }
    bool hinting() const { return m_hinting; }
    bool glitterSearch() const { return m_glitterSearch; }
    bool messagesSuppressed() const { return m_messagesSuppressed; }
    void suppressMessages(bool on) { m_messagesSuppressed = on; }

private:
    friend class VyScriptProbePass;

    bool m_scanning = false;
    bool m_hinting = false;
    bool m_glitterSearch = false;
    bool m_messagesSuppressed = false;
};

// A tick pass that plays nothing, for the life of the scope: the input step's scan, or a hint
// search (plain, or the glitter hint's); what it set is clear again at its end.
class VyScriptProbePass {
public:
    enum Kind { Scan, Hint, GlitterHint };
    VyScriptProbePass(VyScriptProbe &probe, Kind kind) : m_probe(probe), m_kind(kind) {
        if (kind == Scan) {
            probe.m_scanning = true;
            return;
        }
        probe.m_hinting = true;
        probe.m_glitterSearch = kind == GlitterHint;
    }
    ~VyScriptProbePass() {
        if (m_kind == Scan) {
            m_probe.m_scanning = false;
            return;
        }
        m_probe.m_hinting = false;
        m_probe.m_glitterSearch = false;
    }
    VyScriptProbePass(const VyScriptProbePass &) = delete;
    VyScriptProbePass &operator=(const VyScriptProbePass &) = delete;

private:
    VyScriptProbe &m_probe;
    const Kind m_kind;
};
