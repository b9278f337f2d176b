#pragma once

#include <memory>
#include <optional>

#include "net/TQDiskCache.h"

// SPXDiskData: the persistent twin of TQDiskCache for downloads that must survive the purging of
// Caches (the font files of downloaded font packages). The same scopes, layout, file naming,
// operations, defaults and log texts (under the class name "SPXDiskData"), rooted at
// "<Application Support>/SPXDiskData". Scopes: "default" (at creation) and "fonts" (registered
// by the application at launch). A nil scope in removeDataForRemoteURL_scope names
// "TQURLImage/Stamp", which this store never registers, so such a removal finds nothing.
// Also carries the two one-time moves of an upgrade from Caches to Application Support.
// One shared object per process; thread-safe as TQDiskCache.
// Tests: tests/net/SPXDiskDataTest.cpp
class SPXDiskData : public TQDiskCache {
public:
    static std::shared_ptr<SPXDiskData> sharedDiskData();
    static std::shared_ptr<SPXDiskData> allocWithZone(void* zone = nullptr);
    std::shared_ptr<SPXDiskData> copyWithZone(void* zone = nullptr);
    static void resetForTesting();

    // Moves "<Caches>/snapora" (the histories) to "<Application Support>/snapora": nothing when
    // the source is missing; the target's parent is made first. A folder already at the target
    // is kept, and the source then stays in Caches: nothing is lost. Errors are ignored.
    static void migrateHistoryData();
    // Moves the URL's file of the disk cache's scope "fonts" to the same URL's file of this
    // store's scope "fonts"; errors ignored (a missing source, an existing target or an
    // unregistered scope on either side leave everything as it was).
    static void migrateTextData(const std::optional<URL>& url);

    // The store keeps no scaled images.
    bool setScalePNGImage_forRemoteURL_scope(const ImagePtr&, const std::optional<URL>&, const Scope&) = delete;

private:
    SPXDiskData();
};
