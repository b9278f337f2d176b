/*
 * Draws incoming frames as a textured quad into a renderbuffer and passes the presented pixels on
 * to the view's layer. A producer sends rotation, size and framebuffer;
 * newFrameReadyAtTime_atIndex then draws, presents and gives the input back. Layout and the
 * geometry setters copy bounds and scale under geometryMutex_, so the GL code on the processing
 * queue reads the copies and not the main thread's view state. The quad is recomputed when the
 * input size, the fill mode or the laid-out bounds size changes. Presented pixels return through a
 * handler and reach the layer by way of the main queue.
 */
#include "gpu/RastelView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFilter.h"
#include "gpu/RastelFramebuffer.h"
#include "platform/capture/RectFitting.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/Log.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"

namespace {

using CGSize = platform::graphics::Size;

// Per rotation code, (s, t) for the corners (-1,-1), (1,-1), (-1,1), (1,1): the filters' rows
// with the first and third corners and the second and fourth exchanged, because the display's
// rows run the other way.
const GLfloat kViewRotationCoordinates[8][8] = {
    {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f},  // 0 no rotation
    {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},  // 1 clockwise
    {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f},  // 2 180
    {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f},  // 3 counter-clockwise
    {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},  // 4 flip horizontal
    {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f},  // 5 clockwise, flip vertical
    {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f},  // 6 flip vertical
    {1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},  // 7 clockwise, flip horizontal
};

std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

// Both sides have to be 0: a 0 x 480 size does not count as zero here, and
// createDisplayFramebuffer turns it away later by its backing size.
bool isZero(CGSize size) { return size.width == 0 && size.height == 0; }

}  // namespace

// ---- Creation ----

RastelView::RastelView(const Rect& frame) : platform::ui::View(frame) {}

// The block is waited for, so the GL names and the input lock are given back while the members it
// uses still exist.
RastelView::~RastelView() {
    RastelRunOnProcessingQueueSync([this] {
        destroyDisplayFramebuffer();
        if (inputFramebufferForDisplay && inputFramebufferLocked) inputFramebufferForDisplay->unlock();
        inputFramebufferLocked = false;
        inputFramebufferForDisplay.reset();
    });
}

void RastelView::init() { commonInit(); }

std::shared_ptr<RastelView> RastelView::initWithCoder(platform::foundation::Decoder& decoder) {
    Rect frame;
    if (decoder.containsValueForKey("frame")) {
        const auto numbers = decoder.decodeArrayForKey("frame");
        // The size is tested before the elements, so the four indexed reads below cannot run past
        // the array.
        const bool fourNumbers = numbers && numbers->size() == 4 &&
                                 std::all_of(numbers->begin(), numbers->end(), [](const auto& n) { return n.isNumber(); });
        if (!fourNumbers) {
            decoder.failWithReason("\"frame\" is not four numbers");
            return nullptr;
        }
        frame = Rect((*numbers)[0].floatValue(), (*numbers)[1].floatValue(), (*numbers)[2].floatValue(),
                     (*numbers)[3].floatValue());
    }
    return RastelMake<RastelView>(frame);
}

void RastelView::encodeWithCoder(platform::foundation::Coder& coder) const {
    using platform::foundation::Value;
    const Rect box = frame();
    coder.encodeObject_forKey(Value(platform::foundation::Array{Value(static_cast<double>(box.origin.x)),
                                                                Value(static_cast<double>(box.origin.y)),
                                                                Value(static_cast<double>(box.size.width)),
                                                                Value(static_cast<double>(box.size.height))}),
                              "frame");
}

// call_once lets several threads call this at once: one registers, and the others return after the
// registration is done.
void RastelView::registerCodableClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::foundation::CodableRegistry::registerClass(
            "RastelView", [](platform::foundation::Decoder& decoder) -> std::shared_ptr<platform::foundation::Codable> {
                return initWithCoder(decoder);
            });
    });
}

