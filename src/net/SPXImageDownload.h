// SPXImageDownload: the steps the shared remote images of the earlier design (SPXRemoteImage and
// the preload SPXRemoteImageLow) take alike: their named download queue, the image download
// (an SPXURLConnectionOperation whose body is capped at the image limit, its result handed to the
// image's operation_data_error), reading the result as an image with its failure and log lines,
// and forgetting an observer.
// Thread-safe. Tests: tests/net/SPXRemoteImageTest.cpp
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "net/SPXURLConnectionOperation.h"
#include "platform/dispatch/Operation.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform::dispatch {
class OperationQueue;
}
namespace platform::graphics {
class Image;
}

namespace SPXImageDownload {

// A download queue with that name running at most `maxConcurrent` downloads.
std::shared_ptr<platform::dispatch::OperationQueue> makeQueue(const char* name, int maxConcurrent);

// The download of the URL at the priority; its result (body or nothing, error or nothing) reaches
// the image's operation_data_error, on the download's thread, while the image lives.
template <class Image>
std::shared_ptr<SPXURLConnectionOperation> makeOperation(Image& image, const platform::foundation::URL& url,
                                                         platform::dispatch::OperationQueuePriority priority) {
    auto operation = std::make_shared<SPXURLConnectionOperation>();
    {
        platform::net::URLRequest request(url);
        request.setMaximumResponseBytes(platform::net::URLRequest::kMaximumImageResponseBytes);
        operation->setRequest(std::move(request));
    }
    operation->setDelegate(image.weak_from_this());
    operation->setSelector({"operation:data:error:", [](platform::foundation::Object& delegate,
                                                        SPXURLConnectionOperation& finished,
                                                        const std::optional<platform::foundation::Value>& result,
                                                        const std::optional<platform::foundation::Error>& error) {
                                std::optional<platform::foundation::Data> data;
                                if (const auto* bytes = result ? result->asData() : nullptr) data = *bytes;
                                static_cast<Image&>(delegate).operation_data_error(&finished, data, error);
                            }});
    operation->setQueuePriority(priority);
    return operation;
}

// A finished download read as an image: the decoded image, or nothing with the transport error
// or SPXRemoteImageErrorDomain 1 (no data, or bytes that are no image); each failure logs a line.
struct Result {
    std::shared_ptr<platform::graphics::Image> image;
    std::optional<platform::foundation::Error> error;
};
Result readResult(const platform::foundation::URL& url, const std::optional<platform::foundation::Data>& data,
                  const std::optional<platform::foundation::Error>& error);

// Drops the observer, and every observer that is gone, from the list of weak observers.
template <class Observers, class Observer>
void removeObserver(Observers& observers, const std::shared_ptr<Observer>& observer) {
    std::erase_if(observers, [&](const auto& weak) {
        const auto held = weak.lock();
        return !held || held == observer;
    });
}

}  // namespace SPXImageDownload
