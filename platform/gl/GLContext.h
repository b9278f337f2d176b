// platform::gl::GLContext: stands in for the phone's OpenGL ES context (EAGLContext), its
// sharegroup (EAGLSharegroup) and the drawable layer's renderbuffer presentation.
// Reproduced:
// - one EGL display for the process, on Mesa's surfaceless platform (EGL_PLATFORM_SURFACELESS_MESA
//   through eglGetPlatformDisplayEXT), so shaders run on any Mesa driver and on llvmpipe without a
//   GPU or a window system; contexts are OpenGL ES 2 (Mesa may hand out a later version, which
//   runs ES 2 shaders the same) and render into framebuffer objects only (no default surface);
// - contexts in a sharegroup share textures, buffers and programs (a context made without one
//   starts a new group);
// - setCurrentContext / currentContext per thread, skipping the switch when the context is
//   already current;
// - drawables: renderbufferStorageFromDrawable gives the bound renderbuffer RGBA8 storage of a
//   pixel size (the view's bounds times its scale), and presentRenderbuffer reads the bound
//   renderbuffer back into a bitmap, top row first, and hands it to the handler registered for
//   that renderbuffer (the view's layer shows it);
// - capability values of the current context, the largest texture side being the smaller of the
//   driver's and the device profile's (DeviceProfile::maxTextureSize, 4096 by default).
// Threads: a context can be current on one thread at a time (EGL answers EGL_BAD_ACCESS
// otherwise), so each context belongs to one thread in practice; the pipeline binds its context
// to the dedicated thread of its processing queue. A failed switch logs one line and answers NO.
// No EGL: when no display or context can be made, the first create() logs one line with the
// reason, unavailableReason() answers it, create() answers nullptr and every GL-dependent step
// upstream fails cleanly. Tests skip GL cases with that reason.
// Left out: window surfaces, retained backing, multisampling (no caller needs them).
// Tests: tests/platform/gl/GLContextTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/gl/GLTypes.h"

namespace platform::graphics {
class Bitmap;
}

namespace platform::gl {

class GLContext;

// The objects one group of contexts shares. Held by its contexts and by whoever wants to make
// more contexts in it (the movie writer's context shares the pipeline's textures this way).
class Sharegroup : public foundation::Object {
public:
    Sharegroup();
    ~Sharegroup() override;

    struct State;
    const std::shared_ptr<State>& state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

class GLContext : public foundation::Object {
public:
    using PresentHandler = std::function<void(std::shared_ptr<const graphics::Bitmap>)>;

    // A new OpenGL ES 2 context in the sharegroup (nullptr: a new group). nullptr when EGL is
    // unavailable or the context cannot be made (logged).
    static std::shared_ptr<GLContext> create(std::shared_ptr<Sharegroup> sharegroup = nullptr);

    // Why GL cannot be used in this process, or nullopt when it can. The first call opens the
    // display (and logs the reason once when that fails).
    static std::optional<std::string> unavailableReason();
    // Makes the process behave as if no EGL display could be made (nullopt restores the real
    // answer). Contexts made earlier keep working. Each call lets the next failure log its line
    // again, so a test that runs after another in the same process sees its own line.
    static void setUnavailableForTesting(std::optional<std::string> reason);

    // Makes context current on the calling thread (nullptr: none). Answers NO, with a log line,
    // when EGL refuses (for instance because the context is current on another thread).
    static bool setCurrentContext(const std::shared_ptr<GLContext>& context);
    // The context current on the calling thread, or nullptr.
    static std::shared_ptr<GLContext> currentContext();
    bool isCurrent() const;

    const std::shared_ptr<Sharegroup>& sharegroup() const { return sharegroup_; }

    // Gives the renderbuffer bound to target RGBA8 storage of the pixel size; a size that is not
    // positive leaves it without storage and answers NO. Needs this context current.
    bool renderbufferStorageFromDrawable(GLenum target, int pixelWidth, int pixelHeight);
    // Reads the renderbuffer bound to target (through the bound framebuffer when it holds it)
    // into a bitmap and hands it to its present handler. NO when nothing is bound or the context
    // is not current. Runs the handler on the calling thread.
    bool presentRenderbuffer(GLenum target);
    // Registers what receives a renderbuffer's presented pixels; nullptr removes it.
    void setPresentHandler(GLuint renderbuffer, PresentHandler handler);

    // Capabilities of this context, read with it current on the calling thread (0 or "" when it
    // is not current, with a log line).
    int maximumTextureSize() const;
    int integerParameter(GLenum name) const;
    std::string extensions() const;

    struct Impl;
    explicit GLContext(std::unique_ptr<Impl> impl, std::shared_ptr<Sharegroup> sharegroup);
    ~GLContext() override;

private:
    bool checkCurrent(const char* what) const;

    std::unique_ptr<Impl> impl_;
    std::shared_ptr<Sharegroup> sharegroup_;
};

}  // namespace platform::gl
