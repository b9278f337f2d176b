#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/SPXRemoteImageLow.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"

// SPXRemoteImagePreLoader: the driver of SPXRemoteImageLow of an earlier design; nothing in the
// system makes it. requestImage preloads a URL unless SPXDiskCache already holds its file in the
// scope "Images", observing the preload and keeping it until told that it finished (which, as the
// preload never tells its observers, does not happen). No image-proxy hosts are configured, so
// the resize type leaves every URL as it is. Thread-safe.
// Tests: tests/net/SPXRemoteImageTest.cpp
class SPXRemoteImagePreLoader : public platform::foundation::Object, public SPXRemoteImageLowObserving {
public:
    using URL = platform::foundation::URL;

    static std::shared_ptr<SPXRemoteImagePreLoader> sharedPreLoader();
    static void resetForTesting();

    void requestImage(const URL& url);
    void requestImage_resizeType(const URL& url, const std::string& resizeType);
    // Forgets the preload.
    void remoteImageLow_didLoadImage_error(const std::shared_ptr<SPXRemoteImageLow>& image,
                                           const std::shared_ptr<platform::graphics::Image>& loaded,
                                           const std::optional<platform::foundation::Error>& error) override;

    // The preload kept for the URL, if any.
    std::shared_ptr<SPXRemoteImageLow> remoteImageForURL(const URL& url) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<SPXRemoteImageLow>, std::less<>> mRemoteImageDic_;
};
