/*
 * Ties one GL context to one serial queue and lets the rest of the pipeline reach both through
 * static calls on a shared instance. A capability query looks in a process-wide cache first, then
 * hops to the queue, makes the context current, reads the driver and stores the answer. The GL
 * context, texture cache and framebuffer cache are made when first asked for. Separate mutexes
 * guard the capability cache, the shared slot and each instance's members; none is recursive and
 * none is held across a hop to the queue, an order that new code has to keep to avoid dead-locks.
 */
#include "gpu/RastelContext.h"

#include <GLES2/gl2.h>

#include <atomic>
#include <optional>
#include <sstream>

#include "gpu/GLProgram.h"
#include "gpu/RastelFramebufferCache.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Log.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/TextureCache.h"

using platform::dispatch::DispatchQueue;
using platform::gl::GLContext;

namespace {

// The context key: a pointer-sized static whose value is its own address.
const void* gContextKey = &gContextKey;

// Capability values, each read from GL once per process.
struct Capabilities {
    // Guards every field below; an empty optional means the value has not been read yet.
    std::mutex mutex;
    std::optional<int> maximumTextureSize;
    std::optional<int> maximumTextureUnits;
    std::optional<int> maximumVaryingVectors;
    std::optional<std::vector<std::string>> extensions;
    std::optional<bool> texelFetch;
    bool texelFetchDisabled = false;
};

Capabilities& capabilities() {
    static Capabilities shared;
    return shared;
}

// Reads one integer with the shared context current on the processing queue; 0 without GL.
int readIntegerOnQueue(GLenum name) {
    int value = 0;
    // The reference capture of a local is sound because the synchronous call returns only after
    // the block has run.
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        auto context = RastelContext::sharedImageProcessingContext()->context();
        if (!context || !context->isCurrent()) return;
        value = name == GL_MAX_TEXTURE_SIZE ? context->maximumTextureSize() : context->integerParameter(name);
    });
    return value;
}

// The member pointer picks which cached field to serve, so one function covers all the integer
// limits. Two threads may both miss and both read; the later store then simply replaces the
// earlier one.
int cachedInteger(std::optional<int> Capabilities::*slot, GLenum name) {
    Capabilities& caps = capabilities();
    {
        std::lock_guard lock(caps.mutex);
        if (caps.*slot) return *(caps.*slot);
    }
    // Read outside the lock: the queue may itself be asking for the same value.
    int value = readIntegerOnQueue(name);
    // Without GL the read gives 0, which would make every size count as too large, so the device
    // profile's limit stands in. The other limits have no such substitute and are cached as 0.
    if (name == GL_MAX_TEXTURE_SIZE && value <= 0) value = platform::foundation::DeviceProfile::current().maxTextureSize;
    std::lock_guard lock(caps.mutex);
    caps.*slot = value;
    return value;
}

const std::vector<std::string>& extensionList() {
    Capabilities& caps = capabilities();
    {
        std::lock_guard lock(caps.mutex);
        if (caps.extensions) return *caps.extensions;
    }
    std::string text;
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        auto context = RastelContext::sharedImageProcessingContext()->context();
        if (context && context->isCurrent()) text = context->extensions();
    });
    // Split at single spaces, as the list is written.
    std::vector<std::string> names;
    // "GL_A GL_B" gives "GL_A" from 0 to 4, then starts again at 5 and takes the rest up to 9.
    // Doubled or trailing spaces yield empty pieces, which are skipped, and an empty text gives an
    // empty list.
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t space = text.find(' ', start);
        const std::size_t end = space == std::string::npos ? text.size() : space;
        if (end > start) names.push_back(text.substr(start, end - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    std::lock_guard lock(caps.mutex);
    // A list that another thread stored in the meantime is kept, because callers may already be
    // using a reference to it.
    if (!caps.extensions) caps.extensions = std::move(names);
    return *caps.extensions;
}

}  // namespace

// ---- Queue functions ----

void RastelRunOnContextQueueSync(const std::shared_ptr<RastelContext>& context, const RastelContext::Block& block) {
    if (!context) return;  // no context, no queue to run on
    const auto& queue = context->contextQueue();
    if (queue->isCurrent()) {
        block();
        return;
    }
    queue->sync(block);
}

