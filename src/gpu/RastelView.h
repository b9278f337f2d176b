#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "gpu/RastelInput.h"
#include "platform/foundation/Codable.h"
#include "platform/gl/GLTypes.h"
#include "platform/ui/View.h"

namespace platform::graphics {
class Bitmap;
}

class GLProgram;

// How RastelView fits a frame into its bounds.
enum RastelFillModeType {
    kRastelFillModeStretch = 0,  // the frame fills the bounds, aspect ignored
    kRastelFillModeFit = 1,      // the whole frame, with bars in the background colour
    kRastelFillModeFill = 2,     // the bounds filled, the overflow cut off
};

// RastelView: the on-screen end of a chain. It takes frames as a consumer and draws each one,
// with a fill mode, a background colour and the rotation its producer sends, into its own
// renderbuffer of bounds x scale pixels; presenting reads that renderbuffer back, and the pixels
// become the contents of the view's layer, so the preview shows wherever the layer tree is drawn
// (windows, screenshots). presentedImage() answers the last presented frame.
//
// Coordinates: a frame's first row (the top of the image) shows at the top of the view for
// rotation 0; each code turns or mirrors it as it does in a filter.
//
// Make it with RastelMake<RastelView>(frame) (init() builds the display program and
// framebuffer). Threads: the view belongs to the main thread (layout, destruction, the layer's
// contents, set there after each present); all GL work runs synchronously on the processing
// queue, where producers call the consumer side. The view never consults enabled itself.
class RastelView : public platform::ui::View, public RastelInput, public platform::foundation::Codable {
public:
    using CGSize = platform::graphics::Size;
    using Rect = platform::graphics::Rect;
    using Bitmap = platform::graphics::Bitmap;

    // initWithFrame:
    explicit RastelView(const Rect& frame);
    ~RastelView() override;
    // commonInit.
    void init();
    void commonInit();
    // initWithCoder: a keyed archive (class "RastelView") holds the view's frame under "frame",
    // four numbers (x, y, width, height); the view is made with it and commonInit runs. No
    // "frame": the zero frame. nullptr when "frame" is of another form (the archive fails).
    static std::shared_ptr<RastelView> initWithCoder(platform::foundation::Decoder& decoder);
    std::string archiveClassName() const override { return "RastelView"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    // Makes the class known to keyed unarchiving (idempotent, thread-safe).
    static void registerCodableClass();

    // ---- View ----
    void layoutSubviews() override;
    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;

    // ---- Settings ----
    int fillMode() const;
    // Stores the mode (values other than 1 and 2 draw stretched) and recomputes the geometry.
    void setFillMode(int newValue);
    unsigned aspectRatio() const { return aspectRatio_; }
    void setAspectRatio(unsigned value) { aspectRatio_ = value; }
    void setEnabled(bool value) { enabled_ = value; }
    // Takes effect with the next frame.
    void setBackgroundColorRed_green_blue_alpha(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent,
                                                GLfloat alphaComponent);
    // The renderbuffer's pixel size, or maximumOutputSize() while there is none.
    CGSize sizeInPixels() const;
    // The view's texture coordinates for a rotation code (codes outside 0-7 read as 0).
    static const GLfloat* textureCoordinatesForRotation(RastelRotationMode rotationMode);

    // ---- Display framebuffer (processing queue) ----
    void createDisplayFramebuffer();
    void destroyDisplayFramebuffer();
    void setDisplayFramebuffer();
    void presentFramebuffer();
    // Recomputes the quad for the fill mode, on the processing queue.
    void recalculateViewGeometry();

    // The last presented frame (top row first); nullptr before the first.
    std::shared_ptr<const Bitmap> presentedImage() const;
    // The quad's corners as drawn, for tests: (-sx, -sy), (sx, -sy), (-sx, sy), (sx, sy).
    const GLfloat* imageVerticesForTesting() const { return imageVertices; }
    CGSize inputImageSizeForTesting() const { return inputImageSize; }
    bool holdsInputFramebufferForTesting() const { return inputFramebufferForDisplay != nullptr; }

    // ---- RastelInput ----
    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override;
    void setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer, int textureIndex) override;
    int nextAvailableTextureIndex() override { return 0; }
    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;
    // Bounds size x scale.
    CGSize maximumOutputSize() override;
    void endProcessing() override {}
    bool shouldIgnoreUpdatesToThisTarget() override { return false; }
    bool enabled() override { return enabled_; }
    bool wantsMonochromeInput() override { return false; }
    void setCurrentlyReceivingMonochromeInput(bool newValue) override {}

private:
    // The bounds size and scale as the processing queue reads them (the view's own belong to the
    // main thread).
    void noteGeometry();
    CGSize boundsSizeForGL() const;
    float scaleForGL() const;
    void presented(std::shared_ptr<const Bitmap> frame);

    RastelRotationMode inputRotation = kRastelNoRotation;
    std::shared_ptr<RastelFramebuffer> inputFramebufferForDisplay;
    bool inputFramebufferLocked = false;
    GLuint displayRenderbuffer = 0;
    GLuint displayFramebuffer = 0;
    std::shared_ptr<GLProgram> displayProgram;
    GLint displayPositionAttribute = 0;
    GLint displayTextureCoordinateAttribute = 0;
    GLint displayInputTextureUniform = 0;
    CGSize inputImageSize;
    GLfloat imageVertices[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLfloat backgroundColorRed = 0, backgroundColorGreen = 0, backgroundColorBlue = 0, backgroundColorAlpha = 1;
    CGSize boundsSizeAtFrameBufferEpoch;
    CGSize sizeInPixels_;
    std::atomic<bool> enabled_{true};
    std::atomic<unsigned> aspectRatio_{0};
    int fillMode_ = kRastelFillModeFit;  // read and written on the processing queue

    mutable std::mutex geometryMutex_;
    CGSize boundsSize_;
    float scale_ = 1;
    mutable std::mutex presentedMutex_;
    std::shared_ptr<const Bitmap> presentedImage_;
};