void RastelView::commonInit() {
    setContentScaleFactor(platform::ui::Screen::mainScreen()->scale());
    inputRotation = kRastelNoRotation;
    setOpaque(true);
    setHidden(false);
    layer()->setOpaque(true);
    enabled_ = true;
    // Has to come before the queue block: createDisplayFramebuffer sizes its storage from the
    // copies made here.
    noteGeometry();

    RastelRunOnProcessingQueueSync([this] {
        auto context = RastelContext::sharedImageProcessingContext();
        // Without a GL context displayProgram stays null, and newFrameReadyAtTime_atIndex then
        // draws nothing but still releases its input.
        if (!context->context()) return;
        RastelContext::useImageProcessingContext();
        displayProgram = context->programForVertexShaderString_fragmentShaderString(
            kRastelVertexShaderString, kRastelPassthroughFragmentShaderString);
        // A program that is already initialized skips this step. For a new one the attribute names
        // are added before link(), and the indices are read after it.
        if (!displayProgram->initialized()) {
            displayProgram->addAttribute("position");
            displayProgram->addAttribute("inputTextureCoordinate");
            if (!displayProgram->link()) {
                platform::foundation::log("Program link log: " + orNull(displayProgram->programLog()));
                platform::foundation::log("Fragment shader compile log: " + orNull(displayProgram->fragmentShaderLog()));
                platform::foundation::log("Vertex shader compile log: " + orNull(displayProgram->vertexShaderLog()));
                // A null program is the mark of failure that the block below and the drawing code
                // test.
                displayProgram = nullptr;
            }
        }
        if (displayProgram) {
            displayPositionAttribute = static_cast<GLint>(displayProgram->attributeIndex("position"));
            displayTextureCoordinateAttribute = static_cast<GLint>(displayProgram->attributeIndex("inputTextureCoordinate"));
            displayInputTextureUniform = static_cast<GLint>(displayProgram->uniformIndex("inputImageTexture"));
            RastelContext::setActiveShaderProgram(displayProgram);
            glEnableVertexAttribArray(static_cast<GLuint>(displayPositionAttribute));
            glEnableVertexAttribArray(static_cast<GLuint>(displayTextureCoordinateAttribute));
        }
        backgroundColorRed = 0;
        backgroundColorGreen = 0;
        backgroundColorBlue = 0;
        backgroundColorAlpha = 1;
        fillMode_ = kRastelFillModeFit;
        createDisplayFramebuffer();
    });
}

// ---- Geometry the processing queue reads ----

void RastelView::noteGeometry() {
    // Called after the view's own geometry has changed. Size and scale are written under one lock,
    // so a reader on the processing queue cannot see a half-written size.
    std::lock_guard lock(geometryMutex_);
    boundsSize_ = bounds().size;
    scale_ = contentScaleFactor();
}

RastelView::CGSize RastelView::boundsSizeForGL() const {
    std::lock_guard lock(geometryMutex_);
    return boundsSize_;
}

float RastelView::scaleForGL() const {
    std::lock_guard lock(geometryMutex_);
    return scale_;
}

void RastelView::setFrame(const Rect& frame) {
    // The base class goes first, because noteGeometry reads bounds() back from it.
    View::setFrame(frame);
    noteGeometry();
}

void RastelView::setBounds(const Rect& bounds) {
    View::setBounds(bounds);
    noteGeometry();
}

void RastelView::layoutSubviews() {
    View::layoutSubviews();
    noteGeometry();
    const CGSize boundsSize = boundsSizeForGL();
    // With an empty view the existing framebuffer is left alone; the next layout with a real size
    // decides whether to rebuild.
    if (isZero(boundsSize)) return;
    RastelRunOnProcessingQueueSync([&] {
        // Layout can run often without a change of size, and this keeps the renderbuffer in that
        // case. Going from 320 x 240 to 320 x 480 passes the test and rebuilds.
        if (boundsSize == boundsSizeAtFrameBufferEpoch) return;
        // The old names are deleted first, since createDisplayFramebuffer overwrites both fields
        // with new ones and the old would be lost. The quad comes last and is fitted to the new
        // bounds.
        destroyDisplayFramebuffer();
        createDisplayFramebuffer();
        recalculateViewGeometry();
    });
}

// ---- Display framebuffer ----

