#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/Operation.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform::dispatch {
class OperationQueue;
}
namespace platform::graphics {
class Image;
}
class SPXURLConnectionOperation;

// SPXRemoteImage: a shared image by URL of an earlier design, kept beside TQURLImage; nothing in
// the system makes one. One object per URL while anyone holds it (a process-wide table under the
// key "Images/<URL>"). Its TQDiskCache scope is "TQURLImage/Stamp" when the URL contains the
// resource base URL, otherwise "Images" (a scope nothing registers, so such images are never read
// from or stored in the cache). A new object starts with the cached image when there is one, and
// otherwise downloads the URL with an SPXURLConnectionOperation (this object as delegate) at the
// requested priority on a shared queue of at most 3 downloads.
//
// The result arrives through operation_data_error, on the download's thread: a decodable image
// (after the postprocessor) becomes the image and its bytes are stored in the cache; otherwise
// (no data, a 404, bytes that are no image, a transport error) the image named by the error image
// name (after the postprocessor) takes its place, with the transport error or
// SPXRemoteImageErrorDomain 1, and one log line. Observers are kept but never told anything (as
// in the design this mirrors, callbackObservers does nothing): read image() and error().
// No image-proxy hosts are configured, so the resize type of the "resizeType" variants leaves
// every URL as it is. Thread-safe.
// Tests: tests/net/SPXRemoteImageTest.cpp
class SPXRemoteImage : public platform::foundation::Object {
public:
    using Data = platform::foundation::Data;
    using Error = platform::foundation::Error;
    using URL = platform::foundation::URL;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Postprocessor = std::function<ImagePtr(const ImagePtr&)>;
    using Priority = platform::dispatch::OperationQueuePriority;

    static constexpr const char* kErrorDomain = "SPXRemoteImageErrorDomain";
    static constexpr int kErrorNoImage = 1;
    static constexpr const char* kRegistryScope = "Images";
    static constexpr const char* kResourceScope = "TQURLImage/Stamp";
    static constexpr int kMaxConcurrentDownloads = 3;

    static std::shared_ptr<SPXRemoteImage> imageWithURL(const URL& url);
    static std::shared_ptr<SPXRemoteImage> imageWithURL_withPriority(const URL& url, Priority priority);
    static std::shared_ptr<SPXRemoteImage> imageWithURL_errorImageName(const URL& url,
                                                                       std::optional<std::string> errorImageName);
    static std::shared_ptr<SPXRemoteImage> imageWithURL_errorImageName_postprocessor(
        const URL& url, std::optional<std::string> errorImageName, Postprocessor postprocessor);
    static std::shared_ptr<SPXRemoteImage> imageWithURL_resizeType(const URL& url, const std::string& resizeType);
    static std::shared_ptr<SPXRemoteImage> imageWithURL_resizeType_errorImageName(
        const URL& url, const std::string& resizeType, std::optional<std::string> errorImageName);
    static std::shared_ptr<SPXRemoteImage> imageWithURL_resizeType_errorImageName_postprocessor(
        const URL& url, const std::string& resizeType, std::optional<std::string> errorImageName,
        Postprocessor postprocessor);

    void addObserver(const std::shared_ptr<platform::foundation::Object>& observer);
    void removeObserver(const std::shared_ptr<platform::foundation::Object>& observer);
    void keepConnection();
    bool keepsConnection() const;

    ImagePtr image() const;
    std::optional<Error> error() const;
    const URL& url() const { return mURL_; }
    const std::string& scope() const { return mScope_; }
    Priority priority() const { return mPriority_; }

    // The download's result (operation, body or nothing, error or nothing).
    void operation_data_error(SPXURLConnectionOperation* operation, const std::optional<Data>& data,
                              const std::optional<Error>& error);
    // Both do nothing.
    void callbackObservers() {}
    void operation_didReceiveDataProgress(SPXURLConnectionOperation* operation, float progress) {}

    static std::shared_ptr<platform::dispatch::OperationQueue> downloadQueue();

    SPXRemoteImage(URL url, std::optional<std::string> errorImageName, Postprocessor postprocessor,
                   Priority priority);

private:
    static std::shared_ptr<SPXRemoteImage> imageFor(const URL& url, std::optional<std::string> errorImageName,
                                                    Postprocessor postprocessor, Priority priority);
    ImagePtr errorImage() const;
    void startDownload();

    const URL mURL_;
    const std::string mScope_;
    const std::optional<std::string> mErrorImageName_;
    const Postprocessor mPostprocessor_;
    const Priority mPriority_;

    mutable std::mutex mutex_;  // guards what follows
    ImagePtr mImage_;
    std::optional<Error> mError_;
    std::vector<std::weak_ptr<platform::foundation::Object>> mObservers_;
    bool mKeepConnection_ = false;
    std::shared_ptr<SPXURLConnectionOperation> mOperation_;
};
