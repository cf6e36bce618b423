// Pictures on the Direct3D 9 device: creation, loading, upload, texture sizes and formats, release
// and the restore around device resets.

#include "framework/graphics/KGraphicD3D9.h"

#include <cstring>
#include <new>
#include <vector>

#include "framework/graphics/KD3D9DrawContext.h"
#include "framework/resource/KResource.h"
#include "framework/system/KSystem.h"
#include "framework/window/KWindowD3D9.h"

using namespace vy::d3d9;

namespace {

// Smallest 2^k (k 0..30) that is at least n; 0 when there is none.
int nextPowerOfTwo(int n) {
    // 100 gives 128 and 64 stays 64. Zero and negative sizes give 1, as 1 << 0 already reaches
    // them. The loop stops at 30 because 1 << 31 does not fit a positive int.
    for (int k = 0; k <= 30; ++k)
        if ((1 << k) >= n) return 1 << k;
    return 0;
}

// Index of a format in the window's support tables.
enum FormatIndex { kX8R8G8B8 = 0, kA8R8G8B8 = 1, kDxt1 = 2, kDxt5 = 3 };

// Clears what a copy into the first `rows` rows, `written` bytes each, left of a level of
// `allRows` rows of `pitch` bytes.
void blackBeyond(uint8_t *level, size_t pitch, size_t written, uint32_t rows, uint32_t allRows) {
    // Clears the tail of each copied row up to the pitch, so row padding is zeroed along with
    // unused texels. With 100 pixels copied, written is 400 and clearing starts at byte 400 of
    // each row.
    if (written < pitch)
        for (uint32_t row = 0; row < rows; ++row) std::memset(level + row * pitch + written, 0, pitch - written);
    if (rows < allRows) std::memset(level + rows * pitch, 0, (allRows - rows) * pitch);
}

}  // namespace

KObjectList<KGraphicD3D9> &KGraphicD3D9::liveList() {
    // Built at first use, so a picture constructed during static initialisation still finds a
    // working list.
    static KObjectList<KGraphicD3D9> list;
    return list;
}

KGraphic *KGraphic::create() {
    if (KSystem::rendererType == 0 || KSystem::rendererType == 3) return new KGraphicD3D9();
    return nullptr;
}

void KGraphic::forEachLoadedFile(void (*visit)(void *user, const char *path, int width, int height), void *user) {
    KGraphicD3D9::liveList().forEach([&](KGraphicD3D9 *picture) {
        const char *path = picture->getPath();
        // A picture loaded with mode 1 has a path but no texture yet, so it is passed over until
        // its upload.
        if (!path[0] || picture->isRenderTarget() || !picture->getTexture()) return;
        visit(user, path, int(picture->getWidth()), int(picture->getHeight()));
    });
}

KGraphicD3D9::KGraphicD3D9() { liveList().append(this); }

KGraphicD3D9::~KGraphicD3D9() {
    // Textures are retired while the object is still whole and listed. keptPixels needs its own
    // delete because freePicture leaves it alone, so that reloadAfterReset can free the picture
    // and upload from it again.
    freePicture();
    delete[] keptPixels;
    keptPixels = nullptr;
    liveList().remove(this);
    image.freePixels();
}

int KGraphicD3D9::liveCount() { return liveList().count(); }

void KGraphicD3D9::copyPath(const char *source) {
    // strncpy writes no terminator when the source fills the count, so the last byte is set by
    // hand. A longer path is cut to kPathSize - 1 characters.
    std::strncpy(path, source ? source : "", kPathSize - 1);
    path[kPathSize - 1] = '\0';
}

// ---- loading ------------------------------------------------------------------------------------

bool KGraphicD3D9::loadPicture(const char *filePath, int mode) {
    if (mode < 0 || mode > 2 || !filePath) return false;
    // Mode 2 touches neither the file nor the stored path; it only uploads pixels already held by
    // image.
    if (mode == 2) return loadPictureFromMemory(filePath, nullptr, 0, 2);
    char *data = nullptr;
    int size = 0;
    if (!KResource::loadFile(filePath, &data, &size) || !data) return false;
    // The path is stored after the file was read but before decoding, so it stays set even if
    // decoding or upload fails. reloadAfterReset loads from it.
    copyPath(filePath);
    const bool result = loadPictureFromMemory(filePath, reinterpret_cast<const uint8_t *>(data), size_t(size), mode);
    delete[] data;
    return result;
}

