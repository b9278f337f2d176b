// platform::capture::CaptureSession: stands in for the phone's capture session (AVCaptureSession).
// Reproduced:
// - inputs (one camera and one microphone at most) and outputs (one of each kind), connected
//   automatically by media type; canAdd... answers NO for a second camera, an output already in
//   a session, or a camera that cannot deliver the preset; adding anyway changes nothing and logs
//   one line (the phone raises);
// - presets (see CaptureDevice.h; the default is "High"): a preset the camera cannot deliver,
//   such as a size preset of zero pixels, is refused with one log line and the old one stays;
//   the camera's active format follows the preset when the configuration is committed (and its
//   frame durations return to their defaults) whenever the preset or the camera changed;
// - beginConfiguration / commitConfiguration (changes take effect at the outermost commit;
//   outside them at once), startRunning / stopRunning (synchronous), isRunning, isInterrupted;
// - notifications on the default centre, object: the session: did-start-running and
//   did-stop-running (posted on the thread that started or stopped it), runtime-error (with the
//   error as {"domain", "code", "NSLocalizedDescription"} under "AVCaptureSessionErrorKey"; the
//   session then stops, posting did-stop-running if it was running), was-interrupted (with
//   "AVCaptureSessionInterruptionReasonKey") and interruption-ended.
// Frames: while running, the camera's frame source is sampled on the session's serial capture
//   queue at the rate of the camera's active minimum frame duration, on the dispatch clock (a
//   manual clock gives frames only as it moves: one per frame duration, none for time skipped),
//   drawn at the preset's size in the sensor's orientation and handed to the outputs with the
//   presentation time of their slot (seconds of the dispatch clock, timescale 10^9). A pushed
//   source (step mode) hands its frames over itself and nothing is sampled. A source that cannot
//   prepare (missing or unreadable photos) or that stops drawing gives a runtime error with one
//   log line; so does starting with such a source, which then leaves the session stopped.
//   Changing the camera's frame source while running switches to it at once. While the camera's
//   torch is on, every bitmap frame (pulled or pushed) is lifted by its light (SceneLight.h);
//   pushed pixel buffers are handed on as they are.
//   No frames flow while interrupted.
// Stand-in controls: beginInterruptionForTesting, endInterruptionForTesting,
//   reportRuntimeErrorForTesting.
// Thread safety: any thread; stopRunning waits for a frame being handed out, so it must not be
//   called on the capture queue. Delegates are called on their own queues.
// Tests: tests/platform/capture/CaptureSessionTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/FrameSource.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/gl/MediaTime.h"

namespace platform::dispatch {
class DispatchQueue;
}
namespace platform::graphics {
class Bitmap;
}

namespace platform::capture {

class CaptureDeviceInput;
class CaptureOutput;
struct CapturedFrame;

inline constexpr const char* kAVCaptureSessionRuntimeErrorNotification = "AVCaptureSessionRuntimeErrorNotification";
inline constexpr const char* kAVCaptureSessionErrorKey = "AVCaptureSessionErrorKey";
inline constexpr const char* kAVCaptureSessionDidStartRunningNotification = "AVCaptureSessionDidStartRunningNotification";
inline constexpr const char* kAVCaptureSessionDidStopRunningNotification = "AVCaptureSessionDidStopRunningNotification";
inline constexpr const char* kAVCaptureSessionWasInterruptedNotification = "AVCaptureSessionWasInterruptedNotification";
inline constexpr const char* kAVCaptureSessionInterruptionEndedNotification =
    "AVCaptureSessionInterruptionEndedNotification";
inline constexpr const char* kAVCaptureSessionInterruptionReasonKey = "AVCaptureSessionInterruptionReasonKey";

class CaptureSession : public foundation::Object, public FrameSink {
public:
    CaptureSession();
    ~CaptureSession() override;

    // ---- Configuration ----
    std::string sessionPreset() const;
    bool canSetSessionPreset(std::string_view preset) const;
    void setSessionPreset(std::string preset);

    std::vector<std::shared_ptr<CaptureDeviceInput>> inputs() const;
    std::vector<std::shared_ptr<CaptureOutput>> outputs() const;
    bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
    void addInput(const std::shared_ptr<CaptureDeviceInput>& input);
    void removeInput(const std::shared_ptr<CaptureDeviceInput>& input);
    bool canAddOutput(const std::shared_ptr<CaptureOutput>& output) const;
    void addOutput(const std::shared_ptr<CaptureOutput>& output);
    void removeOutput(const std::shared_ptr<CaptureOutput>& output);

    void beginConfiguration();
    void commitConfiguration();

    // ---- Running ----
    void startRunning();
    void stopRunning();
    bool isRunning() const;
    bool isInterrupted() const;

    void beginInterruptionForTesting(int reason = 1);
    void endInterruptionForTesting();
    void reportRuntimeErrorForTesting(const foundation::Error& error);

    // ---- Used by the outputs ----
    const std::shared_ptr<dispatch::DispatchQueue>& captureQueue() const { return queue_; }
    // The device of the camera input (nullptr without one).
    std::shared_ptr<CaptureDevice> videoDevice() const;
    // The size of the frames the camera delivers with the preset (landscape).
    std::optional<PixelDimensions> videoDimensions() const;
    struct StillFrame {
        std::shared_ptr<const graphics::Bitmap> bitmap;
        gl::MediaTime presentationTime;
        std::shared_ptr<CaptureDevice> device;
        bool flashFired = false;  // the flash lit the still (on, or automatic in a dark scene)
    };
    // On the capture queue: what a still photo records now; nullopt with *error when the camera
    // has no frame to give.
    std::optional<StillFrame> renderStillFrame(std::optional<foundation::Error>* error);

    // Step mode: a frame handed over by the camera's pushed source.
    FrameDelivery pushFrame(const PushedFrame& frame) override;

private:
    void configurationChanged(std::unique_lock<std::mutex>& lock);
    void applyConfiguration();
    [[nodiscard]] std::optional<foundation::Error> activate(std::uint64_t generation);
    void deactivateLocked(std::shared_ptr<FrameSource>& source, foundation::ObserverToken& token);
    void restartCapture();
    void failRunning(const foundation::Error& error);
    void tick(std::uint64_t generation, double slot);
    // The microphone's synthetic tone: one buffer of 1024 samples per tick to the audio outputs.
    void audioTick(std::uint64_t generation, double slot, std::int64_t firstSample);
    void startAudioLocked(std::uint64_t generation);
    bool deliver(const CapturedFrame& frame, const std::vector<std::shared_ptr<CaptureOutput>>& outputs);
    void post(const char* name, foundation::Dictionary userInfo = {});
    std::shared_ptr<CaptureDevice> videoDeviceLocked() const;

    std::shared_ptr<dispatch::DispatchQueue> queue_;
    mutable std::mutex mutex_;
    std::string preset_;
    std::vector<std::shared_ptr<CaptureDeviceInput>> inputs_;
    std::vector<std::shared_ptr<CaptureOutput>> outputs_;
    int configurationDepth_ = 0;
    bool configurationPending_ = false;
    bool running_ = false;
    bool interrupted_ = false;
    // Bumped by every start, stop and switch; ticks of an older generation end.
    std::uint64_t generation_ = 0;
    double startTime_ = 0;
    // The camera and preset last applied to it.
    std::shared_ptr<CaptureDevice> presetDevice_;
    std::string appliedPreset_;
    std::shared_ptr<CaptureDevice> activeDevice_;
    std::shared_ptr<FrameSource> activeSource_;
    foundation::ObserverToken sourceObservation_;
};

}  // namespace platform::capture
