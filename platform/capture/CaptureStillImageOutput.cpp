/*
 * Takes one still at a time from a running session and hands it to a completion handler as a
 * sample buffer, either JPEG data or a raw pixel buffer. A request is checked on the caller's
 * thread, rendered and encoded on the session's capture queue, and answered on this output's own
 * serial callback queue. The flag capturing_ links the three stages: the request claims it and
 * each path that ends a claimed request gives it back before the handler runs. Photo metadata
 * travels as attachments on the sample and is written into the JPEG bytes only when they are asked
 * for as a file.
 */
#include "platform/capture/CaptureStillImageOutput.h"

#include <cmath>
#include <ctime>

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureError.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/capture/YCbCrConverter.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/WorkMeter.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"

namespace platform::capture {

namespace {

using foundation::Array;
using foundation::Dictionary;
using foundation::Value;

constexpr double kDefaultJpegQuality = 0.9;
constexpr int kUprightOrientation = 6;  // EXIF: turn a quarter clockwise to show upright

bool isAvailableFormat(std::uint32_t code) {
    // Must name the same formats as availableImageDataCVPixelFormatTypes, since setOutputSettings
    // accepts raw settings by this test alone.
    return code == static_cast<std::uint32_t>(gl::PixelFormat::YCbCr420BiPlanarVideoRange) ||
           code == static_cast<std::uint32_t>(gl::PixelFormat::YCbCr420BiPlanarFullRange) ||
           code == static_cast<std::uint32_t>(gl::PixelFormat::BGRA32);
}

// The EXIF date text of a date (whole seconds, local time) and its milliseconds as the
// sub-second text, so that two shots within one second still tell which came first.
struct ExifDate {
    std::string dateTime;
    std::string subsec;
};

ExifDate exifDateNow() {
    const foundation::Date now = foundation::Date::now();
    // Rounds down to whole milliseconds, so a time before 1970 moves to the earlier one rather
    // than towards zero.
    const auto millis = static_cast<long long>(std::floor(now.timeIntervalSince1970() * 1000.0));
    // Integer division cuts towards zero, so a negative remainder takes one more second off: -1500
    // ms gives -1 with remainder -500, hence second -2, the same as rounding -1.5 down.
    std::time_t seconds = static_cast<std::time_t>(millis / 1000 - (millis % 1000 < 0 ? 1 : 0));
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local);
    // Both texts come from the same reading of the clock, so the sub-second part belongs to the
    // second it stands beside.
    return ExifDate{text, graphics::exifSubsecTime(now)};
}

// The EXIF flash value: fired when on (9), fired in auto mode (25), auto without firing (24),
// off (16), or no flash (32).
int exifFlash(const CaptureDevice& device, bool fired) {
    if (!device.hasFlash()) return 32;
    // Only automatic mode looks at whether the flash fired; a device without a flash has already
    // returned.
    switch (device.flashMode()) {
        case CaptureFlashMode::On: return 9;
        case CaptureFlashMode::Auto: return fired ? 25 : 24;
        case CaptureFlashMode::Off: return 16;
    }
    return 16;
}

// Builds the metadata of one still from the device's state at the time of the call. Width and
// height are those of the bitmap as drawn, in the sensor's orientation: the pixels are not turned,
// and the orientation entry tells a viewer to do so.
Dictionary stillAttachments(const CaptureDevice& device, bool flashFired, int width, int height) {
    const auto caps = device.capabilities();
    const auto profile = foundation::DeviceProfile::current();
    const ExifDate taken = exifDateNow();
    const std::string& date = taken.dateTime;
    // Fixed value that also feeds ShutterSpeedValue below, keeping the two in agreement: log2(30)
    // is about 4.91.
    const double exposureTime = 1.0 / 30.0;
    const bool back = device.position() == CaptureDevicePosition::Back;
    char lens[96];
    std::snprintf(lens, sizeof lens, "%s %s camera %.2fmm f/%.1f", profile.hardwareModel.c_str(),
                  back ? "back" : "front", caps.focalLength, caps.fNumber);
    // ApertureValue is on the logarithmic APEX scale, twice log2 of the f-number: f/2.0 gives 2.0
    // and f/4.0 gives 4.0.
    Dictionary exif{
        {"ExifVersion", Array{2, 3}},  // LensMake and LensModel are version 2.3 tags
        {"ExposureTime", exposureTime},
        {"FNumber", caps.fNumber},
        {"ExposureProgram", 2},
        {"ISOSpeedRatings", Array{64}},
        {"ShutterSpeedValue", std::log2(1.0 / exposureTime)},
        {"ApertureValue", 2.0 * std::log2(caps.fNumber)},
        {"BrightnessValue", 3.5},
        {"ExposureBiasValue", static_cast<double>(device.exposureTargetBias())},
        {"MeteringMode", 5},
        {"Flash", exifFlash(device, flashFired)},
        {"FocalLength", caps.focalLength},
        {"ExposureMode", 0},
        {"WhiteBalance", device.whiteBalanceMode() == CaptureWhiteBalanceMode::Locked ? 1 : 0},
        {"SensingMethod", 2},
        {"SceneCaptureType", 0},
        {"PixelXDimension", width},
        {"PixelYDimension", height},
        {"DateTimeOriginal", date},
        {"DateTimeDigitized", date},
        {graphics::kImagePropertyExifSubsecTimeOriginal, taken.subsec},
        {graphics::kImagePropertyExifSubsecTimeDigitized, taken.subsec},
        {"LensMake", "Apple"},
        {"LensModel", std::string(lens)},
    };
    Dictionary tiff{
        {"Make", "Apple"},
        {"Model", profile.hardwareModel},
        {"Software", profile.systemVersion},
        {"DateTime", date},
        {"Orientation", kUprightOrientation},
    };
    // The orientation stands both at the top level and in the TIFF part; change both together,
    // through the shared constant.
    return Dictionary{{graphics::kImagePropertyOrientation, kUprightOrientation},
                      {graphics::kImagePropertyExifDictionary, std::move(exif)},
                      {graphics::kImagePropertyTIFFDictionary, std::move(tiff)}};
}

}  // namespace

