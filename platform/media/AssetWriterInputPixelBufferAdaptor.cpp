/*
 * Forwards frames to a video input and makes BGRA buffers of one fixed size for the code that
 * draws them.
 */
#include "platform/media/AssetWriterInputPixelBufferAdaptor.h"

#include "platform/gl/PixelBuffer.h"
#include "platform/media/AssetWriterInput.h"

namespace platform::media {

AssetWriterInputPixelBufferAdaptor::AssetWriterInputPixelBufferAdaptor(std::shared_ptr<AssetWriterInput> input,
                                                                       int width, int height)
    : input_(std::move(input)), width_(width), height_(height) {}

std::shared_ptr<gl::PixelBuffer> AssetWriterInputPixelBufferAdaptor::createPixelBufferFromPool() const {
    // Creates a fresh buffer on each call; the adaptor keeps no reference to it.
    return gl::PixelBuffer::create(width_, height_, gl::PixelFormat::BGRA32);
}

bool AssetWriterInputPixelBufferAdaptor::appendPixelBuffer_withPresentationTime(
    const std::shared_ptr<gl::PixelBuffer>& pixelBuffer, gl::MediaTime presentationTime) {
    // A null input answers false, like a refused append.
    return input_ && input_->appendPixelBuffer(pixelBuffer, presentationTime);
}

}  // namespace platform::media