void RastelView::createDisplayFramebuffer() {
    auto glContext = RastelContext::sharedImageProcessingContext()->context();
    if (!glContext) return;
    RastelContext::useImageProcessingContext();
    glGenFramebuffers(1, &displayFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, displayFramebuffer);
    glGenRenderbuffers(1, &displayRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, displayRenderbuffer);

    // The layer's drawable: bounds x scale pixels.
    const CGSize boundsSize = boundsSizeForGL();
    // The product is rounded to whole pixels: bounds of 187.5 x 100 at scale 3 give 562.5 x 300
    // and ask for 563 x 300.
    const float scale = scaleForGL();
    (void)glContext->renderbufferStorageFromDrawable(GL_RENDERBUFFER,
                                                     static_cast<int>(std::lround(boundsSize.width * scale)),
                                                     static_cast<int>(std::lround(boundsSize.height * scale)));
    // The size is asked of GL rather than taken from the request, so the viewport matches the
    // storage that was really made.
    GLint backingWidth = 0, backingHeight = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &backingWidth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &backingHeight);
    if (backingWidth == 0 || backingHeight == 0) {
        // No usable storage: both names go back to 0, so setDisplayFramebuffer tries again with
        // the next frame.
        destroyDisplayFramebuffer();
        return;
    }
    {
        std::lock_guard lock(geometryMutex_);
        sizeInPixels_ = {static_cast<float>(backingWidth), static_cast<float>(backingHeight)};
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, displayRenderbuffer);
    (void)glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Noted only after storage exists, so a failed attempt does not record its size as built.
    boundsSizeAtFrameBufferEpoch = boundsSize;

    // The handler holds a weak pointer so that the context does not keep the view alive.
    // weak_from_this() is empty until a shared_ptr owns the view, which is why this runs from
    // init() and not from the constructor.
    auto weakSelf = weak_from_this();
    glContext->setPresentHandler(displayRenderbuffer, [weakSelf](std::shared_ptr<const Bitmap> frame) {
        if (auto self = std::static_pointer_cast<RastelView>(weakSelf.lock())) self->presented(std::move(frame));
    });
}

// Can be called repeatedly: each name is tested and then set to 0, the value that
// setDisplayFramebuffer reads as "to be created".
void RastelView::destroyDisplayFramebuffer() {
    auto glContext = RastelContext::sharedImageProcessingContext()->context();
    if (!glContext) return;
    RastelContext::useImageProcessingContext();
    if (displayFramebuffer) {
        glDeleteFramebuffers(1, &displayFramebuffer);
        displayFramebuffer = 0;
    }
    if (displayRenderbuffer) {
        // The handler is filed under the renderbuffer's name, so it is removed before the name is
        // deleted; GL may give the same name out again.
        glContext->setPresentHandler(displayRenderbuffer, nullptr);
        glDeleteRenderbuffers(1, &displayRenderbuffer);
        displayRenderbuffer = 0;
    }
    std::lock_guard lock(geometryMutex_);
    // A zero size makes sizeInPixels() fall back to bounds x scale until the next framebuffer
    // exists.
    sizeInPixels_ = CGSize::zero();
}

void RastelView::setDisplayFramebuffer() {
    // Creation can fail and leave the name 0, so the caller has to test displayFramebuffer again
    // before it draws.
    if (!displayFramebuffer) createDisplayFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, displayFramebuffer);
    const CGSize pixels = sizeInPixels();
    glViewport(0, 0, static_cast<GLint>(pixels.width), static_cast<GLint>(pixels.height));
}

void RastelView::presentFramebuffer() {
    // The present call takes no renderbuffer argument, so the one to show is bound first.
    glBindRenderbuffer(GL_RENDERBUFFER, displayRenderbuffer);
    RastelContext::sharedImageProcessingContext()->presentBufferForDisplay();
}

