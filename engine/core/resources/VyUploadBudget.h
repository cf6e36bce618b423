#pragma once
// What one frame may send to the device after its drawing: pictures until they make a number of
// pixels or the sending has taken a number of milliseconds, and always the first one, so that
// pictures of any size get there and none waits behind a cap it can never fit. What a picture
// costs the device is not only its size (a software driver may first finish drawing the frame,
// or meet memory it has not touched yet): the time cap keeps a frame from sending many small ones
// at such a cost. A value made for one frame's sending by whoever sends; main thread.

#include <chrono>
#include <cstdint>

class VyUploadBudget {
public:
    VyUploadBudget(int64_t pixels, double milliseconds)
        : m_pixels(pixels), m_milliseconds(milliseconds), m_start(std::chrono::steady_clock::now()) {}

    // Whether the sending stops before the next picture.
    bool spent() const {
        return m_sent > 0 &&
               (m_pixelsSent >= m_pixels ||
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count() >=
                    m_milliseconds);
    }
    // Counts a picture of these sides as sent.
    void add(int64_t width, int64_t height) {
        m_pixelsSent += width * height;
        m_sent++;
    }
    // How many pictures were sent.
    int sent() const { return m_sent; }

private:
    int64_t m_pixels;
    double m_milliseconds;
    std::chrono::steady_clock::time_point m_start;
    int64_t m_pixelsSent = 0;
    int m_sent = 0;
};
