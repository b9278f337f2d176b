/*
 * Runs a capture: it holds the inputs, outputs and preset, takes frames from the camera's source
 * and hands them to the outputs on one serial queue. Changes of configuration are applied at once
 * or held until the outermost commit. Starting leads to activate, which attaches the session to a
 * source that pushes or begins a chain of ticks, each scheduling the next. The generation number
 * ties such a chain to one activation: starting, stopping, restarting and failing raise it, and a
 * tick with an old number ends its chain. mutex_ guards the state; source calls and notifications
 * are made with it released.
 */
#include "platform/capture/CaptureSession.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/capture/CaptureAudioDataOutput.h"
#include "platform/capture/CaptureConnection.h"
#include "platform/capture/CaptureDeviceInput.h"
#include "platform/capture/CaptureError.h"
#include "platform/capture/CaptureOutput.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/capture/SceneLight.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/AudioSession.h"

namespace platform::capture {

namespace {

constexpr std::int32_t kHostTimescale = 1000000000;
constexpr double kFallbackFrameDuration = 1.0 / 30.0;

gl::MediaTime hostTime(double seconds) { return gl::MediaTime::makeWithSeconds(seconds, kHostTimescale); }

// Makes one connection per port of the accepted type, so a metadata output is linked to a camera's
// metadata port and not to its video port. Callers hold the session's mutex while addConnection
// takes the output's, so the lock order is session first, then output.
void connect(const std::shared_ptr<CaptureOutput>& output, const std::shared_ptr<CaptureDeviceInput>& input) {
    for (const auto& port : input->ports()) {
        if (port->mediaType() != output->acceptedMediaType()) continue;
        output->addConnection(std::make_shared<CaptureConnection>(std::vector{port}, output));
    }
}

}  // namespace

CaptureSession::CaptureSession()
    : queue_(dispatch::DispatchQueue::createSerial("com.snapora.capture.session")), preset_(kAVCaptureSessionPresetHigh) {}

CaptureSession::~CaptureSession() {
    std::shared_ptr<FrameSource> source;
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        ++generation_;
        // Moved out under the lock and detached after it. The queued ticks hold the session weakly
        // and find nothing to run on once destruction has begun.
        source = std::move(activeSource_);
    }
    if (source) source->detachSink(this);
}

// ---- Configuration ----

std::string CaptureSession::sessionPreset() const {
    std::lock_guard lock(mutex_);
    return preset_;
}

// The caller must hold mutex_. The first camera found is the camera, as canAddInput admits no
// second one.
std::shared_ptr<CaptureDevice> CaptureSession::videoDeviceLocked() const {
    for (const auto& input : inputs_) {
        if (input->device() && input->device()->hasMediaType(kAVMediaTypeVideo)) return input->device();
    }
    return nullptr;
}

std::shared_ptr<CaptureDevice> CaptureSession::videoDevice() const {
    std::lock_guard lock(mutex_);
    return videoDeviceLocked();
}

std::optional<PixelDimensions> CaptureSession::videoDimensions() const {
    std::shared_ptr<CaptureDevice> device;
    std::string preset;
    {
        std::lock_guard lock(mutex_);
        device = videoDeviceLocked();
        preset = preset_;
    }
    if (!device) return std::nullopt;
    return device->videoDimensionsForSessionPreset(preset);
}

bool CaptureSession::canSetSessionPreset(std::string_view preset) const {
    auto device = videoDevice();
    // Without a camera a known preset is enough; canAddInput later refuses a camera that does not
    // support the preset chosen.
    return device ? device->supportsAVCaptureSessionPreset(preset) : CaptureDevice::isKnownSessionPreset(preset);
}