CaptureStillImageOutput::CaptureStillImageOutput()
    : callbackQueue_(dispatch::DispatchQueue::createSerial("com.snapora.capture.still-image")),
      settings_{{kAVVideoCodecKey, kAVVideoCodecJPEG}} {}

std::vector<std::uint32_t> CaptureStillImageOutput::availableImageDataCVPixelFormatTypes() const {
    return {static_cast<std::uint32_t>(gl::PixelFormat::YCbCr420BiPlanarVideoRange),
            static_cast<std::uint32_t>(gl::PixelFormat::YCbCr420BiPlanarFullRange),
            static_cast<std::uint32_t>(gl::PixelFormat::BGRA32)};
}

std::vector<std::string> CaptureStillImageOutput::availableImageDataCodecTypes() const { return {kAVVideoCodecJPEG}; }

foundation::Dictionary CaptureStillImageOutput::outputSettings() const {
    std::lock_guard lock(outputMutex_);
    return settings_;
}

// Accepts either the JPEG codec or, with no codec key at all, an available pixel format. An
// unknown codec is refused even beside a good pixel format, and with JPEG a pixel format is
// ignored. The capture block relies on this: settings without a codec always hold a pixel format.
void CaptureStillImageOutput::setOutputSettings(const foundation::Dictionary& settings) {
    const auto codec = settings.find(kAVVideoCodecKey);
    const auto format = settings.find(kCVPixelBufferPixelFormatTypeKey);
    const bool jpeg = codec != settings.end() && codec->second.stringValue() == kAVVideoCodecJPEG;
    const bool raw = codec == settings.end() && format != settings.end() &&
                     isAvailableFormat(static_cast<std::uint32_t>(format->second.integerValue()));
    if (!jpeg && !raw) {
        foundation::log("CaptureStillImageOutput: output settings " + foundation::Value(settings).description() +
                        " name no available codec or pixel format; unchanged");
        return;
    }
    std::lock_guard lock(outputMutex_);
    settings_ = settings;
}

std::string CaptureStillImageOutput::acceptedMediaType() const { return kAVMediaTypeVideo; }

// Leaves capturing_ alone, so a caller that has claimed it must clear it first. Even an immediate
// refusal reaches the handler through the callback queue, not inside the capture call.
void CaptureStillImageOutput::answer(CompletionHandler handler, std::shared_ptr<SampleBuffer> sample,
                                     std::optional<foundation::Error> error) {
    callbackQueue_->async([handler = std::move(handler), sample = std::move(sample), error = std::move(error)] {
        handler(sample, error);
    });
}