bool KGraphicD3D9::loadPictureFromMemory(const char *name, const uint8_t *data, size_t size, int mode) {
    if (mode < 0 || mode > 2) return false;
    if (mode != 2) {
        // The old picture goes first, so a failed load leaves no texture behind rather than the
        // previous image.
        freePicture();
        const int fileFormat = name ? KImage::getFormatFromExtension(name) : -1;
        if (fileFormat < 0 || !data) return false;
        if (!image.decode(fileFormat, data, size)) {
            image.freePixels();
            return false;
        }
        // Copied before upload, because upload and createTexture choose size and format from these
        // members. After a mode 1 load they stay in place for the later mode 2 call.
        highQuality = image.highQuality;
        hasAlpha = image.hasAlpha;
        width = float(image.width);
        height = float(image.height);
        if (mode == 1) return true;
    }
    if (!image.pixels) return false;  // mode 2 without decoded pixels
    const bool result = upload(image.pixels, image.width, image.height, image.format);
    // The decoded pixels are released whether or not the upload worked, so another try needs a
    // fresh decode.
    image.freePixels();
    return result;
}

bool KGraphicD3D9::loadFromPixels(const uint32_t *pixels, int pixelWidth, int pixelHeight, bool quality, bool alpha) {
    if (!pixels || pixelWidth <= 0 || pixelHeight <= 0) return false;
    // Multiplied in 64 bits: 65536 x 65536 is 2^32 and would overflow an int before the limit
    // could be tested.
    const int64_t count = int64_t(pixelWidth) * pixelHeight;
    if (count > KImage::kMaxPixelCount) return false;
    // The kept buffer is compared with, and filled at, the new size.
    if (keptPixels && (int(width) != pixelWidth || int(height) != pixelHeight)) {
        delete[] keptPixels;
        keptPixels = nullptr;
    }
    if (!keptPixels) keptPixels = new (std::nothrow) uint32_t[size_t(count)];
    if (!keptPixels) return false;
    std::memcpy(keptPixels, pixels, size_t(count) * 4);
    // Set before upload, which reads highQuality for the size and, through createTexture, hasAlpha
    // for the format.
    highQuality = quality;
    hasAlpha = alpha;
    width = float(pixelWidth);
    height = float(pixelHeight);
    const bool result = upload(keptPixels, pixelWidth, pixelHeight);
    delete[] keptPixels;
    keptPixels = nullptr;
    return result;
}

// ---- upload -------------------------------------------------------------------------------------

// dataFormat tells 32-bit pixels from DXT block streams. 32-bit pixels always go into a 32-bit
// texture (a block format could only show them as noise); block streams keep their exact size.
//
// A high-quality picture reports power-of-two texture sides. On a device that takes any size the
// device texture is not padded to them: it holds the picture and, on each side that the padding
// would have grown, one black texel column or row. Sampling clamps to that edge, so filtering at
// the right and bottom edges and sources reaching past the picture (the held item is drawn from
// its whole texture size) still meet black there, and the picture looks as it did padded.
bool KGraphicD3D9::upload(const uint32_t *pixels, int pixelWidth, int pixelHeight, int dataFormat) {
    if (!pixels || pixelWidth <= 0 || pixelHeight <= 0) return false;
    KWindowD3D9 *window = KD3D9DrawContext::get().window();
    if (!window) return false;
    const bool blocks = dataFormat != KImage::kFormatPixels;
    int textureWidth = pixelWidth, textureHeight = pixelHeight;
    int deviceWidth = pixelWidth, deviceHeight = pixelHeight;
    if (highQuality && !blocks) {
        // Without non-square support the larger side decides both: 100 x 64 becomes 128 x 128
        // instead of 128 x 64.
        if (window->supportsNonSquareTextures()) {
            textureWidth = nextPowerOfTwo(pixelWidth);
            textureHeight = nextPowerOfTwo(pixelHeight);
        } else {
            textureWidth = textureHeight = nextPowerOfTwo(pixelWidth > pixelHeight ? pixelWidth : pixelHeight);
        }
        if (textureWidth == 0 || textureHeight == 0) return false;
        // A wrapped or mirrored picture repeats at its texture size, so its texture is that size.
        if (window->takesAnyTextureSize() && addressMode == 3) {
            // For 100 x 64 the reported size is 128 x 64 and the device texture 101 x 64: the
            // width gains its black column, while the height is already a power of two and gains
            // nothing.
            deviceWidth += textureWidth > pixelWidth ? 1 : 0;
            deviceHeight += textureHeight > pixelHeight ? 1 : 0;
        } else {
            deviceWidth = textureWidth;
            deviceHeight = textureHeight;
        }
    }
    releaseTextures();
    // Must follow releaseTextures, which sets the count to 0. If creation fails the count stays 1
    // with a null texture, which is why preload and isUploadPending test each entry.
    textureCount = 1;
    if (d3d9Failed(createTexture(deviceWidth, deviceHeight, false, dataFormat))) return false;
    setTextureSize(textureWidth, textureHeight, deviceWidth, deviceHeight);
    return preparePixels(pixels, pixelWidth, pixelHeight);
}