void CaptureSession::setSessionPreset(std::string preset) {
    if (!canSetSessionPreset(preset)) {
        auto device = videoDevice();
        foundation::log("CaptureSession: the preset " + preset + " cannot be used" +
                        (device ? " with the " + device->localizedName() : std::string()) + "; keeping " +
                        sessionPreset());
        return;
    }
    std::unique_lock lock(mutex_);
    // Setting the same preset again ends here, so it neither marks a pending change nor touches
    // the camera.
    if (preset_ == preset) return;
    preset_ = std::move(preset);
    configurationChanged(lock);
}

std::vector<std::shared_ptr<CaptureDeviceInput>> CaptureSession::inputs() const {
    std::lock_guard lock(mutex_);
    return inputs_;
}

std::vector<std::shared_ptr<CaptureOutput>> CaptureSession::outputs() const {
    std::lock_guard lock(mutex_);
    return outputs_;
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const {
    if (!input || !input->device()) return false;
    const auto& device = input->device();
    std::lock_guard lock(mutex_);
    for (const auto& existing : inputs_) {
        if (existing == input) return false;
        // One camera and one microphone at a time.
        const bool sameKind = existing->device()->hasMediaType(kAVMediaTypeVideo) == device->hasMediaType(kAVMediaTypeVideo);
        // The comparison is true for two cameras (true and true) and for two microphones (false
        // and false). A camera beside a microphone gives true and false, and is accepted.
        if (sameKind) return false;
    }
    // The preset concerns cameras alone, so a microphone skips the test.
    return !device->hasMediaType(kAVMediaTypeVideo) || device->supportsAVCaptureSessionPreset(preset_);
}

void CaptureSession::addInput(const std::shared_ptr<CaptureDeviceInput>& input) {
    if (!canAddInput(input)) {
        foundation::log("CaptureSession: cannot add the input of " +
                        (input && input->device() ? input->device()->localizedName() : std::string("no device")));
        return;
    }
    // Locked only now because canAddInput takes the same non-recursive mutex.
    std::unique_lock lock(mutex_);
    inputs_.push_back(input);
    // Links the newcomer to the outputs already present, as addOutput does with the inputs, so the
    // order in which inputs and outputs are added does not change which connections arise.
    for (const auto& output : outputs_) connect(output, input);
    configurationChanged(lock);
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput>& input) {
    std::unique_lock lock(mutex_);
    auto it = std::find(inputs_.begin(), inputs_.end(), input);
    if (it == inputs_.end()) return;
    inputs_.erase(it);
    for (const auto& output : outputs_) output->removeConnectionsForInput(input.get());
    // When this was the camera of a running session, the camera now found is null and differs from
    // activeDevice_. Capture then restarts, which detaches the old source and leaves the session
    // running without a camera.
    configurationChanged(lock);
}

bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureOutput>& output) const {
    // An output that still belongs to a session, this one or another, is refused. Its link is
    // weak, so an output whose session was destroyed can be added again.
    if (!output || output->session()) return false;
    // The kind is the exact dynamic type: a subclass counts as a different kind from its base
    // class.
    std::lock_guard lock(mutex_);
    // One output of each kind.
    return std::none_of(outputs_.begin(), outputs_.end(),
                        [&](const auto& existing) { return typeid(*existing) == typeid(*output); });
}

void CaptureSession::addOutput(const std::shared_ptr<CaptureOutput>& output) {
    if (!canAddOutput(output)) {
        foundation::log("CaptureSession: cannot add the output " + (output ? output->className() : std::string("(none)")));
        return;
    }
    std::unique_lock lock(mutex_);
    outputs_.push_back(output);
    output->attachToSession(std::static_pointer_cast<CaptureSession>(shared_from_this()));
    for (const auto& input : inputs_) connect(output, input);
    configurationChanged(lock);
}

void CaptureSession::removeOutput(const std::shared_ptr<CaptureOutput>& output) {
    std::unique_lock lock(mutex_);
    auto it = std::find(outputs_.begin(), outputs_.end(), output);
    if (it == outputs_.end()) return;
    outputs_.erase(it);
    output->detachFromSession();
    configurationChanged(lock);
}

