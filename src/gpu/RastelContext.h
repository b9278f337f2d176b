// RastelContext: the GPU pipeline's OpenGL ES context and its processing queue. One shared
// instance serves the whole process (kept for its life); further instances exist only where a
// stage needs a context of its own (the movie writer, in the shared instance's sharegroup).
//
// Every GL call of the pipeline, every change of a filter graph and every framebuffer-cache change
// runs on the processing queue, reached through the four RastelRun... functions below. The queue
// is serial and bound to one dedicated thread, because a GL context can be current on one thread
// only: the context is made current there on first use and stays so.
//
// The rule a caller must not miss: a block runs inline only when the caller already runs on the
// very queue it targets (so nested calls never dead-lock); from any other thread, including
// another context's queue, it is dispatched there, synchronously or asynchronously. Capability
// queries made from other threads hop onto the queue as well; their values are read from GL once
// per process.
//
// Without OpenGL ES (no EGL display or context), the context and texture cache stay nullptr, GL
// calls reach no driver, and stages produce framebuffers without pixels; the platform logs the
// reason once. Sizes then fit the device profile's largest texture.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <string>
#include <string_view>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace platform::dispatch {
class DispatchQueue;
}
namespace platform::gl {
class GLContext;
class Sharegroup;
class TextureCache;
}  // namespace platform::gl

class GLProgram;
class RastelFramebufferCache;

class RastelContext : public platform::foundation::Object {
public:
    using CGSize = platform::graphics::Size;
    using Block = std::function<void()>;

    // init: makes the serial processing queue and marks it with the context key (value: this
    // object). The GL context, texture cache and framebuffer cache come on first use.
    RastelContext();
    ~RastelContext() override;

    // ---- Class operations (the shared instance is made on the first call of any of them) ----
    static std::shared_ptr<RastelContext> sharedImageProcessingContext();
    static std::shared_ptr<platform::dispatch::DispatchQueue> sharedContextQueue();
    static std::shared_ptr<RastelFramebufferCache> sharedFramebufferCache();
    // Makes the shared GL context current; only possible on the processing queue (elsewhere it
    // logs one line and does nothing).
    static void useImageProcessingContext();
    static void setActiveShaderProgram(const std::shared_ptr<GLProgram>& shaderProgram);
    // The key under which every RastelContext marks its queue (its value: that context).
    static const void* contextKey();

    // Capabilities, read once per process on the processing queue. The largest texture side is
    // the smaller of the driver's and the device profile's.
    static int maximumTextureSizeForThisDevice();
    static int maximumTextureUnitsForThisDevice();
    static int maximumVaryingVectorsForThisDevice();
    // Whether the GL_EXTENSIONS list holds the name exactly (a prefix of a name does not count).
    static bool deviceSupportsOpenGLESExtension(std::string_view extension);
    static bool deviceSupportsRedTextures();
    static bool deviceSupportsFramebufferReads();
    // Whether the context takes GLSL ES 3.00 shaders (an OpenGL ES 3 context or later), whose
    // texelFetch reads a texel by its whole position. Mesa hands out such a context for the ES 2
    // request. Off while disabled for testing.
    static bool deviceSupportsTexelFetch();
    // Makes deviceSupportsTexelFetch answer NO (YES restores the device's answer), so a test can
    // draw a filter both ways.
    static void setTexelFetchDisabledForTesting(bool disabled);
    // Always YES: every stage takes the texture-cache path.
    static bool supportsFastTextureUpload() { return true; }
    // With M the largest texture side: (w, h) unchanged when both are below M; else the longer
    // side becomes M and the other is scaled with it (not rounded).
    static CGSize sizeThatFitsWithinATextureForSize(CGSize inputSize);
    // Forgets the capability values, so the next query reads GL and the device profile again.
    static void resetCapabilitiesForTesting();
    // Sets the shared instance aside (kept, never destroyed) and forgets the capability values:
    // the next class operation makes a new one, which asks the platform for GL again. Filters
    // made earlier keep the old instance.
    static void resetForTesting();

    // ---- Instance operations ----
    // Makes this object's GL context current on the calling thread, which must be its queue's.
    void useAsCurrentContext();
    // Makes the context current and then the program, unless it is already the current one.
    void setContextShaderProgram(const std::shared_ptr<GLProgram>& shaderProgram);
    // The cached program for the two sources ("V: ... - F: ..."), made (compiled, not linked) on a
    // miss. Programs are never removed.
    std::shared_ptr<GLProgram> programForVertexShaderString_fragmentShaderString(const std::string& vertexShaderString,
                                                                               const std::string& fragmentShaderString);
    // The sharegroup for the context made later (nullptr: a new group).
    void useSharegroup(std::shared_ptr<platform::gl::Sharegroup> sharegroup);
    // A new OpenGL ES 2 context in the sharegroup; nullptr without OpenGL ES.
    std::shared_ptr<platform::gl::GLContext> createContext();
    // Presents the renderbuffer bound to GL_RENDERBUFFER (the preview view's).
    void presentBufferForDisplay();

    // The GL context, made on first use (and made current when that happens on the queue).
    std::shared_ptr<platform::gl::GLContext> context();
    // The texture cache of context(), made on first use; nullptr without a context.
    std::shared_ptr<platform::gl::TextureCache> coreVideoTextureCache();
    std::shared_ptr<RastelFramebufferCache> framebufferCache();
    const std::shared_ptr<platform::dispatch::DispatchQueue>& contextQueue() const { return contextQueue_; }
    std::shared_ptr<GLProgram> currentShaderProgram() const;

private:
    std::shared_ptr<platform::dispatch::DispatchQueue> contextQueue_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<GLProgram>, std::less<>> shaderProgramCache;
    std::shared_ptr<platform::gl::Sharegroup> sharegroup_;
    std::shared_ptr<platform::gl::GLContext> context_;
    bool contextUnavailable_ = false;
    bool contextConfigured_ = false;
    std::shared_ptr<GLProgram> currentShaderProgram_;
    std::shared_ptr<platform::gl::TextureCache> coreVideoTextureCache_;
    std::shared_ptr<RastelFramebufferCache> framebufferCache_;
};

// The queue functions. Each runs block on the queue: at once when the caller already runs on
// that queue (the Async forms too), otherwise by a synchronous dispatch (Sync: returns after the
// block ran) or an asynchronous one (Async: returns at once). A null context runs nothing.
void RastelRunOnProcessingQueueSync(const RastelContext::Block& block);
void RastelRunOnProcessingQueueAsync(RastelContext::Block block);
void RastelRunOnContextQueueSync(const std::shared_ptr<RastelContext>& context, const RastelContext::Block& block);
void RastelRunOnContextQueueAsync(const std::shared_ptr<RastelContext>& context, RastelContext::Block block);