void RastelRunOnContextQueueAsync(const std::shared_ptr<RastelContext>& context, RastelContext::Block block) {
    if (!context) return;
    const auto& queue = context->contextQueue();
    if (queue->isCurrent()) {
        block();
        return;
    }
    // The block may run after this function has returned, so it must not capture the caller's
    // locals by reference, even though it runs inline when the caller is already on the queue.
    queue->async(std::move(block));
}

void RastelRunOnProcessingQueueSync(const RastelContext::Block& block) {
    RastelRunOnContextQueueSync(RastelContext::sharedImageProcessingContext(), block);
}

void RastelRunOnProcessingQueueAsync(RastelContext::Block block) {
    RastelRunOnContextQueueAsync(RastelContext::sharedImageProcessingContext(), std::move(block));
}

// ---- RastelContext ----

RastelContext::RastelContext()
    : contextQueue_(DispatchQueue::createSerial("com.snapora.rastel.processing", true)) {
    // The queue stores a plain pointer that does not keep this object alive.
    contextQueue_->setSpecific(gContextKey, this);
}

RastelContext::~RastelContext() {
    // The queue is handed out as a shared pointer and can outlive this object, so the mark is
    // cleared to leave no dangling pointer behind.
    contextQueue_->setSpecific(gContextKey, nullptr);
    // Dropped here, the texture cache reference goes before the members are destroyed, and so
    // before the framebuffer cache and the GL context references.
    coreVideoTextureCache_.reset();
}

namespace {

// The shared context and those it replaced (resetForTesting); all are kept for the life of the
// process and never destroyed, so nothing at exit waits for their queues or deletes GL objects
// after the driver has gone.
struct SharedContextSlot {
    std::mutex mutex;
    std::shared_ptr<RastelContext> current;
    std::vector<std::shared_ptr<RastelContext>> retired;
};

SharedContextSlot& sharedContextSlot() {
    // Allocated once and never deleted, so no destructor runs for it at process exit.
    static auto* slot = new SharedContextSlot;
    return *slot;
}

}  // namespace

std::shared_ptr<RastelContext> RastelContext::sharedImageProcessingContext() {
    auto& slot = sharedContextSlot();
    std::lock_guard lock(slot.mutex);
    // Creation happens under the lock, so threads racing for the first call get the same instance.
    // The constructor must therefore never ask for the shared context itself.
    if (!slot.current) slot.current = std::make_shared<RastelContext>();
    return slot.current;
}

void RastelContext::resetForTesting() {
    {
        auto& slot = sharedContextSlot();
        std::lock_guard lock(slot.mutex);
        // Moving out leaves current null, which is what makes the next request build a new
        // instance.
        if (slot.current) slot.retired.push_back(std::move(slot.current));
    }
    resetCapabilitiesForTesting();
}

std::shared_ptr<DispatchQueue> RastelContext::sharedContextQueue() {
    return sharedImageProcessingContext()->contextQueue();
}

std::shared_ptr<RastelFramebufferCache> RastelContext::sharedFramebufferCache() {
    return sharedImageProcessingContext()->framebufferCache();
}

void RastelContext::useImageProcessingContext() { sharedImageProcessingContext()->useAsCurrentContext(); }

void RastelContext::setActiveShaderProgram(const std::shared_ptr<GLProgram>& shaderProgram) {
    sharedImageProcessingContext()->setContextShaderProgram(shaderProgram);
}

const void* RastelContext::contextKey() { return gContextKey; }

int RastelContext::maximumTextureSizeForThisDevice() {
    return cachedInteger(&Capabilities::maximumTextureSize, GL_MAX_TEXTURE_SIZE);
}

int RastelContext::maximumTextureUnitsForThisDevice() {
    return cachedInteger(&Capabilities::maximumTextureUnits, GL_MAX_TEXTURE_IMAGE_UNITS);
}

int RastelContext::maximumVaryingVectorsForThisDevice() {
    return cachedInteger(&Capabilities::maximumVaryingVectors, GL_MAX_VARYING_VECTORS);
}

