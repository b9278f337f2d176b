#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform::graphics {
class Image;
}
class SPXURLConnectionOperation;

// SPXRemoteDeco: the older single-image preloader. Only its queue switch is still used: the root
// router suspends the class-level preload queue (two downloads at a time) while there is no
// network. preLoadImageWithURL_withScope makes one instance per pending "<scope>/<URL>": a cached
// image is taken from TQDiskCache at once; otherwise a low-priority download is queued whose data
// is stored in the cache when it arrives (a 404 or a failure stores nothing). The table of
// pending instances owns them until their download reports. Releasing an instance cancels its
// download. Observers are only recorded; nothing tells them.
// Tests: tests/net/SPXRemoteDecoPreLoaderTest.cpp
class SPXRemoteDeco : public platform::foundation::Object {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    static void preLoadImageWithURL_withScope(const std::optional<platform::foundation::URL>& url,
                                              const std::string& scope);
    static void suspendPreloadQueue(bool suspend);
    static bool isPreloadQueueSuspendedForTesting();
    static std::size_t pendingCountForTesting();
    // Cancels the downloads and empties the table.
    static void resetForTesting();

    SPXRemoteDeco() = default;
    ~SPXRemoteDeco() override;
    std::string className() const override { return "SPXRemoteDeco"; }
    std::string description() const;

    // YES with the cached image taken; NO with a download queued.
    bool setPreloadURL_withScope(const platform::foundation::URL& url, const std::string& scope);
    // The download's result method.
    void operation_data_error(SPXURLConnectionOperation& operation, const std::optional<platform::foundation::Value>& data,
                              const std::optional<platform::foundation::Error>& error);
    void keepConnection();
    bool isKeepingConnection() const { return mKeepConnection; }
    void addObserver(std::uintptr_t observer) { mObservers.insert(observer); }
    void removeObserver(std::uintptr_t observer) { mObservers.erase(observer); }
    void callbackObservers() {}
    const std::shared_ptr<SPXURLConnectionOperation>& operation() const { return mOperation; }
    void setOperation(std::shared_ptr<SPXURLConnectionOperation> operation);
    const ImagePtr& image() const { return mImage; }
    const std::optional<platform::foundation::Error>& error() const { return mError; }
    const std::optional<platform::foundation::URL>& url() const { return mURL; }

private:
    std::optional<platform::foundation::URL> mURL;
    std::string mScope;
    ImagePtr mImage;
    std::optional<platform::foundation::Error> mError;
    std::shared_ptr<SPXURLConnectionOperation> mOperation;
    std::set<std::uintptr_t> mObservers;
    bool mKeepConnection = false;
};