void RastelView::presented(std::shared_ptr<const Bitmap> frame) {
    {
        std::lock_guard lock(presentedMutex_);
        // Copied, not moved, because the block below still needs the frame. presentedImage() can
        // therefore answer a frame that the layer does not show yet.
        presentedImage_ = frame;
    }
    // The layer belongs to the main thread: its contents change there.
    auto weakSelf = weak_from_this();
    // Asynchronous because the main thread may itself be waiting for the processing queue, as in
    // layoutSubviews; waiting for it from there would deadlock. The weak pointer lets a view that
    // has gone away skip the update.
    platform::dispatch::DispatchQueue::main()->async([weakSelf, frame = std::move(frame)] {
        auto self = std::static_pointer_cast<RastelView>(weakSelf.lock());
        if (!self) return;
        self->layer()->setContentsScale(self->contentScaleFactor());
        self->layer()->setContents(frame);
    });
}

std::shared_ptr<const RastelView::Bitmap> RastelView::presentedImage() const {
    std::lock_guard lock(presentedMutex_);
    return presentedImage_;
}

// ---- Settings ----

int RastelView::fillMode() const {
    int mode = kRastelFillModeFit;
    RastelRunOnProcessingQueueSync([&] { mode = fillMode_; });
    return mode;
}

void RastelView::setFillMode(int newValue) {
    RastelRunOnProcessingQueueSync([&] { fillMode_ = newValue; });
    // recalculateViewGeometry makes its own trip to the queue, after the new mode is stored. It is
    // also called from blocks already on that queue, so RastelRunOnProcessingQueueSync has to run
    // such nested blocks in place.
    recalculateViewGeometry();
}

void RastelView::setBackgroundColorRed_green_blue_alpha(GLfloat redComponent, GLfloat greenComponent,
                                                       GLfloat blueComponent, GLfloat alphaComponent) {
    // One block for all four components, so a frame is not cleared with a mix of old and new
    // colour.
    RastelRunOnProcessingQueueSync([&] {
        backgroundColorRed = redComponent;
        backgroundColorGreen = greenComponent;
        backgroundColorBlue = blueComponent;
        backgroundColorAlpha = alphaComponent;
    });
}

RastelView::CGSize RastelView::sizeInPixels() const {
    {
        // The lock ends with this scope: maximumOutputSize() takes geometryMutex_ again, and a
        // std::mutex locked twice by one thread would hang.
        std::lock_guard lock(geometryMutex_);
        if (!isZero(sizeInPixels_)) return sizeInPixels_;
    }
    // The cast is needed because the RastelInput method is not const; it changes no member.
    return const_cast<RastelView*>(this)->maximumOutputSize();
}

RastelView::CGSize RastelView::maximumOutputSize() {
    const CGSize boundsSize = boundsSizeForGL();
    const float scale = scaleForGL();
    return {boundsSize.width * scale, boundsSize.height * scale};
}

const GLfloat* RastelView::textureCoordinatesForRotation(RastelRotationMode rotationMode) {
    const int code = static_cast<int>(rotationMode);
    // The range test guards the table index: a code of 9 or -1 reads row 0.
    return kViewRotationCoordinates[code >= 0 && code < 8 ? code : 0];
}

void RastelView::recalculateViewGeometry() {
    RastelRunOnProcessingQueueSync([this] {
        const CGSize currentViewSize = boundsSizeForGL();
        float widthScaling = 1, heightScaling = 1;
        // Without a bounds or an input size there is nothing to fit: the quad fills the view.
        if (currentViewSize.width > 0 && currentViewSize.height > 0 && inputImageSize.width > 0 &&
            inputImageSize.height > 0) {
            // The largest rectangle of the input's aspect that fits the view. An input of 1920 x
            // 1080 in a 400 x 400 view gives 400 x 225.
            const Rect insetRect = platform::capture::AVMakeRectWithAspectRatioInsideRect(
                inputImageSize, Rect({0, 0}, currentViewSize));
            switch (fillMode_) {
            case kRastelFillModeFit:
                // One factor is 1 and the other shrinks the quad: 400 / 400 = 1 and 225 / 400 =
                // 0.5625, which leaves bars above and below.
                widthScaling = insetRect.size.width / currentViewSize.width;
                heightScaling = insetRect.size.height / currentViewSize.height;
                break;
            case kRastelFillModeFill:
                // The inverse ratios with the axes exchanged: width 400 / 225 = 1.78 and height
                // 400 / 400 = 1. The quad reaches past -1 and 1, and GL clips the sides.
                widthScaling = currentViewSize.height / insetRect.size.height;
                heightScaling = currentViewSize.width / insetRect.size.width;
                break;
            default:
                break;
            }
        }
        // The corner order is that of the rows in kViewRotationCoordinates and of the triangle
        // strip; changing one without the others twists the image.
        imageVertices[0] = -widthScaling;
        imageVertices[1] = -heightScaling;
        imageVertices[2] = widthScaling;
        imageVertices[3] = -heightScaling;
        imageVertices[4] = -widthScaling;
        imageVertices[5] = heightScaling;
        imageVertices[6] = widthScaling;
        imageVertices[7] = heightScaling;
    });
}