void CaptureSession::beginConfiguration() {
    std::lock_guard lock(mutex_);
    ++configurationDepth_;
}

void CaptureSession::commitConfiguration() {
    std::unique_lock lock(mutex_);
    if (configurationDepth_ == 0) {
        foundation::log("CaptureSession: commitConfiguration without beginConfiguration");
        return;
    }
    // The depth is lowered first, whether or not a change is pending. With two nested begins, the
    // first commit goes from 2 to 1 and returns; the second reaches 0 and applies the collected
    // changes once.
    if (--configurationDepth_ > 0 || !configurationPending_) return;
    configurationPending_ = false;
    lock.unlock();
    applyConfiguration();
}

// Takes over the caller's lock and, unless the change is deferred, releases it, because
// applyConfiguration locks mutex_ again. Callers must make this their last step and touch no
// guarded state afterwards.
void CaptureSession::configurationChanged(std::unique_lock<std::mutex>& lock) {
    if (configurationDepth_ > 0) {
        configurationPending_ = true;
        return;
    }
    lock.unlock();
    applyConfiguration();
}

// The camera takes the preset's format when the preset or the camera changed (and only then, as
// that resets its frame durations); a running session moves to a camera that changed.
void CaptureSession::applyConfiguration() {
    std::shared_ptr<CaptureDevice> device;
    std::string preset;
    bool applyPreset;
    bool switchCamera;
    {
        std::lock_guard lock(mutex_);
        device = videoDeviceLocked();
        preset = preset_;
        // A first camera differs from the null presetDevice_ and so gets the preset even if that
        // never changed. Removing a camera sets presetDevice_ back to null, so the same camera
        // added again later is set up anew. Adding a microphone changes neither value and leaves
        // the camera's format alone.
        applyPreset = device && (device != presetDevice_ || preset != appliedPreset_);
        presetDevice_ = device;
        appliedPreset_ = preset;
        switchCamera = running_ && device != activeDevice_;
    }
    // Done before the restart, so the new camera has its format when its first slot asks for the
    // frame duration.
    if (applyPreset) device->applySessionPreset(preset);
    if (switchCamera) restartCapture();
}

// ---- Running ----

bool CaptureSession::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool CaptureSession::isInterrupted() const {
    std::lock_guard lock(mutex_);
    return interrupted_;
}

void CaptureSession::startRunning() {
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        if (running_) return;
        // Set before activate, since the first tick may run on the queue at once and would end its
        // chain if the session were not yet running.
        running_ = true;
        interrupted_ = false;
        // Marks zero of the scene time. restartCapture leaves it alone, so the scene goes on
        // through a change of camera instead of starting over.
        startTime_ = dispatch::Clock::now();
        generation = ++generation_;
    }
    if (auto error = activate(generation)) {
        {
            std::lock_guard lock(mutex_);
            // The failure is undone only if this start is still the current one; a stop or restart
            // in the meantime has raised the number and owns the state. Raising it here also ends
            // the audio chain that activate may have begun before the camera failed.
            if (generation_ == generation) {
                running_ = false;
                ++generation_;
            }
        }
        foundation::log("CaptureSession: cannot start running: " + error->localizedDescription());
        post(kAVCaptureSessionRuntimeErrorNotification, {{kAVCaptureSessionErrorKey, dictionaryFromError(*error)}});
        return;
    }
    post(kAVCaptureSessionDidStartRunningNotification);
}

void CaptureSession::stopRunning() {
    std::shared_ptr<FrameSource> source;
    foundation::ObserverToken token;
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        running_ = false;
        interrupted_ = false;
        ++generation_;
        deactivateLocked(source, token);
    }
    if (source) source->detachSink(this);
    token.reset();
    // A frame being handed out finishes before the session reports that it stopped.
    if (!queue_->isCurrent()) queue_->sync([] {});
    post(kAVCaptureSessionDidStopRunningNotification);
}

