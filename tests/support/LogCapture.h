#pragma once
// Collects the log lines written while it lives: the log is echoed to standard error (the
// in-memory log keeps only the start of the run). The text is taken at the first text() call.

#include <gtest/gtest.h>

#include <string>

class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStderr(); }
    ~LogCapture() {
        if (!m_done) testing::internal::GetCapturedStderr();
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::string text() {
        if (!m_done) {
            m_text = testing::internal::GetCapturedStderr();
            m_done = true;
        }
        return m_text;
    }

private:
    bool m_done = false;
    std::string m_text;
};
