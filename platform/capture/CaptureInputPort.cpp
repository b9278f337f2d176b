/*
 * Ties one media stream to the device input that owns it and answers the stream's format on
 * request.
 */
#include "platform/capture/CaptureInputPort.h"

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureDeviceInput.h"

namespace platform::capture {

CaptureInputPort::CaptureInputPort(std::weak_ptr<CaptureDeviceInput> input, std::string mediaType)
    : input_(std::move(input)), mediaType_(std::move(mediaType)) {}

FormatDescription CaptureInputPort::formatDescription() const {
    auto owner = input_.lock();
    // A port that outlived its input still answers its media type, with the other values zero.
    if (!owner || !owner->device()) return FormatDescription{mediaType_, 0, 0, 0};
    if (mediaType_ == kAVMediaTypeVideo) return owner->device()->activeFormat().formatDescription();
    return FormatDescription{mediaType_, 0, 0, 0};
}

}  // namespace platform::capture
