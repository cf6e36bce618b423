/*
 * Converts CgBI pictures for an ordinary PNG decoder in two steps, one on each side of the decode.
 * convertToPlain walks the chunks once, copying them out while it pools the IDAT bodies, and uses
 * scanDeflate to find the length and checksum needed to wrap the pooled stream. fixPixels later
 * corrects the decoded words in place. The steps share no state, so the caller carries the outcome
 * of the first to the second.
 */
#include "framework/image/PngCgbi.h"

#include "framework/system/KSystem.h"

#include <cstring>
#include <zlib.h>

namespace pngcgbi {
namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t readBig32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void appendBig32(std::vector<uint8_t> *out, uint32_t v) {
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out->insert(out->end(), bytes, bytes + 4);
}

void appendChunk(std::vector<uint8_t> *out, const char *type, const uint8_t *body, size_t length) {
    appendBig32(out, uint32_t(length));
    const size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    if (length) out->insert(out->end(), body, body + length);
    // The CRC covers type and body but not the length field, hence the + 4. typeAt is an index
    // because the inserts may move the buffer.
    const uLong crc = crc32(0, out->data() + typeAt, uInt(length + 4));
    appendBig32(out, uint32_t(crc));
}

// The length of the raw deflate stream and the Adler-32 sum of what it inflates to.
bool scanDeflate(const std::vector<uint8_t> &raw, size_t *consumed, uint32_t *adler) {
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    // Negative window bits make zlib expect raw deflate data without header or checksum, in a 32
    // KB window.
    if (inflateInit2(&stream, -15) != Z_OK) return false;
    stream.next_in = const_cast<Bytef *>(raw.data());
    stream.avail_in = uInt(raw.size());
    uLong sum = adler32(0, nullptr, 0);
    uint8_t scratch[65536];
    int status;
    do {
        stream.next_out = scratch;
        stream.avail_out = sizeof scratch;
        status = inflate(&stream, Z_NO_FLUSH);
        // Summed before the status is tested, because the call that returns Z_STREAM_END can still
        // deliver output.
        sum = adler32(sum, scratch, uInt(sizeof scratch - stream.avail_out));
    } while (status == Z_OK);
    *consumed = stream.total_in;
    inflateEnd(&stream);
    *adler = uint32_t(sum);
    return status == Z_STREAM_END;
}

}  // namespace

Scan convertToPlain(const uint8_t *data, size_t size, std::vector<uint8_t> *out) {
    if (size < 16 || memcmp(data, kSignature, 8) != 0 || memcmp(data + 12, "CgBI", 4) != 0) return Scan::Plain;
    if (readBig32(data + 8) != 4) {
        KSystem::log("PNG: library error: %s", "Incorrect CgBI chunk length");
        return Scan::Damaged;
    }

    out->clear();
    out->insert(out->end(), kSignature, kSignature + 8);
    std::vector<uint8_t> raw;
    bool imageDataWritten = false;
    size_t pos = 8 + 12 + 4;
    while (true) {
        // A chunk takes at least 12 bytes (length, type, CRC). pos is compared first since it
        // starts at 24 while size may be only 16, and the unsigned subtraction would wrap.
        if (pos > size || size - pos < 12) {
            KSystem::log("PNG: damaged CgBI data");
            return Scan::Damaged;
        }
        const uint32_t length = readBig32(data + pos);
        char type[5] = {0, 0, 0, 0, 0};
        memcpy(type, data + pos + 4, 4);
        if (length > size - pos - 12) {
            KSystem::log("PNG: damaged CgBI data");
            return Scan::Damaged;
        }
        const uint8_t *body = data + pos + 8;
        pos += 12 + size_t(length);

        if (strcmp(type, "IDAT") == 0) {
            raw.insert(raw.end(), body, body + length);
            continue;
        }
        // The first other chunk after the image data triggers the write, so the merged IDAT keeps
        // its place in the chunk order.
        if (!raw.empty() && !imageDataWritten) {
            size_t consumed = 0;
            uint32_t adler = 0;
            if (!scanDeflate(raw, &consumed, &adler)) {
                KSystem::log("PNG: damaged CgBI data");
                return Scan::Damaged;
            }
            std::vector<uint8_t> wrapped;
            wrapped.reserve(consumed + 6);
            // A zlib header for deflate with a 32 KB window; the pair read as 0x789C is 30876, a
            // multiple of 31 as the format demands.
            wrapped.push_back(0x78);
            wrapped.push_back(0x9C);
            wrapped.insert(wrapped.end(), raw.begin(), raw.begin() + consumed);
            const uint8_t sum[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
            wrapped.insert(wrapped.end(), sum, sum + 4);
            appendChunk(out, "IDAT", wrapped.data(), wrapped.size());
            imageDataWritten = true;
        }
        appendChunk(out, type, body, length);
        if (strcmp(type, "IEND") == 0) return Scan::Converted;
    }
}

void fixPixels(uint32_t *pixels, size_t count, bool premultiplied) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t a = p >> 24;
        uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
        // Alpha 0 has no colour to recover and would divide by zero. With alpha 128 a stored 64
        // becomes 64 * 255 / 128 = 127.
        if (premultiplied && a > 0) {
            r = r * 255 / a;
            g = g * 255 / a;
            b = b * 255 / a;
            // A stored colour above its alpha, such as 200 with alpha 100, gives 510 and would
            // spill into the neighbouring channel.
            if (r > 255) r = 255;
            if (g > 255) g = 255;
            if (b > 255) b = 255;
        }
        pixels[i] = a << 24 | r << 16 | g << 8 | b;
    }
}

}  // namespace pngcgbi