void KGraphicD3D9::padForWrap() {
    TextureEntry &entry = textures[0];
    if (addressMode == 3 || renderTarget || !entry.texture) return;
    // Only a picture whose device texture is smaller than its reported size needs work.
    // Block-compressed pictures have equal sizes and leave here, so the copy below can count on 4
    // bytes per texel.
    if (entry.uvWidth >= entry.width && entry.uvHeight >= entry.height) return;
    const int heldWidth = int(entry.uvWidth), heldHeight = int(entry.uvHeight);
    // The texels have to be copied out first, because createTexture retires the old texture before
    // making the new one. The held size is the device size, so 101 x 64 includes the black edge
    // column.
    std::vector<uint32_t> held(size_t(heldWidth) * size_t(heldHeight));
    D3D9LockedRect locked;
    if (d3d9Failed(entry.texture->lockRect(0, &locked, nullptr, D3D9LOCK_READONLY))) return;
    // Rows are copied one at a time because the pitch may be larger than the row's own bytes; the
    // held copy is packed tightly, as preparePixels expects.
    for (int row = 0; row < heldHeight; ++row)
        std::memcpy(held.data() + size_t(row) * size_t(heldWidth),
                    static_cast<const uint8_t *>(locked.bits) + size_t(row) * size_t(locked.pitch),
                    size_t(heldWidth) * 4);
    entry.texture->unlockRect(0);
    const int textureWidth = int(entry.width), textureHeight = int(entry.height);
    if (d3d9Failed(createTexture(textureWidth, textureHeight, false))) return;
    setTextureSize(textureWidth, textureHeight, textureWidth, textureHeight);
    // Writes the held texels at the top left and black over the rest, so a 101 x 64 texture
    // becomes 128 x 64 and repeats at the size the picture reports.
    preparePixels(held.data(), heldWidth, heldHeight);
}

void KGraphicD3D9::setTextureSize(int textureWidth, int textureHeight, int deviceWidth, int deviceHeight) {
    textures[0].width = float(textureWidth);
    textures[0].height = float(textureHeight);
    // The divisors of u and v come from the device size, not the reported one. Source coordinate
    // 50 on a 101 wide device texture is 50 / 101, even when the picture reports 128.
    textures[0].uvWidth = float(deviceWidth);
    textures[0].uvHeight = float(deviceHeight);
}