bool RastelContext::deviceSupportsOpenGLESExtension(std::string_view extension) {
    for (const auto& name : extensionList()) {
        if (name == extension) return true;
    }
    return false;
}

bool RastelContext::deviceSupportsRedTextures() { return deviceSupportsOpenGLESExtension("GL_EXT_texture_rg"); }

bool RastelContext::deviceSupportsFramebufferReads() {
    return deviceSupportsOpenGLESExtension("GL_EXT_shader_framebuffer_fetch");
}

bool RastelContext::deviceSupportsTexelFetch() {
    Capabilities& caps = capabilities();
    {
        std::lock_guard lock(caps.mutex);
        // The switch is checked before the cached answer and never overwrites it, so turning the
        // switch off brings the device's own answer back.
        if (caps.texelFetchDisabled) return false;
        if (caps.texelFetch) return *caps.texelFetch;
    }
    // "OpenGL ES GLSL ES 3.20 ...": the major version follows "GLSL ES ".
    bool supported = false;
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        auto context = RastelContext::sharedImageProcessingContext()->context();
        if (!context || !context->isCurrent()) return;
        const auto* text = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
        const std::string version = text ? text : "";
        const std::size_t at = version.find("GLSL ES ");
        // In "OpenGL ES GLSL ES 3.20" the marker is found at 10 and the character at 18 is '3', so
        // the answer is true; "OpenGL ES GLSL ES 1.00" gives '1' and false. A missing or shorter
        // text also gives false.
        supported = at != std::string::npos && at + 8 < version.size() && version[at + 8] >= '3' && version[at + 8] <= '9';
    });
    std::lock_guard lock(caps.mutex);
    caps.texelFetch = supported;
    return supported;
}

void RastelContext::setTexelFetchDisabledForTesting(bool disabled) {
    Capabilities& caps = capabilities();
    std::lock_guard lock(caps.mutex);
    caps.texelFetchDisabled = disabled;
}

RastelContext::CGSize RastelContext::sizeThatFitsWithinATextureForSize(CGSize inputSize) {
    const auto maxTextureSize = static_cast<platform::graphics::CGFloat>(maximumTextureSizeForThisDevice());
    // With a limit of 4096, 8192 x 4096 becomes 4096 x 2048 and 2048 x 8192 becomes 1024 x 4096. A
    // side exactly at the limit goes through the scaling too, with a factor of 1 if it is the
    // longer one.
    if (inputSize.width < maxTextureSize && inputSize.height < maxTextureSize) return inputSize;
    if (inputSize.width > inputSize.height) {
        return {maxTextureSize, inputSize.height * (maxTextureSize / inputSize.width)};
    }
    return {inputSize.width * (maxTextureSize / inputSize.height), maxTextureSize};
}

// The texelFetch test switch is left as it is; only values read from the device are forgotten.
void RastelContext::resetCapabilitiesForTesting() {
    Capabilities& caps = capabilities();
    std::lock_guard lock(caps.mutex);
    caps.maximumTextureSize.reset();
    caps.maximumTextureUnits.reset();
    caps.maximumVaryingVectors.reset();
    caps.extensions.reset();
    caps.texelFetch.reset();
}

namespace {

// GL state of a context lives on its queue's thread; a call from elsewhere is a mistake of the
// caller, reported once.
bool onOwnQueue(const std::shared_ptr<DispatchQueue>& queue) {
    if (queue->isCurrent()) return true;
    static std::atomic<bool> warned{false};
    // The exchange lets exactly one caller see false, so the line is logged once even when several
    // threads get here together.
    if (!warned.exchange(true)) {
        platform::foundation::log("RastelContext: the GL context is used only on its processing queue");
    }
    return false;
}

}  // namespace

