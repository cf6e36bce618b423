#include "framework/image/KImageHandlerJpg.h"

#include "framework/image/ImageCodecSupport.h"
#include "framework/system/KSystem.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

using namespace imagecodec;

namespace {

// Library errors return to the handler instead of ending the process.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] void errorExit(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    KSystem::log("Jpeg: library error: %s", text);
    longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}

// The library's warnings go to the log. A damaged file can raise thousands of them, so only the
// first of each picture is logged, as the library's own reporter does; trace messages are dropped.
void emitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0 || cinfo->err->num_warnings++ > 0) return;
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    KSystem::log("Jpeg: library warning: %s", text);
}

// What the library may allocate for one picture (a progressive picture keeps all its
// coefficients); more fails the decode instead of taking the machine's memory.
constexpr long kLibraryMemoryLimit = 256L << 20;

// A sequential Huffman-coded picture spends at least two bits (a DC code and an end-of-block
// code) on each 8x8 block of its full-resolution component: at most 256 pixels per byte.
constexpr int64_t kSequentialPixelsPerByte = 256;

// The output colour layout that matches the record's words (blue, green, red, alpha in memory).
constexpr J_COLOR_SPACE kRecordLayout = JCS_EXT_BGRA;
constexpr int kRowsPerRead = 16;

// --- memory source: the whole file is one buffer ---------------------------------------------------

struct MemorySource {
    jpeg_source_mgr pub;
    const JOCTET *data;
    size_t size;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr cinfo) {
    auto *src = reinterpret_cast<MemorySource *>(cinfo->src);
    src->pub.next_input_byte = src->data;
    src->pub.bytes_in_buffer = src->size;
}

// Only reached when the data ends early: the picture is finished with an end-of-image marker.
boolean fillInputBuffer(j_decompress_ptr cinfo) {
    KSystem::log("jmem_src: fill_input_buffer: should not be called.");
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    if (size_t(count) > cinfo->src->bytes_in_buffer) {
        fillInputBuffer(cinfo);
        return;
    }
    cinfo->src->next_input_byte += count;
    cinfo->src->bytes_in_buffer -= size_t(count);
}

void termSource(j_decompress_ptr) {}

void jpeg_memory_src(j_decompress_ptr cinfo, MemorySource *src, const uint8_t *data, size_t size) {
    src->pub.init_source = initSource;
    src->pub.fill_input_buffer = fillInputBuffer;
    src->pub.skip_input_data = skipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = termSource;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    src->data = data;
    src->size = size;
    cinfo->src = &src->pub;
}

// --- memory destination: a buffer large enough for any picture -------------------------------------

struct MemoryDestination {
    jpeg_destination_mgr pub;
    JOCTET *buffer;
    size_t size;
};

void initDestination(j_compress_ptr cinfo) {
    auto *dest = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    if (dest->buffer == nullptr) {
        fprintf(stderr, "jmem_dest: init_destination: buffer not allocated\n");
        ERREXIT(cinfo, JERR_BUFFER_SIZE);
    }
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->size;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    fprintf(stderr, "jmem_dest: empty_output_buffer: buffer should not ever be full\n");
    ERREXIT(cinfo, JERR_BUFFER_SIZE);
    return FALSE;
}

void termDestination(j_compress_ptr cinfo) {
    auto *dest = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    fprintf(stderr, "jmem_dest: term_destination: datacount %li\n", long(dest->size - dest->pub.free_in_buffer));
}

void jpeg_memory_dest(j_compress_ptr cinfo, JOCTET *buffer, size_t size) {
    if (buffer == nullptr) {
        fprintf(stderr, "jpeg_memory_dest: memory buffer needs to be allocated\n");
        ERREXIT(cinfo, JERR_BUFFER_SIZE);
    }
    if (cinfo->dest == nullptr) {
        cinfo->dest = static_cast<jpeg_destination_mgr *>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemoryDestination)));
    }
    auto *dest = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    dest->pub.init_destination = initDestination;
    dest->pub.empty_output_buffer = emptyOutputBuffer;
    dest->pub.term_destination = termDestination;
    dest->buffer = buffer;
    dest->size = size;
}

}  // namespace