D3D9Result KGraphicD3D9::createTexture(int textureWidth, int textureHeight, bool forRenderTarget, int dataFormat) {
    KWindowD3D9 *window = KD3D9DrawContext::get().window();
    D3D9Device *device = KD3D9DrawContext::get().device();
    if (!window || !device) return D3D9ERR_INVALIDCALL;
    D3D9Format format;
    int index;
    // For block data the stream itself fixes the format; hasAlpha and highQuality have no say,
    // since the blocks are copied without conversion.
    if (dataFormat == KImage::kFormatDxt1 || dataFormat == KImage::kFormatDxt5) {
        const bool dxt5 = dataFormat == KImage::kFormatDxt5;
        format = dxt5 ? D3D9Format::DXT5 : D3D9Format::DXT1;
        index = dxt5 ? kDxt5 : kDxt1;
    } else if (forRenderTarget && !highQuality) {
        // A low-quality render target asks for a block format, which no adapter renders into.
        format = hasAlpha ? D3D9Format::DXT5 : D3D9Format::DXT1;
        index = hasAlpha ? kDxt5 : kDxt1;
    } else {
        format = hasAlpha ? D3D9Format::A8R8G8B8 : D3D9Format::X8R8G8B8;
        index = hasAlpha ? kA8R8G8B8 : kX8R8G8B8;
    }
    const bool supported =
        forRenderTarget ? window->isRenderTargetFormatSupported(index) : window->isTextureFormatSupported(index);
    // Tested before the old texture is retired, so an unsupported format leaves the existing
    // texture in place.
    if (!supported) {
        KSystem::log("D3D9: cannot determine format for %s, %s alpha channel, %s quality",
                     forRenderTarget ? "render target" : "image", hasAlpha ? "with" : "without",
                     highQuality ? "high" : "low");
        return D3D9ERR_NOTAVAILABLE;
    }
    KD3D9DrawContext::get().retireTexture(std::move(textures[0].texture));
    textures[0].format = -1;
    std::unique_ptr<D3D9Texture> texture;
    // Render targets must live in the default pool, whose resources have to be released before a
    // device reset. Managed textures survive a reset, so releaseDeviceResources can leave them
    // alone when all is false.
    const D3D9Result result = forRenderTarget
                                  ? device->createTexture(uint32_t(textureWidth), uint32_t(textureHeight), 1,
                                                          D3D9USAGE_RENDERTARGET, format, D3D9Pool::Default, &texture)
                                  : device->createTexture(uint32_t(textureWidth), uint32_t(textureHeight), 1, 0, format,
                                                          D3D9Pool::Managed, &texture);
    // A success code without a texture is turned into a failure, so callers need to test only the
    // result.
    if (d3d9Failed(result) || !texture) return d3d9Failed(result) ? result : D3D9ERR_FAIL;
    textures[0].texture = std::move(texture);
    textures[0].format = int(format);
    return D3D9_OK;
}

bool KGraphicD3D9::preparePixels(const uint32_t *pixels, int pixelWidth, int pixelHeight) {
    D3D9Texture *texture = textures[0].texture.get();
    if (!texture) return false;
    D3D9SurfaceDesc desc;
    D3D9Result result = texture->getLevelDesc(0, &desc);
    if (d3d9Failed(result)) {
        KSystem::log("D3D9: GetLevelDesc returned 0x%X for preparePixels, ERROR", result);
        return false;
    }
    // The whole level is written here (the pixels, then black beyond them, as a new texture
    // holds), so the lock neither clears nor reads back the earlier contents.
    D3D9LockedRect locked;
    result = texture->lockRect(0, &locked, nullptr, D3D9LOCK_NOSYSLOCK | D3D9LOCK_DISCARD);
    if (d3d9Failed(result)) {
        KSystem::log("D3D9: LockRect returned 0x%X for preparePixels, ERROR", result);
        return false;
    }
    bool ok = true;
    auto *destination = static_cast<uint8_t *>(locked.bits);
    const auto *source = reinterpret_cast<const uint8_t *>(pixels);
    switch (desc.format) {
        case D3D9Format::R8G8B8:
        case D3D9Format::A8R8G8B8:
        case D3D9Format::X8R8G8B8: {
            // Both counts are limited to the smaller of picture and level, so the copy neither
            // reads past the source nor writes past the texture.
            const uint32_t rows = uint32_t(pixelHeight) < desc.height ? uint32_t(pixelHeight) : desc.height;
            const uint32_t columns = uint32_t(pixelWidth) < desc.width ? uint32_t(pixelWidth) : desc.width;
            for (uint32_t row = 0; row < rows; ++row)
                std::memcpy(destination + size_t(row) * size_t(locked.pitch), source + size_t(row) * pixelWidth * 4,
                            size_t(columns) * 4);
            blackBeyond(destination, size_t(locked.pitch), size_t(columns) * 4, rows, desc.height);
            break;
        }
        case D3D9Format::DXT1:
        case D3D9Format::DXT5: {
            // Whole 4 x 4 blocks, one block row at a time.
            const size_t blockBytes = desc.format == D3D9Format::DXT1 ? 8 : 16;
            // Partial blocks count as whole ones: a DXT5 picture 10 pixels wide has (10 + 3) / 4 =
            // 3 blocks per row, or 48 bytes. The source advances by this figure even when fewer
            // bytes are copied.
            const size_t sourceRowBytes = size_t((pixelWidth + 3) / 4) * blockBytes;
            const size_t textureRowBytes = size_t((desc.width + 3) / 4) * blockBytes;
            const size_t rowBytes = sourceRowBytes < textureRowBytes ? sourceRowBytes : textureRowBytes;
            const uint32_t blockRows = uint32_t((pixelHeight + 3) / 4) < (desc.height + 3) / 4
                                           ? uint32_t((pixelHeight + 3) / 4)
                                           : (desc.height + 3) / 4;
            for (uint32_t row = 0; row < blockRows; ++row)
                std::memcpy(destination + size_t(row) * size_t(locked.pitch), source + row * sourceRowBytes, rowBytes);
            // The row counts here are block rows, matching the pitch, which for block formats
            // spans one row of blocks.
            blackBeyond(destination, size_t(locked.pitch), rowBytes, blockRows, (desc.height + 3) / 4);
            break;
        }
        default:
            // The discarding lock leaves the contents undefined, so the level is blacked even
            // though the call reports failure.
            std::memset(destination, 0, size_t(locked.pitch) * desc.height);
            KSystem::log("D3D9: unsupported texture format %d for preparePixels, ERROR", int(desc.format));
            ok = false;
            break;
    }
    texture->unlockRect(0);
    return ok;
}

