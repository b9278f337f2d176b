/*
 * Passes each request for a sample to the reader under this output's index; the reader is held
 * weakly, so once it is gone callers get nullptr.
 */
#include "platform/media/AssetReaderTrackOutput.h"

#include "platform/capture/SampleBuffer.h"
#include "platform/media/AssetReader.h"

namespace platform::media {

AssetReaderTrackOutput::AssetReaderTrackOutput(AssetTrack track, std::uint32_t pixelFormat)
    : track_(std::move(track)), pixelFormat_(pixelFormat) {}

std::shared_ptr<capture::SampleBuffer> AssetReaderTrackOutput::copyNextSampleBuffer() {
    auto reader = reader_.lock();
    return reader ? reader->copyNextSampleBufferForOutput(index_) : nullptr;
}

}  // namespace platform::media
