/*
 * Pools idle framebuffers in one flat map keyed by type text and slot number, with a second map
 * holding the next free slot of each type. A fetch waits for the processing queue, takes the
 * topmost filled slot or builds a new framebuffer, and locks it; a return is queued and fills the
 * next slot. The maps and the capture list are used only inside processing queue blocks, which
 * takes the place of a mutex. Queued blocks hold the cache weakly and do nothing once it is gone;
 * getting that weak pointer needs a cache owned by a shared_ptr.
 */
#include "gpu/RastelFramebufferCache.h"

#include <algorithm>
#include <cstdio>

#include "gpu/RastelContext.h"
#include "platform/gl/TextureCache.h"

namespace {

// The platform's memory-warning notification (any sender, delivered on the posting thread).
constexpr const char* kMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

// Slot 2 of a type ends in "-2", or in "-NOFB-2" for a texture-only type.
std::string entryKey(const std::string& typeKey, long slot) { return typeKey + "-" + std::to_string(slot); }

}  // namespace

RastelFramebufferCache::RastelFramebufferCache() = default;
RastelFramebufferCache::~RastelFramebufferCache() = default;

// The observer is added here and not in the constructor because a weak pointer to the cache exists
// only once a shared_ptr owns it. A strong capture would let the registration keep the cache
// alive.
std::shared_ptr<RastelFramebufferCache> RastelFramebufferCache::create() {
    auto cache = std::make_shared<RastelFramebufferCache>();
    std::weak_ptr<RastelFramebufferCache> weakCache = cache;
    cache->memoryWarningObserver = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        kMemoryWarningNotification, nullptr, [weakCache](const platform::foundation::Notification&) {
            if (auto strong = weakCache.lock()) strong->purgeAllUnassignedFramebuffers();
        });
    return cache;
}

std::string RastelFramebufferCache::hashForSize_textureOptions_onlyTexture(CGSize size,
                                                                          const GPUTextureOptions& options,
                                                                          bool onlyTexture) const {
    char text[160];
    // One decimal is kept, so 640.0 and 640.5 are separate types although GL gets a width of 640
    // for both.
    std::snprintf(text, sizeof text, "%.1fx%.1f-%d:%d:%d:%d:%d:%d:%d%s", size.width, size.height,
                  static_cast<int>(options.minFilter), static_cast<int>(options.magFilter),
                  static_cast<int>(options.wrapS), static_cast<int>(options.wrapT),
                  static_cast<int>(options.internalFormat), static_cast<int>(options.format),
                  static_cast<int>(options.type), onlyTexture ? "-NOFB" : "");
    return text;
}

std::shared_ptr<RastelFramebuffer> RastelFramebufferCache::fetchFramebufferForSize_textureOptions_onlyTexture(
    CGSize framebufferSize, const GPUTextureOptions& textureOptions, bool onlyTexture) {
    std::shared_ptr<RastelFramebuffer> framebufferFromCache;
    RastelRunOnProcessingQueueSync([&] {
        const std::string typeKey = hashForSize_textureOptions_onlyTexture(framebufferSize, textureOptions, onlyTexture);
        auto count = framebufferTypeCounts.find(typeKey);
        const long numberOfMatchingTextures = count == framebufferTypeCounts.end() ? 0 : count->second;
        if (numberOfMatchingTextures >= 1) {
            // Walk the slots from the top of the stack down; the first filled slot is taken.
            long currentTextureID = numberOfMatchingTextures - 1;
            // With a count of 2, slot 1 is tried first; taking it sets the count to 1, so the next
            // return fills slot 1 again. Empty slots are passed over.
            while (!framebufferFromCache && currentTextureID >= 0) {
                auto entry = framebufferCache.find(entryKey(typeKey, currentTextureID));
                if (entry != framebufferCache.end()) {
                    framebufferFromCache = std::move(entry->second);
                    framebufferCache.erase(entry);
                    framebufferTypeCounts[typeKey] = currentTextureID;
                }
                --currentTextureID;
            }
            // No slot was filled, so the count restarts and the next return uses slot 0.
            if (!framebufferFromCache) framebufferTypeCounts[typeKey] = 0;
        }
        if (!framebufferFromCache) {
            // The constructor also waits for the processing queue, so the synchronous helper has
            // to accept calls made from the queue itself.
            framebufferFromCache = std::make_shared<RastelFramebuffer>(framebufferSize, textureOptions, onlyTexture);
        }
    });
    // A new framebuffer starts at 0 and a returned one was cleared, so the caller gets one lock.
    framebufferFromCache->lock();
    return framebufferFromCache;
}

