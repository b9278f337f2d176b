// RastelRawDataInput: a frame source over a block of pixel bytes in memory. Each upload puts the
// bytes into a texture; each delivery hands that texture to the targets as one frame.
#pragma once

#include <cstdint>
#include <memory>

#include "gpu/RastelOutput.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/gl/GLTypes.h"

// The caller keeps the bytes; they are read only while an upload runs (synchronously on the
// processing queue). The pixel format and type are handed to GL as they are (BGRA and unsigned
// bytes by default; RGB bytes get an RGB texture). A null block, a size with a side under 1 or
// over the largest texture side, or a format the platform does not upload, uploads nothing and
// logs why; the previous texture stays.
//
// Deliveries run asynchronously on the processing queue, one at a time: a request made while one
// is under way is dropped.
class RastelRawDataInput : public RastelOutput {
public:
    // initWithBytes:size:pixelFormat:type:
    RastelRawDataInput(const std::uint8_t* bytesToUpload, CGSize imageSize,
                       GLenum pixelFormat = platform::gl::kGL_BGRA_EXT,
                       GLenum pixelType = platform::gl::kGL_UNSIGNED_BYTE);
    ~RastelRawDataInput() override;

    // Uploads width x height pixels at uploadedImageSize; NO when nothing was uploaded.
    bool uploadBytes(const std::uint8_t* bytesToUpload);
    bool updateDataFromBytes_size(const std::uint8_t* bytesToUpload, CGSize imageSize);
    // Delivers the texture with the invalid frame time, or with the given one; NO when dropped.
    bool processData();
    bool processDataForTimestamp(MediaTime frameTime);
    CGSize outputImageSize() const { return uploadedImageSize; }

    GLenum pixelFormat() const { return pixelFormat_; }
    void setPixelFormat(GLenum format) { pixelFormat_ = format; }
    GLenum pixelType() const { return pixelType_; }
    void setPixelType(GLenum type) { pixelType_ = type; }

private:
    bool deliver(MediaTime frameTime);

    CGSize uploadedImageSize;
    platform::dispatch::DispatchSemaphore dataUpdateSemaphore{1};
    GLenum pixelFormat_;
    GLenum pixelType_;
};