// The caller holds mutex_ and receives the source and the observation, so that it can detach and
// drop them after unlocking.
void CaptureSession::deactivateLocked(std::shared_ptr<FrameSource>& source, foundation::ObserverToken& token) {
    source = std::move(activeSource_);
    token = std::move(sourceObservation_);
    activeDevice_ = nullptr;
}

// Hooks the camera's source up for this generation: prepares it, then either samples it on the
// capture queue or lets it push. Answers the source's error, if any.
std::optional<foundation::Error> CaptureSession::activate(std::uint64_t generation) {
    std::shared_ptr<CaptureDevice> device;
    std::shared_ptr<FrameSource> oldSource;
    foundation::ObserverToken oldToken;
    {
        std::lock_guard lock(mutex_);
        // No error is also the answer when a newer start, stop or restart has taken over; the
        // state then belongs to that one.
        if (generation != generation_) return std::nullopt;
        deactivateLocked(oldSource, oldToken);
        device = videoDeviceLocked();
    }
    if (oldSource) oldSource->detachSink(this);
    oldToken.reset();
    {
        std::lock_guard lock(mutex_);
        // Comes before the camera check, so that a session with just a microphone still gets
        // sound.
        startAudioLocked(generation);
    }
    if (!device) return std::nullopt;  // running without a camera: nothing to capture

    auto source = device->frameSource();
    if (!source) return captureError(kAVErrorDeviceNotConnected, device->localizedName() + " has no frame source");
    if (auto error = source->prepare()) {
        // A source that cannot be prepared may name a substitute. Without one its own error is
        // answered; with one, only the substitute's failure counts.
        auto fallback = source->fallbackSource();
        if (!fallback) return error;
        foundation::log(device->localizedName() + ": " + error->localizedDescription() + "; showing the test card instead");
        source = std::move(fallback);
        if (auto fallbackError = source->prepare()) return fallbackError;
    }

    std::weak_ptr<Object> weak = weak_from_this();
    // A new source on the device restarts the capture under a new generation. The callback holds
    // the session weakly, so the observation does not keep it alive.
    auto token = device->addObserverForKeyPath("frameSource", [weak](const foundation::Dictionary&) {
        if (auto self = weak.lock()) static_cast<CaptureSession*>(self.get())->restartCapture();
    });
    {
        std::lock_guard lock(mutex_);
        // Checked again because prepare ran unlocked: a session stopped or restarted meanwhile
        // must not have its state overwritten by this older activation.
        if (generation != generation_) return std::nullopt;
        activeDevice_ = device;
        activeSource_ = source;
        sourceObservation_ = std::move(token);
    }
    // Capture begins only after the active device and source are stored: pushFrame answers
    // NotRunning without a device, and a tick without either ends its chain.
    if (source->isPushed()) {
        source->attachSink(std::static_pointer_cast<CaptureSession>(shared_from_this()));
    } else {
        const double now = dispatch::Clock::now();
        queue_->async([weak, generation, now] {
            if (auto self = weak.lock()) static_cast<CaptureSession*>(self.get())->tick(generation, now);
        });
    }
    return std::nullopt;
}

void CaptureSession::restartCapture() {
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        // Raising the number ends the running tick chains before activate begins new ones;
        // otherwise two chains would deliver frames side by side.
        generation = ++generation_;
    }
    if (auto error = activate(generation)) failRunning(*error);
}

void CaptureSession::failRunning(const foundation::Error& error) {
    foundation::log("CaptureSession: runtime error: " + error.localizedDescription());
    bool wasRunning;
    std::shared_ptr<FrameSource> source;
    foundation::ObserverToken token;
    {
        std::lock_guard lock(mutex_);
        wasRunning = running_;
        running_ = false;
        interrupted_ = false;
        ++generation_;
        deactivateLocked(source, token);
    }
    if (source) source->detachSink(this);
    token.reset();
    // The error is posted first, the stop after it and only if the session was running. There is
    // no wait for the queue as in stopRunning, since tick calls this on that very queue.
    post(kAVCaptureSessionRuntimeErrorNotification, {{kAVCaptureSessionErrorKey, dictionaryFromError(error)}});
    if (wasRunning) post(kAVCaptureSessionDidStopRunningNotification);
}

