#include "framework/image/KImageHandlerJpg.h"

#include "framework/image/ImageCodecSupport.h"
#include "framework/system/KSystem.h"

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
    fprintf(stderr, "jmem_src: fill_input_buffer: should not be called.\n");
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
    JSAMPLE *volatile row = nullptr;

    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = errorExit;
    if (setjmp(errors.jump)) {
        delete[] pixels;
        delete[] row;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_memory_src(&cinfo, &source, data, size);
    jpeg_read_header(&cinfo, TRUE);
    if (!sizeAcceptable(cinfo.image_width, cinfo.image_height)) {
        KSystem::log("Jpeg: image too large (%ux%u)", cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    const int components = cinfo.output_components;
    if (components != 1 && components != 3) {
        KSystem::log("Jpeg: unsupported number of color components (%d)", components);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const size_t width = cinfo.output_width, height = cinfo.output_height;
    pixels = allocatePixels(int64_t(width), int64_t(height));
    row = new (std::nothrow) JSAMPLE[width * components + 1];
    if (pixels == nullptr || row == nullptr) {
        KSystem::log("Jpeg: out of memory");
        delete[] pixels;
        delete[] row;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        uint32_t *out = pixels + size_t(cinfo.output_scanline) * width;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
        const JSAMPLE *in = row;
        if (components == 1) {
            for (size_t x = 0; x < width; ++x) out[x] = 0xFF000000u | uint32_t(in[x]) * 0x10101u;
        } else {
            for (size_t x = 0; x < width; ++x, in += 3)
                out[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    delete[] row;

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
