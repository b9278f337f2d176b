// platform::media::AssetWriterInputPixelBufferAdaptor: hands BGRA pixel buffers to a video
// input (the phone's AVAssetWriterInputPixelBufferAdaptor) and keeps a pool of buffers of the
// source size for whoever draws them.
// Tests: tests/platform/media/AssetWriterTest.cpp
#pragma once

#include <memory>

#include "platform/foundation/Object.h"
#include "platform/gl/MediaTime.h"

namespace platform::gl {
class PixelBuffer;
}

namespace platform::media {

class AssetWriterInput;

class AssetWriterInputPixelBufferAdaptor : public foundation::Object {
public:
    // Source buffers: 32-bit BGRA, width x height.
    AssetWriterInputPixelBufferAdaptor(std::shared_ptr<AssetWriterInput> input, int width, int height);

    const std::shared_ptr<AssetWriterInput>& assetWriterInput() const { return input_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // A new BGRA buffer of the source size (CVPixelBufferPoolCreatePixelBuffer); nullptr for a
    // size that cannot be made.
    std::shared_ptr<gl::PixelBuffer> createPixelBufferFromPool() const;
    bool appendPixelBuffer_withPresentationTime(const std::shared_ptr<gl::PixelBuffer>& pixelBuffer,
                                                gl::MediaTime presentationTime);

private:
    std::shared_ptr<AssetWriterInput> input_;
    int width_;
    int height_;
};

}  // namespace platform::media
