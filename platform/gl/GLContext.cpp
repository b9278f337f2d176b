/*
 * Creates OpenGL ES 2 contexts that need no window, tracks which one is current on a thread, and
 * turns a renderbuffer into a bitmap for a registered handler. The EGL display is opened once per
 * process and shared by the contexts; a failure to open it is remembered and not retried. Contexts
 * in one sharegroup find each other through a locked member list. A context must be made current
 * on the calling thread before its drawing and query methods are used; these check that first and
 * answer NO, 0 or an empty string otherwise.
 */
#include "platform/gl/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Log.h"
#include "platform/gl/PixelTransfer.h"
#include "platform/graphics/Bitmap.h"

static_assert(sizeof(GLint) == 4 && sizeof(GLuint) == 4, "GL scalar types as GLTypes.h declares them");

namespace platform::gl {

namespace {

// Sixteen characters are enough: the prefix, at most eight digits and the terminator take 11.
std::string hex(EGLint code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(code));
    return text;
}

// Matches whole words in a space-separated list, since one extension's name may begin another's.
// Looking for "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image" rejects the hit at 0, which is
// followed by "_", and accepts the one at 19. A null list has no extensions.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}

// The process's one EGL display, opened on first use.
struct Display {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;  // nullptr with EGL_KHR_no_config_context
    bool surfaceless = false;    // contexts may be current without a surface
    std::optional<std::string> failure;
};

// Guards gSimulatedFailure, which a test may change while other threads ask for the display.
std::mutex gDisplayMutex;
std::optional<std::string> gSimulatedFailure;
// Set once the unavailable reason has been logged: one line per process (or per simulated failure).
std::atomic<bool> gUnavailableLogged{false};

// Stops at the first step that fails, with the reason in failure and display still EGL_NO_DISPLAY;
// display is filled in last, once the rest has succeeded.
Display openDisplay() {
    Display result;
    // Asked with EGL_NO_DISPLAY because the answer decides whether a display can be requested in
    // this way at all.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        result.failure = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless missing)";
        return result;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        result.failure = "eglGetPlatformDisplayEXT is missing";
        return result;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        result.failure = "no surfaceless EGL display (" + hex(eglGetError()) + ")";
        return result;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        result.failure = "eglInitialize failed (" + hex(eglGetError()) + ")";
        return result;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        result.failure = "EGL cannot bind OpenGL ES (" + hex(eglGetError()) + ")";
        return result;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    result.surfaceless = hasExtension(extensions, "EGL_KHR_surfaceless_context");

    // Asks for pbuffer support as well, so that the configuration can serve the 1 x 1 surface that
    // create() makes when contexts need one.
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                 EGL_NONE};
    EGLint count = 0;
    // eglChooseConfig may succeed and still find no match, so the count is checked too. A missing
    // configuration is fatal only if contexts cannot be created without one.
    if (!eglChooseConfig(display, attributes, &result.config, 1, &count) || count < 1) {
        result.config = nullptr;
        if (!hasExtension(extensions, "EGL_KHR_no_config_context")) {
            result.failure = "no OpenGL ES 2 configuration on the EGL display";
            return result;
        }
    }
    result.display = display;
    return result;
}

// Opens the display once; later calls answer the same (or the simulated failure).
const Display& display(std::optional<std::string>* failure) {
    // The reference stays valid for the life of the process, even when a failure is reported, so
    // callers look at failure before using the display.
    static Display shared;
    static std::once_flag once;
    std::call_once(once, [] { shared = openDisplay(); });
    std::lock_guard lock(gDisplayMutex);
    *failure = gSimulatedFailure ? gSimulatedFailure : shared.failure;
    return shared;
}

// Each thread has its own, as with EGL's current context. It is weak so that being current does
// not keep a GLContext alive.
thread_local std::weak_ptr<GLContext> tCurrent;

}  // namespace

// ---- Sharegroup ----

struct Sharegroup::State {
    // Contexts of one group may be created and destroyed on different threads.
    std::mutex mutex;
    std::vector<EGLContext> members;

    // One member is enough to join the group, as a new context shares objects with whatever its
    // partner shares. An empty group gives EGL_NO_CONTEXT, which creates a context that shares
    // with none.
    EGLContext anyMember() {
        std::lock_guard lock(mutex);
        return members.empty() ? EGL_NO_CONTEXT : members.front();
    }
    void add(EGLContext context) {
        std::lock_guard lock(mutex);
        members.push_back(context);
    }
    void remove(EGLContext context) {
        std::lock_guard lock(mutex);
        members.erase(std::remove(members.begin(), members.end(), context), members.end());
    }
    bool contains(EGLContext context) {
        std::lock_guard lock(mutex);
        return std::find(members.begin(), members.end(), context) != members.end();
    }
};

Sharegroup::Sharegroup() : state_(std::make_shared<State>()) {}
Sharegroup::~Sharegroup() = default;

// ---- GLContext ----

