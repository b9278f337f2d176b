// platform::capture::FrameSource: what a camera of the stand-in looks at. A capture device
// (CaptureDevice) has one source; a running session asks it for frames.
// Two kinds:
// - pulled sources (SyntheticFrameSource, PhotoFrameSource) draw the scene on demand; the session
//   samples them at the device's frame rate on the dispatch clock;
// - pushed sources (StepFrameSource) hand frames over one at a time, through the FrameSink of
//   every session that uses them.
// Orientation: a source draws the scene as the user sees it with the phone upright (portrait).
//   A phone camera's frames are landscape: the scene turned a quarter counter-clockwise, so that
//   the pipeline's clockwise turn (rotation code 1) shows it upright again. sensorFrameFromScene
//   makes that frame; the front camera's frames are turned the same way and are not mirrored
//   (mirroring the preview is the pipeline's job). Pushed frames are already sensor frames.
// Faces: normalised rectangles (0..1, origin top-left); a pulled source gives them in the scene,
//   the session turns them into the sensor frame (sensorFaceFromScene), the coordinates of the
//   metadata output's face objects.
// Thread safety: a source is used by the session's queue and by its owner's thread; sources
//   lock what they share.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/gl/MediaTime.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {
class Bitmap;
}
namespace platform::gl {
class PixelBuffer;
}

namespace platform::capture {

// One face a source knows of.
struct FaceRecord {
    int faceID = 0;
    graphics::Rect bounds;           // normalised, origin top-left
    std::optional<float> rollAngle;  // degrees
    std::optional<float> yawAngle;   // degrees
};

// A frame a pushed source hands over: a bitmap (converted to each output's pixel format) or a
// pixel buffer (delivered as it is), already in the sensor's orientation.
struct PushedFrame {
    std::shared_ptr<const graphics::Bitmap> bitmap;
    std::shared_ptr<gl::PixelBuffer> pixelBuffer;
    gl::MediaTime presentationTime = gl::MediaTime::invalid();
    // The faces in the frame, in its normalised coordinates; nullopt when not known.
    std::optional<std::vector<FaceRecord>> faces;
};

// What became of a pushed frame.
enum class FrameDelivery {
    Delivered,   // at least one output handed it to its delegate's queue
    Dropped,     // every output dropped it (late, disabled or without a delegate)
    NotRunning,  // no running session uses the source
};

// The receiving end of a pushed source: a running session.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Delivers the frame to the sink's outputs and answers what became of it; returns once the
    // frame has been handed to the outputs' delegate queues or dropped.
    virtual FrameDelivery pushFrame(const PushedFrame& frame) = 0;
};

class FrameSource : public foundation::Object {
public:
    ~FrameSource() override;

    // Checks that frames can be made (files present and readable); the error says why not.
    // Sessions call it when they start with the source.
    virtual std::optional<foundation::Error> prepare() { return std::nullopt; }

    // The source a session uses instead when prepare() fails (it logs the reason once);
    // nullptr when a failed prepare() is final.
    virtual std::shared_ptr<FrameSource> fallbackSource() { return nullptr; }

    // True for sources that hand frames over themselves (step mode).
    virtual bool isPushed() const { return false; }

    // The scene at sceneTime seconds after the session started, upright (portrait), width x
    // height pixels. nullptr when it cannot be drawn; the session then reports a runtime error.
    virtual std::shared_ptr<const graphics::Bitmap> renderScene(double sceneTime, int width, int height) = 0;

    // The scene at that time as the camera delivers it: turned for the sensor, sensorWidth x
    // sensorHeight (landscape). The default turns renderScene's picture; sources may draw it
    // turned directly (cheaper, as this runs for every frame).
    virtual std::shared_ptr<const graphics::Bitmap> renderSensorFrame(double sceneTime, int sensorWidth, int sensorHeight);

    // The faces in the scene at that time; nullopt when the source knows nothing of faces.
    virtual std::optional<std::vector<FaceRecord>> facesAt(double sceneTime) const;

    // The frame a still photo records, in the sensor's orientation and size (landscape). The
    // default is renderSensorFrame.
    virtual std::shared_ptr<const graphics::Bitmap> renderStill(double sceneTime, int sensorWidth, int sensorHeight);

    // Pushed sources: a session starts or stops using the source.
    virtual void attachSink(const std::shared_ptr<FrameSink>& sink);
    virtual void detachSink(const FrameSink* sink);

    // The scene turned a quarter counter-clockwise: the landscape frame of a camera held upright.
    static std::shared_ptr<graphics::Bitmap> sensorFrameFromScene(const graphics::Bitmap& scene);
    // A scene face in the sensor frame: its rectangle turned with the scene and its roll turned
    // by 270 degrees (kept within 0..360), as the phone reports faces in the landscape frame.
    static FaceRecord sensorFaceFromScene(const FaceRecord& face);
};

}  // namespace platform::capture