void CaptureSession::beginInterruptionForTesting(int reason) {
    {
        std::lock_guard lock(mutex_);
        if (!running_ || interrupted_) return;
        // The session still counts as running and its ticks go on, but they deliver nothing until
        // the interruption ends.
        interrupted_ = true;
    }
    post(kAVCaptureSessionWasInterruptedNotification, {{kAVCaptureSessionInterruptionReasonKey, reason}});
}

void CaptureSession::endInterruptionForTesting() {
    {
        std::lock_guard lock(mutex_);
        if (!interrupted_) return;
        interrupted_ = false;
    }
    post(kAVCaptureSessionInterruptionEndedNotification);
}

void CaptureSession::reportRuntimeErrorForTesting(const foundation::Error& error) { failRunning(error); }

void CaptureSession::post(const char* name, foundation::Dictionary userInfo) {
    foundation::NotificationCenter::defaultCenter().post(
        foundation::Notification::withObject(name, shared_from_this(), std::move(userInfo)));
}

// ---- Frames ----

namespace {

// A frame as the camera sees it with its torch on: lifted towards white.
std::shared_ptr<const graphics::Bitmap> underTorch(const CaptureDevice& device, std::shared_ptr<const graphics::Bitmap> frame) {
    if (!frame || !device.hasTorch() || device.torchMode() != CaptureTorchMode::On) return frame;
    // When no lit copy can be made, the frame is used as it came.
    if (auto lit = liftedByLight(*frame)) return lit;
    return frame;
}

}  // namespace

// One slot of a pulled source, on the capture queue; schedules the next slot after it.
void CaptureSession::tick(std::uint64_t generation, double slot) {
    std::shared_ptr<CaptureDevice> device;
    std::shared_ptr<FrameSource> source;
    std::vector<std::shared_ptr<CaptureOutput>> outputs;
    std::string preset;
    bool interrupted;
    double start;
    {
        std::lock_guard lock(mutex_);
        // Returning here schedules nothing, which is how a chain ends.
        if (generation != generation_ || !running_ || !activeDevice_ || !activeSource_) return;
        device = activeDevice_;
        source = activeSource_;
        outputs = outputs_;
        preset = preset_;
        interrupted = interrupted_;
        start = startTime_;
    }
    const gl::MediaTime duration = device->activeVideoMinFrameDuration();
    if (!interrupted) {
        if (auto size = device->videoDimensionsForSessionPreset(preset)) {
            // The source is asked in seconds since the start, while the frame is stamped with the
            // slot itself: with a start at 100.0, the slot 100.5 renders scene time 0.5 and
            // carries 100.5.
            const double sceneTime = slot - start;
            auto sensor = source->renderSensorFrame(sceneTime, size->width, size->height);
            if (!sensor) {
                failRunning(captureError(kAVErrorUnknown, "The camera's frame source gave no frame"));
                // failRunning has already stopped the session, so no further slot is scheduled.
                return;
            }
            CapturedFrame frame;
            frame.bitmap = underTorch(*device, std::move(sensor));
            frame.presentationTime = hostTime(slot);
            frame.duration = duration;
            // Without an answer the frame's faces stay unset, meaning not known; an empty answer
            // becomes an empty list, meaning no face in view.
            if (auto faces = source->facesAt(sceneTime)) {
                frame.faces.emplace();
                for (const auto& face : *faces) frame.faces->push_back(FrameSource::sensorFaceFromScene(face));
            }
            deliver(frame, outputs);
        }
    }

    // The next slot after now: a clock that jumped ahead skips the slots it passed.
    double period = duration.seconds();
    // Written as a negation so that a NaN takes the fallback as well. A period of zero would
    // repeat the same slot and divide by zero below.
    if (!(period > 0)) period = kFallbackFrameDuration;
    const double now = dispatch::Clock::now();
    double next = slot + period;
    // Stays on the grid of the old slots: with slot 10.0, period 0.5 and now 11.2, ceil(2.4) is 3
    // and the next slot is 11.5, so 10.5 and 11.0 are skipped.
    if (next < now) next = slot + std::ceil((now - slot) / period) * period;
    std::weak_ptr<Object> weak = weak_from_this();
    // The planned slot is passed on, not the time at which the block really runs, so small delays
    // do not add up.
    queue_->after(next - now, [weak, generation, next] {
        if (auto self = weak.lock()) static_cast<CaptureSession*>(self.get())->tick(generation, next);
    });
}

