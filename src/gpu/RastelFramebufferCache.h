#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gpu/RastelFramebuffer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"

// RastelFramebufferCache: the shared pool of idle framebuffers, reached through
// RastelContext::sharedFramebufferCache(). Framebuffers are keyed by type, the text
// "<w>.<1 decimal>x<h>.<1 decimal>-<seven option values>" (with "-NOFB" for texture-only ones), and
// within a type by slot: idle framebuffers of a type form a stack, the one returned last is
// handed out first. The cache never evicts on its own; it empties on a purge, which the
// platform's memory warning ("UIApplicationDidReceiveMemoryWarningNotification") also starts.
//
// Threads: fetching, creating and reading back wait for the processing queue; returning, purging
// and the capture-list changes are queued there and return at once. Make it with create().
class RastelFramebufferCache : public platform::foundation::Object {
public:
    using CGSize = platform::graphics::Size;

    // A cache that purges itself on the memory warning.
    static std::shared_ptr<RastelFramebufferCache> create();
    RastelFramebufferCache();
    ~RastelFramebufferCache() override;

    // The most recently returned idle framebuffer of that type, or a new one; locked once.
    std::shared_ptr<RastelFramebuffer> fetchFramebufferForSize_textureOptions_onlyTexture(
        CGSize framebufferSize, const GPUTextureOptions& textureOptions, bool onlyTexture);
    std::shared_ptr<RastelFramebuffer> fetchFramebufferForSize_onlyTexture(CGSize framebufferSize, bool onlyTexture);
    // Clears the framebuffer's locks at once and puts it on top of its type's stack (queued).
    void returnFramebufferToCache(const std::shared_ptr<RastelFramebuffer>& framebuffer);
    // Drops every idle framebuffer and flushes the texture cache (queued). Framebuffers in use
    // come back later to the emptied cache.
    void purgeAllUnassignedFramebuffers();
    // Keeps framebuffers alive while a bitmap made from them is in use (queued).
    void addFramebufferToActiveImageCaptureList(const std::shared_ptr<RastelFramebuffer>& framebuffer);
    void removeFramebufferFromActiveImageCaptureList(const std::shared_ptr<RastelFramebuffer>& framebuffer);
    // The type key, e.g. "640.0x480.0-9729:9729:33071:33071:6408:32993:5121".
    std::string hashForSize_textureOptions_onlyTexture(CGSize size, const GPUTextureOptions& textureOptions,
                                                       bool onlyTexture) const;
    void printFrameBufferCache() {}

    // Idle framebuffers held (read on the processing queue).
    std::size_t idleFramebufferCountForTesting();
    std::size_t activeImageCaptureCountForTesting();

private:
    std::map<std::string, std::shared_ptr<RastelFramebuffer>> framebufferCache;
    std::map<std::string, long> framebufferTypeCounts;
    std::vector<std::shared_ptr<RastelFramebuffer>> activeImageCaptureList;
    platform::foundation::ObserverToken memoryWarningObserver;
};
