/*
 * Builds named download queues and turns a finished download into either an image or an error. A
 * transport error takes precedence over the data, and the caller gets it back unchanged.
 */
#include "net/SPXImageDownload.h"

#include "net/SPXRemoteImage.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"

namespace SPXImageDownload {

std::shared_ptr<platform::dispatch::OperationQueue> makeQueue(const char* name, int maxConcurrent) {
    auto queue = std::make_shared<platform::dispatch::OperationQueue>();
    queue->setMaxConcurrentOperationCount(maxConcurrent);
    queue->setName(name);
    return queue;
}

Result readResult(const platform::foundation::URL& url, const std::optional<platform::foundation::Data>& data,
                  const std::optional<platform::foundation::Error>& error) {
    // Starts with the transport error, so the early return below already carries it.
    Result result{nullptr, error};
    if (error) {
        platform::foundation::log("SPXRemoteImage operation error (" + error->localizedDescription() + ") for url (" +
                                  url.absoluteString() + ")");
        return result;
    }
    if (data) result.image = platform::graphics::Image::imageWithData(*data);
    // One check covers both missing data and bytes that could not be decoded, since either leaves
    // the image null. Past this point a result without an image has an error.
    if (!result.image) {
        platform::foundation::log("No Image Data for url (" + url.absoluteString() + ")");
        result.error = platform::foundation::Error(SPXRemoteImage::kErrorDomain, SPXRemoteImage::kErrorNoImage);
    }
    return result;
}

}  // namespace SPXImageDownload