// Nothing with a destructor lives in these two functions: library errors unwind with longjmp.
bool KImageHandlerJpg::decode(const uint8_t *data, size_t size, KImage *image) {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    MemorySource source;
    uint32_t *volatile pixels = nullptr;

    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = errorExit;
    errors.pub.emit_message = emitMessage;
    if (setjmp(errors.jump)) {
        delete[] pixels;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kLibraryMemoryLimit;
    jpeg_memory_src(&cinfo, &source, data, size);
    jpeg_read_header(&cinfo, TRUE);
    if (!sizeAcceptable(cinfo.image_width, cinfo.image_height)) {
        KSystem::log("Jpeg: image too large (%ux%u)", cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const int64_t pixelCount = int64_t(cinfo.image_width) * cinfo.image_height;
    if (!cinfo.progressive_mode && !cinfo.arith_code &&
        !fileCanHold(pixelCount, int64_t(size) * kSequentialPixelsPerByte)) {
        KSystem::log("Jpeg: image of %ux%u is more than %zu bytes can hold, ERROR", cinfo.image_width,
                     cinfo.image_height, size);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Grey and colour pictures only (what the library would give by default: 1 or 3 components).
    const int components = cinfo.out_color_space == JCS_GRAYSCALE ? 1
                           : cinfo.out_color_space == JCS_RGB     ? 3
                           : cinfo.out_color_space == JCS_CMYK    ? 4
                                                                  : cinfo.num_components;
    if (components != 1 && components != 3) {
        KSystem::log("Jpeg: unsupported number of color components (%d)", components);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = kRecordLayout;  // the library writes the record's words itself
    jpeg_start_decompress(&cinfo);
    const size_t width = cinfo.output_width, height = cinfo.output_height;
    pixels = allocatePixels(int64_t(width), int64_t(height));
    if (pixels == nullptr) {
        KSystem::log("Jpeg: out of memory");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[kRowsPerRead];
        const JDIMENSION first = cinfo.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerRead, cinfo.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = reinterpret_cast<JSAMPROW>(pixels + size_t(first + i) * width);
        if (jpeg_read_scanlines(&cinfo, rows, count) == 0) break;
    }
    // Rows the data never reached (only a suspending source stops early) are opaque black.
    for (size_t row = cinfo.output_scanline; row < height; ++row)
        std::fill(pixels + row * width, pixels + (row + 1) * width, 0xFF000000u);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);

    return takePixels(image, pixels, int(width), int(height), false);
}

bool KImageHandlerJpg::encode(uint8_t **outData, size_t *outSize, const KImage *image, int quality) {
    if (!isEncodable(image) || image->width > 65500 || image->height > 65500) return false;
    const size_t width = size_t(image->width), height = size_t(image->height);
    const size_t capacity = width * height * 6 + 4096;

    jpeg_compress_struct cinfo;
    ErrorManager errors;
    uint8_t *volatile buffer = allocateBytes(capacity);
    JSAMPLE *volatile row = new (std::nothrow) JSAMPLE[width * 3];
    if (buffer == nullptr || row == nullptr) {
        delete[] buffer;
        delete[] row;
        return false;
    }

    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = errorExit;
    if (setjmp(errors.jump)) {
        delete[] buffer;
        delete[] row;
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_memory_dest(&cinfo, buffer, capacity);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t *in = image->pixels + size_t(cinfo.next_scanline) * width;
        JSAMPLE *out = row;
        for (size_t x = 0; x < width; ++x) {
            *out++ = redOf(in[x]);
            *out++ = greenOf(in[x]);
            *out++ = blueOf(in[x]);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    const size_t used = capacity - cinfo.dest->free_in_buffer;
    jpeg_destroy_compress(&cinfo);
    delete[] row;

    *outData = buffer;
    *outSize = used;
    return true;
}