void CaptureSession::startAudioLocked(std::uint64_t generation) {
    bool microphone = false;
    for (const auto& input : inputs_) {
        if (input->device() && input->device()->hasMediaType(kAVMediaTypeAudio)) microphone = true;
    }
    if (!microphone) return;
    std::weak_ptr<Object> weak = weak_from_this();
    const double now = dispatch::Clock::now();
    // Queued rather than called, because audioTick locks mutex_, which the caller of this method
    // holds. Each activation begins the tone again at sample 0.
    queue_->async([weak, generation, now] {
        if (auto self = weak.lock()) static_cast<CaptureSession*>(self.get())->audioTick(generation, now, 0);
    });
}

void CaptureSession::audioTick(std::uint64_t generation, double slot, std::int64_t firstSample) {
    constexpr long kFrames = 1024;
    std::vector<std::shared_ptr<CaptureOutput>> outputs;
    bool interrupted;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || !running_) return;
        outputs = outputs_;
        interrupted = interrupted_;
    }
    const double rate = system::AudioSession::sharedInstance().sampleRate();
    if (!interrupted) {
        // A 440 Hz tone at a quarter of full scale, continuous from buffer to buffer.
        std::vector<std::int16_t> samples(kFrames);
        for (long i = 0; i < kFrames; ++i) {
            // The phase comes from the sample's number since the chain began, not from its place
            // in the buffer, so the wave has no jump where sample 1023 meets 1024.
            samples[static_cast<std::size_t>(i)] =
                static_cast<std::int16_t>(8192 * std::sin(2 * M_PI * 440 * static_cast<double>(firstSample + i) / rate));
        }
        auto buffer = SampleBuffer::createForAudio(samples.data(), kFrames, 1, rate, hostTime(slot));
        for (const auto& output : outputs) {
            auto audioOutput = std::dynamic_pointer_cast<CaptureAudioDataOutput>(output);
            if (!audioOutput || !buffer) continue;
            auto delegate = audioOutput->sampleBufferDelegate();
            auto queue = audioOutput->sampleBufferCallbackQueue();
            if (!delegate || !queue) continue;
            auto connection = audioOutput->connectionWithMediaType(kAVMediaTypeAudio);
            queue->async([delegate, audioOutput, buffer, connection] {
                delegate->captureOutput_didOutputSampleBuffer_fromConnection(audioOutput, buffer, connection);
            });
        }
    }
    const double period = kFrames / rate;
    const double now = dispatch::Clock::now();
    double next = slot + period;
    // A late buffer moves to the present instead of to a grid slot: with slot 5.0, a period of
    // 0.02 and now 5.1, the next is 5.1. The sample number still rises by 1024, also during an
    // interruption.
    if (next < now) next = now;
    std::weak_ptr<Object> weak = weak_from_this();
    queue_->after(next - now, [weak, generation, next, firstSample] {
        if (auto self = weak.lock()) static_cast<CaptureSession*>(self.get())->audioTick(generation, next, firstSample + kFrames);
    });
}

