// OpenGL 3.3 core entry points, loaded through SDL once a context is current.
#pragma once

#include <GL/glcorearb.h>

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
// The block formats are an extension to core OpenGL, so a core header may lack their names. One
// test guards both: a header that defines the DXT1 name has to bring the DXT5 one as well. DXT1
// packs each 4x4 block into 8 bytes, so a 64 x 64 image is 16 x 16 blocks, or 2048 bytes.
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
// DXT5 takes 16 bytes a block, as it stores alpha apart from colour: the same 64 x 64 image needs
// 4096 bytes, so an upload's size must be worked out for the format it names.
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

namespace vy::d3d9 {

// clang-format off
#define VY_GL_FUNCTIONS(X) \
    X(GETINTEGERV, GetIntegerv) \
    X(GETSTRING, GetString) \
    X(GETSTRINGI, GetStringi) \
    X(GETERROR, GetError) \
    X(ENABLE, Enable) \
    X(DISABLE, Disable) \
    X(VIEWPORT, Viewport) \
    X(DEPTHRANGE, DepthRange) \
    X(SCISSOR, Scissor) \
    X(CLEARCOLOR, ClearColor) \
    X(CLEARDEPTH, ClearDepth) \
    X(CLEARSTENCIL, ClearStencil) \
    X(CLEAR, Clear) \
    X(COLORMASK, ColorMask) \
    X(DEPTHMASK, DepthMask) \
    X(STENCILMASK, StencilMask) \
    X(BLENDFUNC, BlendFunc) \
    X(BLENDEQUATION, BlendEquation) \
    X(DEPTHFUNC, DepthFunc) \
    X(STENCILFUNC, StencilFunc) \
    X(STENCILOP, StencilOp) \
    X(CULLFACE, CullFace) \
    X(FRONTFACE, FrontFace) \
    X(GENTEXTURES, GenTextures) \
    X(DELETETEXTURES, DeleteTextures) \
    X(BINDTEXTURE, BindTexture) \
    X(ACTIVETEXTURE, ActiveTexture) \
    X(TEXIMAGE2D, TexImage2D) \
    X(TEXSUBIMAGE2D, TexSubImage2D) \
    X(COMPRESSEDTEXIMAGE2D, CompressedTexImage2D) \
    X(TEXPARAMETERI, TexParameteri) \
    X(PIXELSTOREI, PixelStorei) \
    X(READPIXELS, ReadPixels) \
    X(GENFRAMEBUFFERS, GenFramebuffers) \
    X(DELETEFRAMEBUFFERS, DeleteFramebuffers) \
    X(BINDFRAMEBUFFER, BindFramebuffer) \
    X(FRAMEBUFFERTEXTURE2D, FramebufferTexture2D) \
    X(FRAMEBUFFERRENDERBUFFER, FramebufferRenderbuffer) \
    X(CHECKFRAMEBUFFERSTATUS, CheckFramebufferStatus) \
    X(GENRENDERBUFFERS, GenRenderbuffers) \
    X(DELETERENDERBUFFERS, DeleteRenderbuffers) \
    X(BINDRENDERBUFFER, BindRenderbuffer) \
    X(RENDERBUFFERSTORAGE, RenderbufferStorage) \
    X(BLITFRAMEBUFFER, BlitFramebuffer) \
    X(GENBUFFERS, GenBuffers) \
    X(DELETEBUFFERS, DeleteBuffers) \
    X(BINDBUFFER, BindBuffer) \
    X(BUFFERDATA, BufferData) \
    X(BUFFERSUBDATA, BufferSubData) \
    X(GENVERTEXARRAYS, GenVertexArrays) \
    X(DELETEVERTEXARRAYS, DeleteVertexArrays) \
    X(BINDVERTEXARRAY, BindVertexArray) \
    X(ENABLEVERTEXATTRIBARRAY, EnableVertexAttribArray) \
    X(DISABLEVERTEXATTRIBARRAY, DisableVertexAttribArray) \
    X(VERTEXATTRIBPOINTER, VertexAttribPointer) \
    X(VERTEXATTRIB4F, VertexAttrib4f) \
    X(DRAWARRAYS, DrawArrays) \
    X(CREATESHADER, CreateShader) \
    X(SHADERSOURCE, ShaderSource) \
    X(COMPILESHADER, CompileShader) \
    X(GETSHADERIV, GetShaderiv) \
    X(GETSHADERINFOLOG, GetShaderInfoLog) \
    X(DELETESHADER, DeleteShader) \
    X(CREATEPROGRAM, CreateProgram) \
    X(ATTACHSHADER, AttachShader) \
    X(BINDATTRIBLOCATION, BindAttribLocation) \
    X(BINDFRAGDATALOCATION, BindFragDataLocation) \
    X(LINKPROGRAM, LinkProgram) \
    X(GETPROGRAMIV, GetProgramiv) \
    X(GETPROGRAMINFOLOG, GetProgramInfoLog) \
    X(DELETEPROGRAM, DeleteProgram) \
    X(USEPROGRAM, UseProgram) \
    X(GETUNIFORMLOCATION, GetUniformLocation) \
    X(UNIFORM1I, Uniform1i) \
    X(UNIFORM4F, Uniform4f) \
    X(UNIFORM4FV, Uniform4fv) \
    X(UNIFORMMATRIX4FV, UniformMatrix4fv) \
    X(GENSAMPLERS, GenSamplers) \
    X(DELETESAMPLERS, DeleteSamplers) \
    X(BINDSAMPLER, BindSampler) \
    X(SAMPLERPARAMETERI, SamplerParameteri) \
    X(READBUFFER, ReadBuffer) \
    X(DRAWBUFFERS, DrawBuffers) \
    X(FINISH, Finish) \
    X(FLUSH, Flush) \
    X(UNIFORM1F, Uniform1f) \
    X(MAPBUFFERRANGE, MapBufferRange) \
    X(FENCESYNC, FenceSync) \
    X(CLIENTWAITSYNC, ClientWaitSync) \
    X(DELETESYNC, DeleteSync) \
    X(UNMAPBUFFER, UnmapBuffer) \
    X(GETTEXIMAGE, GetTexImage) \
    X(GETCOMPRESSEDTEXIMAGE, GetCompressedTexImage) \
    X(GETFRAMEBUFFERATTACHMENTPARAMETERIV, GetFramebufferAttachmentParameteriv)
// clang-format on

struct GlFunctions {
// The list spells each name twice because the preprocessor cannot change case: UPPER completes the
// typedef of glcorearb.h, and Name is both the member and, after "gl", the string looked up.
// X(DRAWARRAYS, DrawArrays) thus declares PFNGLDRAWARRAYSPROC DrawArrays = nullptr and is loaded
// from "glDrawArrays". Every pointer starts null, so nothing may be called through the table
// before load() has filled it.
#define VY_GL_DECLARE(UPPER, Name) PFNGL##UPPER##PROC Name = nullptr;
    // Members, lookups and counting wrappers all expand from the one list, so a new entry point
    // needs a single line there and cannot be declared yet left unloaded. Each entry is also
    // mandatory: one that the driver lacks turns the result of load() false, even if the program
    // could do without it.
    VY_GL_FUNCTIONS(VY_GL_DECLARE)
#undef VY_GL_DECLARE

    // Loads every entry point from the current context; false when one is missing.
    bool load();
};

// The entry points of the process's context (one device at a time).
extern GlFunctions gl;

}  // namespace vy::d3d9