std::shared_ptr<RastelFramebuffer> RastelFramebufferCache::fetchFramebufferForSize_onlyTexture(CGSize framebufferSize,
                                                                                            bool onlyTexture) {
    return fetchFramebufferForSize_textureOptions_onlyTexture(framebufferSize, GPUTextureOptions{}, onlyTexture);
}

void RastelFramebufferCache::returnFramebufferToCache(const std::shared_ptr<RastelFramebuffer>& framebuffer) {
    // Done before the block is queued, so that it cannot wipe out the lock of a later fetch.
    framebuffer->clearAllLocks();
    std::weak_ptr<RastelFramebufferCache> weakCache = std::static_pointer_cast<RastelFramebufferCache>(shared_from_this());
    RastelRunOnProcessingQueueAsync([weakCache, framebuffer] {
        auto cache = weakCache.lock();
        if (!cache) return;
        // Rebuilt from the framebuffer's own properties, which are the values it was fetched with,
        // so the next fetch of that type finds it.
        const std::string typeKey = cache->hashForSize_textureOptions_onlyTexture(
            framebuffer->size(), framebuffer->textureOptions(), framebuffer->missingFramebuffer());
        // A type not seen before starts at 0. The count doubles as the next free slot: at 1, the
        // framebuffer goes into slot 1 and the count becomes 2.
        long& count = cache->framebufferTypeCounts[typeKey];
        cache->framebufferCache[entryKey(typeKey, count)] = framebuffer;
        ++count;
    });
}

void RastelFramebufferCache::purgeAllUnassignedFramebuffers() {
    std::weak_ptr<RastelFramebufferCache> weakCache = std::static_pointer_cast<RastelFramebufferCache>(shared_from_this());
    RastelRunOnProcessingQueueAsync([weakCache] {
        auto cache = weakCache.lock();
        if (!cache) return;
        RastelContext::useImageProcessingContext();
        // Framebuffers with no other owner are destroyed here, which releases their textures
        // before the texture cache is flushed.
        cache->framebufferCache.clear();
        // Cleared together with the map above, since leftover counts would send a fetch through
        // empty slots.
        cache->framebufferTypeCounts.clear();
        if (auto textureCache = RastelContext::sharedImageProcessingContext()->coreVideoTextureCache()) {
            textureCache->flush();
        }
    });
}

void RastelFramebufferCache::addFramebufferToActiveImageCaptureList(
    const std::shared_ptr<RastelFramebuffer>& framebuffer) {
    std::weak_ptr<RastelFramebufferCache> weakCache = std::static_pointer_cast<RastelFramebufferCache>(shared_from_this());
    RastelRunOnProcessingQueueAsync([weakCache, framebuffer] {
        // A framebuffer can be listed more than once, with one entry for each bitmap made from it.
        if (auto cache = weakCache.lock()) cache->activeImageCaptureList.push_back(framebuffer);
    });
}

void RastelFramebufferCache::removeFramebufferFromActiveImageCaptureList(
    const std::shared_ptr<RastelFramebuffer>& framebuffer) {
    std::weak_ptr<RastelFramebufferCache> weakCache = std::static_pointer_cast<RastelFramebufferCache>(shared_from_this());
    RastelRunOnProcessingQueueAsync([weakCache, framebuffer] {
        auto cache = weakCache.lock();
        if (!cache) return;
        auto& list = cache->activeImageCaptureList;
        // Erases a single entry, so a framebuffer with two bitmaps in use stays listed until the
        // second is released.
        if (auto it = std::find(list.begin(), list.end(), framebuffer); it != list.end()) list.erase(it);
    });
}

std::size_t RastelFramebufferCache::idleFramebufferCountForTesting() {
    std::size_t count = 0;
    // Reading on the queue keeps the map from changing during the count, which covers idle
    // framebuffers of all types.
    RastelRunOnProcessingQueueSync([&] { count = framebufferCache.size(); });
    return count;
}

std::size_t RastelFramebufferCache::activeImageCaptureCountForTesting() {
    std::size_t count = 0;
    RastelRunOnProcessingQueueSync([&] { count = activeImageCaptureList.size(); });
    return count;
}