bool CaptureSession::deliver(const CapturedFrame& frame, const std::vector<std::shared_ptr<CaptureOutput>>& outputs) {
    bool delivered = false;
    for (const auto& output : outputs) {
        for (const auto& connection : output->connections()) {
            // Each connection is offered the frame even after one has taken it; a single
            // acceptance makes the answer true.
            if (output->sessionDidCaptureFrame(frame, connection)) delivered = true;
        }
    }
    return delivered;
}

FrameDelivery CaptureSession::pushFrame(const PushedFrame& pushed) {
    FrameDelivery result = FrameDelivery::NotRunning;
    // The caller waits until the frame has been offered to the outputs, in turn with the other
    // work of the queue, and so learns its fate. It must not be on the capture queue itself, where
    // it would wait for its own block.
    queue_->sync([&] {
        std::shared_ptr<CaptureDevice> device;
        std::vector<std::shared_ptr<CaptureOutput>> outputs;
        {
            std::lock_guard lock(mutex_);
            // Leaves the result at NotRunning, which thus also covers an interrupted session and
            // one without an active camera.
            if (!running_ || interrupted_ || !activeDevice_) return;
            device = activeDevice_;
            outputs = outputs_;
        }
        CapturedFrame frame;
        frame.bitmap = pushed.bitmap ? underTorch(*device, pushed.bitmap) : nullptr;
        // Passed on untouched; the torch's light is applied to bitmaps alone.
        frame.pixelBuffer = pushed.pixelBuffer;
        frame.presentationTime = pushed.presentationTime;
        frame.duration = device->activeVideoMinFrameDuration();
        frame.faces = pushed.faces;
        result = deliver(frame, outputs) ? FrameDelivery::Delivered : FrameDelivery::Dropped;
    });
    return result;
}

std::optional<CaptureSession::StillFrame> CaptureSession::renderStillFrame(std::optional<foundation::Error>* error) {
    std::shared_ptr<CaptureDevice> device;
    std::string preset;
    double start;
    {
        std::lock_guard lock(mutex_);
        // Takes the camera from the inputs, not from the active capture, so running_ plays no part
        // here.
        device = videoDeviceLocked();
        preset = preset_;
        start = startTime_;
    }
    auto fail = [error](const std::string& why) -> std::optional<StillFrame> {
        if (error) *error = captureError(kAVErrorUnknown, why);
        return std::nullopt;
    };
    if (!device) return fail("The session has no camera");
    auto size = device->stillDimensionsForSessionPreset(preset);
    auto source = device->frameSource();
    if (!size || !source) return fail("The camera cannot take a still with the preset " + preset);
    const double now = dispatch::Clock::now();
    auto bitmap = source->renderStill(now - start, size->width, size->height);
    if (!bitmap) return fail("The camera has no frame to record");
    // The torch comes before the flash decision, so an automatic flash judges the scene as the
    // torch already lights it.
    bitmap = underTorch(*device, std::move(bitmap));
    // The flash fires when on, or when automatic and the scene is dark; its light lifts the still.
    bool fired = false;
    if (device->hasFlash()) {
        const auto mode = device->flashMode();
        // The brightness is measured only in automatic mode; with the flash on, the first test
        // already settles it.
        fired = mode == CaptureFlashMode::On || (mode == CaptureFlashMode::Auto && meanLuma(*bitmap) < kAutoFlashLumaThreshold);
    }
    if (fired) {
        if (auto lit = liftedByLight(*bitmap)) bitmap = std::move(lit);
    }
    // Stamped with the same clock reading that chose the scene time, so picture and timestamp
    // agree. On success the caller's error variable is not touched; the returned value tells the
    // outcome.
    return StillFrame{std::move(bitmap), hostTime(now), device, fired};
}

}  // namespace platform::capture