void RastelContext::useAsCurrentContext() {
    // context() takes mutex_ itself, so it has to be called before the lock further down.
    auto glContext = context();
    if (!glContext || !onOwnQueue(contextQueue_)) return;
    if (glContext->isCurrent()) return;
    if (!GLContext::setCurrentContext(glContext)) return;
    std::lock_guard lock(mutex_);
    // Runs once per instance, after the first successful switch, because the depth-test setting is
    // part of the context's own state and stays with it.
    if (!contextConfigured_) {
        // The pipeline never uses a depth buffer.
        glDisable(GL_DEPTH_TEST);
        contextConfigured_ = true;
    }
}

void RastelContext::setContextShaderProgram(const std::shared_ptr<GLProgram>& shaderProgram) {
    // Off the queue the program could not be made current, and remembering it would wrongly
    // skip the switch later.
    if (!onOwnQueue(contextQueue_)) return;
    // Comes before the lock because it takes mutex_ too, and before the comparison so that the
    // context is made current even when the program is unchanged.
    useAsCurrentContext();
    {
        std::lock_guard lock(mutex_);
        if (shaderProgram == currentShaderProgram_) return;
        currentShaderProgram_ = shaderProgram;
    }
    // A null program only clears the remembered one, so the next real program is always made
    // current again.
    if (shaderProgram) shaderProgram->use();
}

std::shared_ptr<GLProgram> RastelContext::programForVertexShaderString_fragmentShaderString(
    const std::string& vertexShaderString, const std::string& fragmentShaderString) {
    // The full source texts form the key, so filters with identical shaders share one program and
    // its uniform values.
    const std::string key = "V: " + vertexShaderString + " - F: " + fragmentShaderString;
    {
        std::lock_guard lock(mutex_);
        if (auto it = shaderProgramCache.find(key); it != shaderProgramCache.end()) return it->second;
    }
    // Compiled outside the lock; the cache is only used from the processing queue, so no second
    // thread can be making the same program meanwhile.
    auto program = std::make_shared<GLProgram>(vertexShaderString, fragmentShaderString);
    std::lock_guard lock(mutex_);
    // emplace keeps an entry that is already there, so the caller always gets the cached program.
    return shaderProgramCache.emplace(key, std::move(program)).first->second;
}

void RastelContext::useSharegroup(std::shared_ptr<platform::gl::Sharegroup> sharegroup) {
    std::lock_guard lock(mutex_);
    sharegroup_ = std::move(sharegroup);
}

std::shared_ptr<GLContext> RastelContext::createContext() {
    std::shared_ptr<platform::gl::Sharegroup> sharegroup;
    {
        std::lock_guard lock(mutex_);
        sharegroup = sharegroup_;
    }
    return GLContext::create(std::move(sharegroup));
}

void RastelContext::presentBufferForDisplay() {
    if (auto glContext = context()) glContext->presentRenderbuffer(GL_RENDERBUFFER);
}

std::shared_ptr<GLContext> RastelContext::context() {
    {
        std::lock_guard lock(mutex_);
        // After one failed attempt this returns nullptr at once instead of trying to create a
        // context again.
        if (context_ || contextUnavailable_) return context_;
    }
    // createContext locks mutex_ to read the sharegroup, so it must run unlocked. If two threads
    // get here together, the first context stored wins and the other is let go.
    auto made = createContext();
    std::lock_guard lock(mutex_);
    if (!context_) {
        context_ = std::move(made);
        // Without OpenGL ES there is nothing to retry: the platform answered once and logged why.
        contextUnavailable_ = !context_;
    }
    return context_;
}

std::shared_ptr<platform::gl::TextureCache> RastelContext::coreVideoTextureCache() {
    // Fetched before locking, since context() needs the same mutex.
    auto glContext = context();
    std::lock_guard lock(mutex_);
    if (!coreVideoTextureCache_ && glContext) coreVideoTextureCache_ = platform::gl::TextureCache::create(glContext);
    return coreVideoTextureCache_;
}

std::shared_ptr<RastelFramebufferCache> RastelContext::framebufferCache() {
    std::lock_guard lock(mutex_);
    if (!framebufferCache_) framebufferCache_ = RastelFramebufferCache::create();
    return framebufferCache_;
}

std::shared_ptr<GLProgram> RastelContext::currentShaderProgram() const {
    std::lock_guard lock(mutex_);
    return currentShaderProgram_;
}