struct GLContext::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;  // a 1 x 1 pbuffer where surfaceless contexts are missing

    // Guards presentHandlers, so that a handler can be set on one thread while another presents.
    std::mutex handlersMutex;
    std::map<GLuint, PresentHandler> presentHandlers;
};

GLContext::GLContext(std::unique_ptr<Impl> impl, std::shared_ptr<Sharegroup> sharegroup)
    : impl_(std::move(impl)), sharegroup_(std::move(sharegroup)) {}

// The context leaves the member list first, so that create() no longer picks it as a partner. It
// is then released if current on this thread, because EGL puts off destroying a context that is
// current.
GLContext::~GLContext() {
    sharegroup_->state()->remove(impl_->context);
    if (eglGetCurrentContext() == impl_->context) {
        eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    // A context still current on another thread is destroyed by EGL when released there.
    eglDestroyContext(impl_->display, impl_->context);
    if (impl_->surface != EGL_NO_SURFACE) eglDestroySurface(impl_->display, impl_->surface);
}

// Opens the display if that has not happened yet; nullopt means that contexts can be asked for,
// though creating one may still fail.
std::optional<std::string> GLContext::unavailableReason() {
    std::optional<std::string> failure;
    display(&failure);
    return failure;
}

// nullopt brings back the real answer. Clearing the logged flag lets the next refusal be written
// to the log again.
void GLContext::setUnavailableForTesting(std::optional<std::string> reason) {
    std::lock_guard lock(gDisplayMutex);
    gSimulatedFailure = std::move(reason);
    gUnavailableLogged.store(false);
}

// Returns the context without making it current; the caller does that with setCurrentContext.
// Without a sharegroup the context gets a new one of its own.
std::shared_ptr<GLContext> GLContext::create(std::shared_ptr<Sharegroup> sharegroup) {
    std::optional<std::string> failure;
    const Display& shared = display(&failure);
    if (failure) {
        // One line per process, however many parts of the pipeline ask.
        if (!gUnavailableLogged.exchange(true)) foundation::log("GL: OpenGL ES is unavailable: " + *failure);
        return nullptr;
    }
    if (!sharegroup) sharegroup = std::make_shared<Sharegroup>();

    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // A null configuration was accepted only where EGL_KHR_no_config_context exists, and
    // EGL_NO_CONFIG_KHR is the value that extension expects.
    EGLContext context = eglCreateContext(shared.display, shared.config ? shared.config : EGL_NO_CONFIG_KHR,
                                          sharegroup->state()->anyMember(), attributes);
    if (context == EGL_NO_CONTEXT) {
        foundation::log("GL: cannot create an OpenGL ES 2 context (" + hex(eglGetError()) + ")");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->display = shared.display;
    impl->context = context;
    // Where a context cannot be current without a surface, a 1 x 1 pbuffer stands in; drawing goes
    // to framebuffer objects, so its size does not matter.
    if (!shared.surfaceless) {
        const EGLint pbuffer[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        impl->surface = shared.config ? eglCreatePbufferSurface(shared.display, shared.config, pbuffer)
                                      : EGL_NO_SURFACE;
        if (impl->surface == EGL_NO_SURFACE) {
            foundation::log("GL: cannot create a surface for the context (" + hex(eglGetError()) + ")");
            eglDestroyContext(shared.display, context);
            return nullptr;
        }
    }
    // Joins the group after the last step that can fail, so a context destroyed above is not left
    // in the member list.
    sharegroup->state()->add(context);
    return std::make_shared<GLContext>(std::move(impl), std::move(sharegroup));
}

// A null context releases whatever is current on this thread. On failure tCurrent is left as it
// was.
bool GLContext::setCurrentContext(const std::shared_ptr<GLContext>& context) {
    if (!context) {
        tCurrent.reset();
        const EGLDisplay current = eglGetCurrentDisplay();
        if (current != EGL_NO_DISPLAY) eglMakeCurrent(current, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return true;
    }
    Impl& impl = *context->impl_;
    // Skips eglMakeCurrent, which would flush the context for nothing, but still records the
    // shared pointer for currentContext().
    if (eglGetCurrentContext() == impl.context) {
        tCurrent = context;
        return true;
    }
    if (!eglMakeCurrent(impl.display, impl.surface, impl.surface, impl.context)) {
        // eglGetError clears the error as it reads it, so the code is kept for both uses in the
        // message.
        const EGLint error = eglGetError();
        foundation::log("GL: cannot make the context current on this thread (" + hex(error) +
                        (error == EGL_BAD_ACCESS ? ", it is current on another thread)" : ")"));
        return false;
    }
    tCurrent = context;
    return true;
}

// EGL is asked as well, because a direct eglMakeCurrent elsewhere could change the current context
// without updating tCurrent.
std::shared_ptr<GLContext> GLContext::currentContext() {
    auto context = tCurrent.lock();
    if (context && eglGetCurrentContext() == context->impl_->context) return context;
    return nullptr;
}

bool GLContext::isCurrent() const { return eglGetCurrentContext() == impl_->context; }

bool GLContext::checkCurrent(const char* what) const {
    if (isCurrent()) return true;
    foundation::log(std::string("GL: ") + what + " needs the context current on the calling thread");
    return false;
}

// Gives storage to the renderbuffer bound at target. GL_RGBA4, with 4 bits a channel, is the
// fallback because core OpenGL ES 2 has no 8-bit RGBA renderbuffer format.
bool GLContext::renderbufferStorageFromDrawable(GLenum target, int pixelWidth, int pixelHeight) {
    if (!checkCurrent("renderbufferStorageFromDrawable")) return false;
    if (pixelWidth <= 0 || pixelHeight <= 0) return false;
    const bool rgba8 = hasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), "GL_OES_rgb8_rgba8");
    glRenderbufferStorage(target, rgba8 ? GL_RGBA8_OES : GL_RGBA4, pixelWidth, pixelHeight);
    return true;
}

// Reads the bound renderbuffer back, turns the rows over and calls its handler on this thread
// before returning. The framebuffer binding is the caller's again by the time the handler runs.
bool GLContext::presentRenderbuffer(GLenum target) {
    if (!checkCurrent("presentRenderbuffer")) return false;
    GLint renderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    if (renderbuffer == 0) return false;
    GLint width = 0, height = 0;
    glGetRenderbufferParameteriv(target, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(target, GL_RENDERBUFFER_HEIGHT, &height);
    if (width <= 0 || height <= 0) return false;

    // Read through the bound framebuffer when it holds this renderbuffer, else through a
    // framebuffer of our own for the moment.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    GLint attachedType = GL_NONE, attachedName = 0;
    // Framebuffer 0 has no GL_COLOR_ATTACHMENT0 to query in OpenGL ES 2 and would raise a GL
    // error.
    if (bound != 0) {
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &attachedType);
        if (attachedType == GL_RENDERBUFFER) {
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attachedName);
        }
    }
    GLuint scratch = 0;
    // The type is compared as well as the name because textures and renderbuffers are numbered
    // separately: texture 5 attached here is not renderbuffer 5.
    if (attachedType != GL_RENDERBUFFER || attachedName != renderbuffer) {
        glGenFramebuffers(1, &scratch);
        glBindFramebuffer(GL_FRAMEBUFFER, scratch);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    }
    // Four bytes a pixel, so 640 x 480 takes 1,228,800. The cast comes first so that the product
    // is computed in size_t and not in int.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 4);
    readPixels(0, 0, width, height, GL_BGRA_EXT, rows.data());
    if (scratch) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        glDeleteFramebuffers(1, &scratch);
    }

    // The screen shows its last row at the top: normalised y = +1 is the framebuffer's last row.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> flipped(rows.size());
    // With a height of 3, output rows 0, 1 and 2 come from rows 2, 1 and 0.
    for (GLint y = 0; y < height; ++y) {
        std::memcpy(flipped.data() + static_cast<std::size_t>(y) * rowBytes,
                    rows.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes, rowBytes);
    }
    auto bitmap = graphics::Bitmap::create(width, height, graphics::Bitmap::Format::ARGB32, std::move(flipped));

    // The handler is copied under the lock and called after its release, so it may call
    // setPresentHandler itself without a deadlock. Without a handler the bitmap is dropped and the
    // answer is still YES.
    PresentHandler handler;
    {
        std::lock_guard lock(impl_->handlersMutex);
        auto it = impl_->presentHandlers.find(static_cast<GLuint>(renderbuffer));
        if (it != impl_->presentHandlers.end()) handler = it->second;
    }
    if (handler) handler(std::move(bitmap));
    return true;
}

// An empty handler removes the entry. Renderbuffer names can be reused by GL after deletion, so a
// handler left in place would also receive a later renderbuffer's frames.
void GLContext::setPresentHandler(GLuint renderbuffer, PresentHandler handler) {
    std::lock_guard lock(impl_->handlersMutex);
    if (handler) impl_->presentHandlers[renderbuffer] = std::move(handler);
    else impl_->presentHandlers.erase(renderbuffer);
}

int GLContext::integerParameter(GLenum name) const {
    if (!checkCurrent("a capability query")) return 0;
    // Starts at 0 because glGetIntegerv leaves it untouched when it rejects the name.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The smaller of the two limits counts: a driver limit of 16384 and a profile limit of 4096 give
// 4096. A profile value of 0 or less sets no limit.
int GLContext::maximumTextureSize() const {
    const int driver = integerParameter(GL_MAX_TEXTURE_SIZE);
    const int device = foundation::DeviceProfile::current().maxTextureSize;
    return device > 0 ? std::min(driver, device) : driver;
}

std::string GLContext::extensions() const {
    if (!checkCurrent("the extension list")) return {};
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // glGetString can answer null, from which a std::string must not be built.
    return text ? text : "";
}

}  // namespace platform::gl