void KGraphicD3D9::releaseTextures() {
    KD3D9DrawContext &context = KD3D9DrawContext::get();
    for (TextureEntry &entry : textures) {
        // retireTexture makes this usable from a loader thread: the entry is emptied at once,
        // while destruction may wait for the main thread.
        context.retireTexture(std::move(entry.texture));
        entry.format = -1;
    }
    textureCount = 0;
}

void KGraphicD3D9::preload() {
    for (int i = 0; i < textureCount; i++)
        if (textures[i].texture) textures[i].texture->preLoad();
}

bool KGraphicD3D9::isUploadPending() {
    for (int i = 0; i < textureCount; i++)
        if (textures[i].texture && textures[i].texture->isUploadPending()) return true;
    return false;
}

void KGraphicD3D9::freePicture() {
    if (targetSurface) {
        // The depth buffer belongs to the target and goes with it. contentLost records that
        // whatever was drawn there is gone, and the surface pointer is cleared before its texture
        // is released below.
        targetDepth.reset();
        contentLost = true;
        targetSurface = nullptr;
    }
    releaseTextures();
    image.freePixels();
}

// ---- device reset -------------------------------------------------------------------------------

void KGraphicD3D9::releaseDeviceResources(bool all) {
    KD3D9DrawContext &context = KD3D9DrawContext::get();
    // These surfaces are not valid across a reset, so the pointers are dropped before any picture
    // is freed.
    context.backBufferDepth = nullptr;
    context.backBuffer = nullptr;
    liveList().forEach([all](KGraphicD3D9 *picture) {
        if (all || picture->renderTarget) picture->freePicture();
    });
    // Unbinding comes last: it also drains textures retired by other threads, and it does so
    // before the device pointer is cleared.
    if (all) context.unbind();
}

void KGraphicD3D9::reloadRenderTargets() {
    liveList().forEach([](KGraphicD3D9 *picture) {
        if (picture->renderTarget) picture->reloadAfterReset();
    });
}

void KGraphicD3D9::reloadAfterReset() {
    // The sources are tried in order: a render target is created again empty at its old size, then
    // kept pixels are uploaded, then the file is read again. A picture with none of these is left
    // as it is.
    if (renderTarget) {
        createRenderTarget(int(width), int(height));
    } else if (keptPixels) {
        freePicture();
        upload(keptPixels, int(width), int(height));
    } else if (path[0]) {
        // loadPicture copies its argument into path, and strncpy must not be given overlapping
        // buffers, so the path is passed from a separate copy.
        char scratch[kPathSize];
        std::memcpy(scratch, path, kPathSize);
        scratch[kPathSize - 1] = '\0';
        freePicture();
        loadPicture(scratch, 0);
    }
    KD3D9DrawContext &context = KD3D9DrawContext::get();
    // Unbinding sends a call to the device and changes the shared cache, both reserved for the
    // main thread.
    if (context.onMainThread()) context.unbindTexture();
}