void CaptureStillImageOutput::captureStillImageAsynchronouslyFromConnection_completionHandler(
    std::shared_ptr<CaptureConnection> connection, CompletionHandler handler) {
    if (!handler) return;
    // The exchange tests and claims in one step, so of two threads asking together only one goes
    // on. The refused one must not clear the flag, which belongs to the still under way.
    if (capturing_.exchange(true)) {
        answer(std::move(handler), nullptr,
               captureError(kAVErrorMaximumStillImageCaptureRequestsExceeded, "A still image is already being taken"));
        return;
    }
    auto owner = session();
    // The null tests come before the calls that depend on them. The last test refuses a connection
    // that leads to another output.
    if (!owner || !owner->isRunning() || !connection || !connection->isEnabled() || connection->output().get() != this) {
        capturing_ = false;
        answer(std::move(handler), nullptr,
               captureError(kAVErrorSessionNotRunning, "The capture session is not running for this connection"));
        return;
    }

    // A copy taken now: settings changed while the block waits in the queue apply to the next
    // still, not this one.
    const Dictionary settings = outputSettings();
    // Weak references, so that a queued still keeps neither the output nor the session alive.
    std::weak_ptr<Object> weakSelf = weak_from_this();
    std::weak_ptr<CaptureSession> weakSession = owner;
    owner->captureQueue()->async([weakSelf, weakSession, settings, handler = std::move(handler)]() mutable {
        // The still's rendering is the slowest step of a shot: a waiter sees it move.
        dispatch::WorkMeter::Scope working;
        auto self = std::static_pointer_cast<CaptureStillImageOutput>(weakSelf.lock());
        auto owner = weakSession.lock();
        if (!self) return;
        if (!owner) {
            self->capturing_ = false;
            self->answer(std::move(handler), nullptr, captureError(kAVErrorSessionNotRunning, "The capture session is gone"));
            return;
        }
        // Filled by renderStillFrame when the camera has no frame; sample then stays null and this
        // error goes to the handler.
        std::optional<foundation::Error> error;
        auto still = owner->renderStillFrame(&error);
        std::shared_ptr<SampleBuffer> sample;
        if (still) {
            const auto& bitmap = *still->bitmap;
            // Only the presentation time is known for a single still; duration and decode time are
            // marked invalid.
            const SampleTimingInfo timing{gl::MediaTime::invalid(), still->presentationTime, gl::MediaTime::invalid()};
            if (auto codec = settings.find(kAVVideoCodecKey); codec != settings.end()) {
                double quality = Value(settings)[kAVVideoCompressionPropertiesKey][kAVVideoQualityKey].doubleValue();
                // Written as a negated comparison so that NaN is caught along with zero and
                // negative values; each of them becomes 0.9.
                if (!(quality > 0)) quality = kDefaultJpegQuality;
                // A failed encoding leaves sample null, which turns into the error below.
                if (auto jpeg = graphics::JpegCodec::encode(bitmap, static_cast<graphics::CGFloat>(quality))) {
                    sample = SampleBuffer::createWithData(
                        std::move(*jpeg), FormatDescription::video(kCMVideoCodecType_JPEG, bitmap.width(), bitmap.height()),
                        timing);
                }
            } else {
                const auto format = static_cast<gl::PixelFormat>(settings.at(kCVPixelBufferPixelFormatTypeKey).integerValue());
                sample = SampleBuffer::createForImageBuffer(
                    YCbCrConverter::pixelBufferFromBitmap(bitmap, format, YCbCrMatrix::ITU_R_601_4), timing);
            }
            if (sample) {
                // The propagate mode matters: jpegStillImageNSDataRepresentation collects only
                // attachments of that mode, so others would be missing from the file.
                for (auto& [key, value] : stillAttachments(*still->device, still->flashFired, bitmap.width(), bitmap.height())) {
                    sample->setAttachment(key, value, gl::AttachmentMode::ShouldPropagate);
                }
            } else {
                error = captureError(kAVErrorUnknown, "The still image could not be encoded");
            }
        }
        // The output is free again before the handler runs, so the handler may take the next still.
        self->callbackQueue_->async([self, handler = std::move(handler), sample, error] {
            self->capturing_ = false;
            handler(sample, sample ? std::nullopt : error);
        });
    });
}

std::optional<foundation::Data> CaptureStillImageOutput::jpegStillImageNSDataRepresentation(
    const std::shared_ptr<SampleBuffer>& jpegSampleBuffer) {
    // Refuses a null sample, one without data bytes and one of another codec, such as a still
    // taken with raw settings.
    if (!jpegSampleBuffer || !jpegSampleBuffer->dataBuffer() ||
        jpegSampleBuffer->formatDescription().mediaSubType != kCMVideoCodecType_JPEG) {
        foundation::log("CaptureStillImageOutput: jpegStillImageNSDataRepresentation needs a JPEG sample buffer");
        return std::nullopt;
    }
    // Read from the sample at this point, so attachments changed since the capture are written as
    // they now stand.
    const auto properties = jpegSampleBuffer->copyDictionaryOfAttachments(gl::AttachmentMode::ShouldPropagate);
    if (auto written = graphics::ImageMetadata::write(*jpegSampleBuffer->dataBuffer(), properties)) return written;
    // When the metadata cannot be written, the caller still gets the picture, as the encoded bytes
    // without it.
    return *jpegSampleBuffer->dataBuffer();
}

}  // namespace platform::capture