// ---- RastelInput ----

void RastelView::newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) {
    RastelRunOnProcessingQueueSync([this] {
        if (displayProgram) {
            RastelContext::setActiveShaderProgram(displayProgram);
            setDisplayFramebuffer();
        }
        // Tested only now, since setDisplayFramebuffer above may just have created the framebuffer
        // or failed to.
        if (displayProgram && displayFramebuffer) {
            // The clear paints the bars of the fit mode. With no input framebuffer the background
            // alone is presented.
            glClearColor(backgroundColorRed, backgroundColorGreen, backgroundColorBlue, backgroundColorAlpha);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (inputFramebufferForDisplay) {
                glActiveTexture(GL_TEXTURE4);
                glBindTexture(GL_TEXTURE_2D, inputFramebufferForDisplay->texture());
                // The sampler's value has to be the number of the texture unit made active above.
                glUniform1i(displayInputTextureUniform, 4);
                // Both pointers are to the program's own memory, which GL reads at the draw call.
                // imageVertices is rewritten on this same queue, so it cannot change in between.
                glVertexAttribPointer(static_cast<GLuint>(displayPositionAttribute), 2, GL_FLOAT, 0, 0, imageVertices);
                glVertexAttribPointer(static_cast<GLuint>(displayTextureCoordinateAttribute), 2, GL_FLOAT, 0, 0,
                                      textureCoordinatesForRotation(inputRotation));
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            }
            presentFramebuffer();
        }
        // Drawn or not, the frame is let go.
        if (inputFramebufferForDisplay && inputFramebufferLocked) inputFramebufferForDisplay->unlock();
        inputFramebufferLocked = false;
        inputFramebufferForDisplay.reset();
    });
}

void RastelView::setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer, int textureIndex) {
    // Already held with a counted lock: locking it again would need a second unlock that nobody
    // gives.
    if (newInputFramebuffer == inputFramebufferForDisplay && inputFramebufferLocked) return;
    // One replaced before it was drawn is released, not leaked.
    if (inputFramebufferForDisplay && inputFramebufferLocked) inputFramebufferForDisplay->unlock();
    // Unlike the size setter, this one makes no trip to the queue and relies on being called
    // there. If A is replaced by B before a draw, A is unlocked here and B after its draw, so each
    // counted lock is returned once.
    inputFramebufferForDisplay = std::move(newInputFramebuffer);
    inputFramebufferLocked = false;
    if (inputFramebufferForDisplay) {
        inputFramebufferForDisplay->lock();
        // A still image's framebuffer counts no locks, so none is noted to give back.
        inputFramebufferLocked = !inputFramebufferForDisplay->isReferenceCountingDisabled();
    }
}

void RastelView::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    RastelRunOnProcessingQueueSync([&] {
        CGSize rotatedSize = newSize;
        // The rotation sent earlier is used, so a producer has to send rotation before size. With
        // one that swaps the sides, 1920 x 1080 is stored as 1080 x 1920 and fitted as a portrait
        // image.
        if (RastelRotationSwapsWidthAndHeight(inputRotation)) rotatedSize = {newSize.height, newSize.width};
        // Producers may repeat the size with each frame; the quad is recomputed only when it
        // differs.
        if (!(inputImageSize == rotatedSize)) {
            inputImageSize = rotatedSize;
            recalculateViewGeometry();
        }
    });
}

void RastelView::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    // Just stored: the next draw picks its texture coordinates by it, but the quad's shape follows
    // only when setInputSize_atIndex runs.
    inputRotation = newInputRotation;
}
