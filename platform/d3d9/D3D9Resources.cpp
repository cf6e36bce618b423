// Textures, surfaces and vertex buffers.
#include <squish.h>

#include <cstring>

#include "platform/d3d9/D3D9Internal.h"

namespace vy::d3d9 {

// DXT formats store blocks of 4x4 pixels, so the pitch counts bytes per row of blocks, with the
// width rounded up to whole blocks. A DXT1 width of 5 gives (5 + 3) / 4 = 2 blocks, or 16 bytes;
// DXT5 gives 32. Other formats take four bytes a pixel, here 20.
uint32_t rowPitch(D3D9Format f, uint32_t width) {
    if (f == D3D9Format::DXT1) return ((width + 3) / 4) * 8;
    if (f == D3D9Format::DXT5) return ((width + 3) / 4) * 16;
    return width * 4;
}

// Counts rows of storage rather than pixel rows, so that rowPitch times rowCount is the byte size
// of an image. A DXT height of 5 needs (5 + 3) / 4 = 2 rows of blocks.
uint32_t rowCount(D3D9Format f, uint32_t height) { return isDxt(f) ? (height + 3) / 4 : height; }

namespace {

// Byte offset of a lock rectangle's first byte; false when the rectangle is outside or, for block
// formats, not on block boundaries.
bool lockOffset(const D3D9SurfaceDesc &desc, const D3D9Rect *rect, size_t *offset) {
    // No rectangle means the whole surface, which starts at byte 0.
    if (!rect) {
        *offset = 0;
        return true;
    }
    // Empty and inverted rectangles are refused too. Since left and top are known to be
    // non-negative after this, the casts to size_t below cannot wrap.
    if (rect->left < 0 || rect->top < 0 || rect->right > int32_t(desc.width) || rect->bottom > int32_t(desc.height) ||
        rect->left >= rect->right || rect->top >= rect->bottom)
        return false;
    // The pitch is that of the full surface, not of the rectangle, because the caller steps
    // through the surface's own rows.
    uint32_t pitch = rowPitch(desc.format, desc.width);
    if (isDxt(desc.format)) {
        if (rect->left % 4 || rect->top % 4) return false;
        // In a DXT1 surface 16 pixels wide the pitch is 32, so left 8, top 4 lands at 1 * 32 + 2 *
        // 8 = 48. The same corner in a four-byte format, with pitch 64, lands at 4 * 64 + 8 * 4 =
        // 288.
        uint32_t blockBytes = desc.format == D3D9Format::DXT1 ? 8 : 16;
        *offset = size_t(rect->top / 4) * pitch + size_t(rect->left / 4) * blockBytes;
    } else {
        *offset = size_t(rect->top) * pitch + size_t(rect->left) * 4;
    }
    return true;
}

// A render target without alpha has none in storage either, so blends that read the destination's
// alpha read one there.
GLenum targetFormat(D3D9Format f) { return f == D3D9Format::X8R8G8B8 ? GL_RGB8 : GL_RGBA8; }

// A picture's bytes are blue, green, red, alpha. Handed to GL as if they were red, green, blue,
// alpha they are stored as they stand in four-byte texels (a software GL converts every pixel of a
// BGRA upload, or of any upload into three-byte storage), and the texture's swizzle swaps red and
// blue back when it is sampled; a picture without alpha samples its alpha as one whatever its
// fourth byte holds. Readbacks ask for the same order and get the bytes as they were written.
constexpr GLenum kPictureOrder = GL_RGBA;

// Acts on the texture bound to GL_TEXTURE_2D. The swizzle is stored in the texture object, so
// setting it once at creation is enough.
void setPictureSwizzle(D3D9Format f) {
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
    if (f == D3D9Format::X8R8G8B8) gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TargetGl

bool TargetGl::create(D3D9Format format, uint32_t w, uint32_t h) {
    width = w;
    height = h;
    gl.GenTextures(1, &color);
    gl.BindTexture(GL_TEXTURE_2D, color);
    // The null pointer reserves storage without filling it, so the contents are undefined until
    // something is drawn or cleared.
    gl.TexImage2D(GL_TEXTURE_2D, 0, targetFormat(format), GLsizei(w), GLsizei(h), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                  nullptr);
    // Just level 0 exists. Without this limit GL's default mipmapping filter would treat the
    // texture as incomplete.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.GenRenderbuffers(1, &depthStencil);
    gl.BindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(w), GLsizei(h));
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    // Remembered so that attachDepth can tell when the wanted renderbuffer is already in place.
    attachedDepth = depthStencil;
    bool ok = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && gl.GetError() == GL_NO_ERROR;
    // destroy skips names that are zero, so it can clean up after a creation that stopped halfway.
    if (!ok) destroy();
    return ok;
}

// Deletes the target's own depthStencil, never attachedDepth, which may name a renderbuffer that
// belongs to another surface. Zeroing the names makes a second call do nothing.
void TargetGl::destroy() {
    if (fbo) gl.DeleteFramebuffers(1, &fbo);
    if (color) gl.DeleteTextures(1, &color);
    if (depthStencil) gl.DeleteRenderbuffers(1, &depthStencil);
    fbo = color = depthStencil = attachedDepth = 0;
}

// Changes whichever framebuffer is bound, so this target's fbo must be bound before the call. The
// early return saves a GL call when the attachment would not change.
void TargetGl::attachDepth(GLuint renderbuffer) {
    if (renderbuffer == attachedDepth) return;
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    attachedDepth = renderbuffer;
}

// Finds the GL target behind a surface: the back buffer's own, or that of the render-target
// texture containing it. Anything else, null included, gives null. The pointer is borrowed and
// lives no longer than its owner.
TargetGl *targetOf(D3D9Surface *surface) {
    if (!surface) return nullptr;
    if (auto *bb = dynamic_cast<BackBufferSurface *>(surface)) return &bb->target;
    if (D3D9Texture *t = surface->getContainer(); t && t->impl()->isRenderTarget()) return &t->impl()->target;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Textures

D3D9Texture::D3D9Texture(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// GL names are deleted directly on the device thread. On any other thread the name goes to the
// device's graveyard instead, since GL calls belong to the device thread.
D3D9Texture::~D3D9Texture() {
    D3D9DeviceImpl *device = impl_->device;
    if (device->onDeviceThread()) {
        const bool gpu = impl_->texture || impl_->target.fbo;
        // Must come before the unbinding and deletion below, while the texture and its name are
        // still valid.
        if (gpu) device->flush();  // draws held back may sample it
        for (int i = 0; i < D3D9_MAX_STAGES; ++i)
            if (device->textures[i] == this) {
                // Leaving the pointer would dangle. The raised stateVersion marks the device state
                // as changed.
                device->textures[i] = nullptr;
                ++device->stateVersion;
            }
        // Rendering falls back to the back buffer, so the device is not left pointing at a surface
        // that dies with this texture.
        if (device->renderTarget == impl_->level0.get()) {
            device->renderTarget = device->backBuffer.get();
            ++device->stateVersion;
        }
        if (impl_->texture) gl.DeleteTextures(1, &impl_->texture);
        if (impl_->target.fbo) device->glCache.fbo = ~0u;  // the name may come back for another target
        impl_->target.destroy();
        if (gpu) device->forgetTextures();
    } else {
        // Images only (render targets belong to the device thread): hand the name over.
        GLuint name = 0;
        {
            // The inner scope releases the texture's mutex before the graveyard's is taken, so the
            // two are never held together here.
            std::lock_guard lock(impl_->mutex);
            name = impl_->texture;
        }
        std::lock_guard lock(device->graveyard.mutex);
        if (name) device->graveyard.textures.push_back(name);
    }
    if (impl_->desc.pool == D3D9Pool::Default) device->defaultPoolResources.fetch_sub(1);
}

// Textures here have a single level, so any level but 0 is an invalid call.
D3D9Result D3D9Texture::getLevelDesc(uint32_t level, D3D9SurfaceDesc *out) const {
    if (level != 0 || !out) return D3D9ERR_INVALIDCALL;
    *out = impl_->desc;
    return D3D9_OK;
}

// The surface stays owned by the texture; the caller gets a borrowed pointer.
D3D9Result D3D9Texture::getSurfaceLevel(uint32_t level, D3D9Surface **out) {
    if (level != 0 || !out) return D3D9ERR_INVALIDCALL;
    *out = impl_->level0.get();
    return D3D9_OK;
}

// Uploads ahead of the first draw. Off the device thread it does nothing, and the upload waits for
// a later glTexture call.
void D3D9Texture::preLoad() {
    if (impl_->device->onDeviceThread()) impl_->glTexture();
}

// True after an unlock that has not been uploaded, or when pixels exist in memory but no GL
// texture does. A texture that was never locked reports false.
bool D3D9Texture::isUploadPending() const {
    if (impl_->isRenderTarget()) return false;
    std::lock_guard lock(impl_->mutex);
    return impl_->dirty || (!impl_->texture && !impl_->data.empty());
}

D3D9Result D3D9Texture::lockRect(uint32_t level, D3D9LockedRect *out, const D3D9Rect *rect, uint32_t flags) {
    Impl &t = *impl_;
    size_t offset = 0;
    if (level != 0 || !out || t.isRenderTarget() || !lockOffset(t.desc, rect, &offset)) return D3D9ERR_INVALIDCALL;
    std::lock_guard lock(t.mutex);
    // Discard counts just for a lock of the whole level. With a rectangle, the pixels outside it
    // must survive, so they have to be fetched first.
    if (t.locked || !t.ensureData(!rect && (flags & D3D9LOCK_DISCARD))) return D3D9ERR_INVALIDCALL;
    t.locked = true;
    out->pitch = int32_t(rowPitch(t.desc.format, t.desc.width));
    // The pointer leads straight into data. It holds until the unlock, because glTexture returns
    // early while locked and so does not release the copy.
    out->bits = t.data.data() + offset;
    return D3D9_OK;
}

D3D9Result D3D9Texture::unlockRect(uint32_t level) {
    Impl &t = *impl_;
    std::lock_guard lock(t.mutex);
    if (level != 0 || !t.locked) return D3D9ERR_INVALIDCALL;
    t.locked = false;
    // The next glTexture call uploads the whole level, whatever rectangle was locked.
    t.dirty = true;
    // Release order lets a thread that reads the new version with acquire order also see the
    // pixels written before it.
    t.version.fetch_add(1, std::memory_order_release);
    return D3D9_OK;
}

// Forwards to the texture, so a lock taken through the surface and one taken through the texture
// exclude each other.
D3D9Result TextureLevelSurface::lockRect(D3D9LockedRect *out, const D3D9Rect *rect, uint32_t flags) {
    return owner_->lockRect(0, out, rect, flags);
}

D3D9Result TextureLevelSurface::unlockRect() { return owner_->unlockRect(0); }

// Tells whether the pixels stay in memory after an upload. Without native DXT the GL texture holds
// decompressed pixels, so the original blocks could not be read back from it.
bool D3D9Texture::Impl::keepsCopy() const {
    return desc.pool == D3D9Pool::SystemMem || desc.pool == D3D9Pool::Scratch ||
           (isDxt(desc.format) && !device->nativeDxt);
}

// Makes data hold the level's full bytes; callers hold the mutex. With overwrite set, a newly
// allocated buffer is left unfilled, as the caller is about to replace it all.
bool D3D9Texture::Impl::ensureData(bool overwrite) {
    const size_t size = size_t(rowPitch(desc.format, desc.width)) * rowCount(desc.format, desc.height);
    // A buffer of the right size is taken to hold valid pixels, which is why failure below must
    // clear it.
    if (data.size() == size) return true;
    if (!data.allocate(size)) return false;
    if (overwrite) return true;
    if (!texture || dirty) {  // nothing uploaded yet: the pixels are still black
        std::memset(data.data(), 0, size);
        return true;
    }
    // The copy was let go after the upload: read the pixels back, which only the device thread can.
    if (!device->onDeviceThread()) {
        // Keeping the unfilled buffer would make the next call pass the size test and hand out
        // garbage.
        data.clear();
        return false;
    }
    device->flush();
    device->useUploadUnit();
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // Rows are packed without padding, to match rowPitch.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    if (isDxt(desc.format)) gl.GetCompressedTexImage(GL_TEXTURE_2D, 0, data.data());
    else gl.GetTexImage(GL_TEXTURE_2D, 0, kPictureOrder, GL_UNSIGNED_BYTE, data.data());
    return true;
}

// Returns the name to sample from, uploading first if the pixels changed. Calls GL, so it needs
// the device thread. The result can be 0 if nothing was ever uploaded and the level is locked or
// memory runs out.
GLuint D3D9Texture::Impl::glTexture() {
    if (isRenderTarget()) return target.color;
    std::lock_guard lock(mutex);
    if (locked) return texture;  // drawn while being written: show what was uploaded before
    if (texture && !dirty) return texture;
    if (!ensureData()) return texture;
    device->useUploadUnit();
    bool fresh = texture == 0;
    if (fresh) {
        gl.GenTextures(1, &texture);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // DXT textures are left out: their blocks decode to red, green, blue order and need no
        // swap.
        if (!isDxt(desc.format)) setPictureSwizzle(desc.format);
    } else {
        gl.BindTexture(GL_TEXTURE_2D, texture);
    }
    GLsizei w = GLsizei(desc.width), h = GLsizei(desc.height);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!isDxt(desc.format)) {
        // The first upload allocates storage; later ones refill it, as the size never changes.
        if (fresh)
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, kPictureOrder, GL_UNSIGNED_BYTE, data.data());
        else gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, kPictureOrder, GL_UNSIGNED_BYTE, data.data());
    } else if (device->nativeDxt) {
        GLenum f =
            desc.format == D3D9Format::DXT1 ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        gl.CompressedTexImage2D(GL_TEXTURE_2D, 0, f, w, h, 0, GLsizei(data.size()), data.data());
    } else {
        // Without driver support the blocks are unpacked here to four bytes a pixel, red first, so
        // this upload needs no swizzle either.
        std::vector<uint8_t> rgba(size_t(desc.width) * desc.height * 4);
        squish::DecompressImage(rgba.data(), int(desc.width), int(desc.height), data.data(),
                                desc.format == D3D9Format::DXT1 ? squish::kDxt1 : squish::kDxt5);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    dirty = false;
    // Frees the memory once GL has the pixels. A later lock that needs them goes through
    // ensureData, which reads them back.
    if (!keepsCopy()) data.clear();
    return texture;
}

// ---------------------------------------------------------------------------------------------------
// Back buffer

BackBufferSurface::~BackBufferSurface() { target.destroy(); }

D3D9Result BackBufferSurface::lockRect(D3D9LockedRect *out, const D3D9Rect *rect, uint32_t flags) {
    size_t offset = 0;
    // The back buffer can be locked only if the device was created with the lockable flag, and one
    // lock at a time.
    if (!out || locked_ || !(device_->params.flags & D3D9PRESENTFLAG_LOCKABLE_BACKBUFFER) ||
        !lockOffset(desc_, rect, &offset))
        return D3D9ERR_INVALIDCALL;
    lockData_.resize(size_t(desc_.width) * desc_.height * 4);
    // Reads the full picture even for a small rectangle, because unlockRect writes the full
    // picture back.
    device_->readPixels(target, lockData_.data());
    locked_ = true;
    readOnly_ = (flags & D3D9LOCK_READONLY) != 0;
    out->pitch = int32_t(desc_.width * 4);
    out->bits = lockData_.data() + offset;
    return D3D9_OK;
}

D3D9Result BackBufferSurface::unlockRect() {
    if (!locked_) return D3D9ERR_INVALIDCALL;
    locked_ = false;
    // A read-only lock skips the write, so changes made to its memory are dropped.
    if (!readOnly_)
        device_->writePixels(target, 0, 0, int(desc_.width), int(desc_.height), lockData_.data(), int(desc_.width * 4));
    lockData_.clear();
    // clear alone keeps the capacity; this asks for the memory to be given back between locks.
    lockData_.shrink_to_fit();
    return D3D9_OK;
}

// ---------------------------------------------------------------------------------------------------
// Offscreen plain surfaces

PlainSurface::PlainSurface(D3D9DeviceImpl *device, const D3D9SurfaceDesc &desc) : D3D9Surface(desc), device_(device) {
    // Plain surfaces live in memory alone and start zeroed.
    data.assign(size_t(rowPitch(desc.format, desc.width)) * rowCount(desc.format, desc.height), 0);
    // Matched by the destructor, so the count follows the default-pool resources still alive.
    if (desc.pool == D3D9Pool::Default) device_->defaultPoolResources.fetch_add(1);
}

PlainSurface::~PlainSurface() {
    if (desc_.pool == D3D9Pool::Default) device_->defaultPoolResources.fetch_sub(1);
}

// Hands out the surface's own memory, so nothing is copied on lock or unlock and the flags make no
// difference.
D3D9Result PlainSurface::lockRect(D3D9LockedRect *out, const D3D9Rect *rect, uint32_t flags) {
    size_t offset = 0;
    if (!out || locked_ || !lockOffset(desc_, rect, &offset)) return D3D9ERR_INVALIDCALL;
    locked_ = true;
    out->pitch = int32_t(rowPitch(desc_.format, desc_.width));
    out->bits = data.data() + offset;
    return D3D9_OK;
}

D3D9Result PlainSurface::unlockRect() {
    if (!locked_) return D3D9ERR_INVALIDCALL;
    locked_ = false;
    return D3D9_OK;
}

// ---------------------------------------------------------------------------------------------------
// Depth-stencil surfaces

DepthStencilSurface::DepthStencilSurface(D3D9DeviceImpl *device, const D3D9SurfaceDesc &desc, GLuint rb, bool owned)
    : D3D9Surface(desc), renderbuffer(rb), device_(device), owned_(owned) {
    // A surface that does not own its renderbuffer is neither counted here nor deleted in the
    // destructor.
    if (owned_) device_->defaultPoolResources.fetch_add(1);
}

DepthStencilSurface::~DepthStencilSurface() {
    if (!owned_) return;
    device_->defaultPoolResources.fetch_sub(1);
    // The device falls back to its automatic depth surface rather than keep a dangling pointer.
    if (device_->depthSurface == this) device_->depthSurface = device_->autoDepth.get();
    gl.DeleteRenderbuffers(1, &renderbuffer);
}

D3D9Surface::~D3D9Surface() = default;

// ---------------------------------------------------------------------------------------------------
// Vertex buffers

D3D9VertexBuffer::D3D9VertexBuffer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

D3D9VertexBuffer::~D3D9VertexBuffer() {
    D3D9DeviceImpl *device = impl_->device;
    if (device->stream == this) device->stream = nullptr;
    device->keepHeldVertices(*impl_, 0, impl_->shadow.size(), false);  // draws that read its copy
    if (impl_->buffer) {
        // Held-back draws may still use the GL buffer, so they are issued before it is deleted.
        device->flush();
        gl.DeleteBuffers(1, &impl_->buffer);
        // The variable still holds the old name after deletion. GL may hand that name out again,
        // so the device must not go on treating it as known.
        device->forgetBuffer(impl_->buffer);
    }
    if (impl_->pool == D3D9Pool::Default) device->defaultPoolResources.fetch_sub(1);
}

uint32_t D3D9VertexBuffer::getLength() const { return impl_->length; }

D3D9Result D3D9VertexBuffer::lock(uint32_t offset, uint32_t size, void **out, uint32_t flags) {
    Impl &b = *impl_;
    if (!out || b.locked) return D3D9ERR_INVALIDCALL;
    // Offset 0 with size 0 means the whole buffer. Size 0 at another offset stays an empty lock,
    // which unlock then uploads nothing for.
    if (offset == 0 && size == 0) size = b.length;
    // Subtracting avoids the overflow that offset + size could have. With length 100 and offset
    // 60, a size of 50 exceeds the remaining 40 and is refused.
    if (offset > b.length || size > b.length - offset) return D3D9ERR_INVALIDCALL;
    // Must run before the caller can write, since draws not yet issued may still read these bytes
    // of the shadow copy.
    b.device->keepHeldVertices(b, offset, size, (flags & D3D9LOCK_DISCARD) != 0);
    b.locked = true;
    // The range and flags are kept for unlock, which takes no arguments but must know what to
    // upload.
    b.lockOffset = offset;
    b.lockSize = size;
    b.lockFlags = flags;
    *out = b.shadow.data() + offset;
    return D3D9_OK;
}

D3D9Result D3D9VertexBuffer::unlock() {
    Impl &b = *impl_;
    if (!b.locked) return D3D9ERR_INVALIDCALL;
    b.locked = false;
    // Dynamic buffers are drawn from their copy (see drawPrimitive): GL's store is never read.
    if ((b.lockFlags & D3D9LOCK_READONLY) || (b.usage & D3D9USAGE_DYNAMIC)) return D3D9_OK;
    // The uploads below go to whatever is bound to GL_ARRAY_BUFFER.
    b.device->bindArrayBuffer(b.buffer);
    if (b.lockFlags & D3D9LOCK_DISCARD) {
        // A fresh store: the GPU may keep reading the old one for draws already queued.
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.length), nullptr,
                      (b.usage & D3D9USAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        gl.BufferSubData(GL_ARRAY_BUFFER, GLintptr(b.lockOffset), GLsizeiptr(b.lockSize),
                         b.shadow.data() + b.lockOffset);
    } else if (b.lockSize) {
        gl.BufferSubData(GL_ARRAY_BUFFER, GLintptr(b.lockOffset), GLsizeiptr(b.lockSize),
                         b.shadow.data() + b.lockOffset);
    }
    return D3D9_OK;
}

// ---------------------------------------------------------------------------------------------------
// Pixel shaders

D3D9PixelShader::D3D9PixelShader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

D3D9PixelShader::~D3D9PixelShader() {
    // Draws held back may use this shader's programs, so they go out before the programs are
    // destroyed.
    impl_->device->flush();
    if (impl_->device->pixelShader == this) {
        impl_->device->pixelShader = nullptr;
        ++impl_->device->stateVersion;
    }
    for (GlProgram &program : impl_->programs) destroyProgram(&program);
    // GL may reuse a deleted program's name. The impossible value makes the next comparison fail,
    // so the program is bound afresh.
    impl_->device->glCache.program = ~0u;
}

}  // namespace vy::d3d9
