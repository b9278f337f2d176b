// SPXStickerManager: the undo stack of a sticker canvas, at most 31 whole-canvas snapshots; a pop
// gives fresh copies of the state below the newest.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editkit/SPXStickerLayerHistory.h"
#include "foundation/SPXBaseManager.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class SPXStickerManager;

class SPXStickerManagerDelegate {
public:
    virtual ~SPXStickerManagerDelegate() = default;
    // The stack depth after a push or pop.
    virtual void stickerManager_layerHistoryDidChangeWithCount(SPXStickerManager* manager, std::uint32_t count) {
        (void)manager, (void)count;
    }
};

// The undo snapshots of the sticker canvas, as the editor and the hub use them. Its base hands
// out the older local store's contexts, which it does not use.
class SPXStickerManager : public SPXBaseManager {
public:
    using Layers = SPXStickerLayerHistory::Layers;
    static constexpr std::size_t kMaxHistories = 31;

    SPXStickerManager();
    std::string className() const override { return "SPXStickerManager"; }

    void pushLayers(const Layers& layers);
    // nullopt when the stack is empty (no delegate call).
    std::optional<Layers> popLayers();
    void clearHistories();
    std::uint32_t layerHistoryCount() const { return static_cast<std::uint32_t>(layerHistories_.size()); }
    // The first layer of the new list that differs from the old list at its index, or nullptr.
    static std::shared_ptr<platform::ui::Layer> getChangedLayer_withNewLayer(const Layers& oldLayers,
                                                                             const Layers& newLayers);

    void setDelegate(const std::shared_ptr<SPXStickerManagerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXStickerManagerDelegate> delegate() const { return delegate_.lock(); }

    // ---- The start sticker catalogue ----
    // The loaded stickers and the recent ones of a database store; the app loads neither, so both
    // stay none and the recent count comes from the stored list.
    const std::optional<platform::foundation::Array>& stickers() const { return stickers_; }
    const std::optional<platform::foundation::Array>& recentStickers() const { return recentStickers_; }
    bool isUsingSQLite() const { return isUsingSQLite_; }
    // The database's recent count, else the entries of the stored recent list
    // ("_marlo_recent_stickers"), at most 20.
    std::size_t numberOfRecentStickers() const;
    // The first entry of the bundled start catalogue's "data" whose "id", read as an integer, is
    // the id; nullopt when none is (or the catalogue cannot be read).
    static std::optional<platform::foundation::Dictionary> bundleDictionaryForStickerID(std::uint32_t stickerId);
    void clearStickers() { stickers_.reset(); }

private:
    void report();
    std::vector<std::shared_ptr<SPXStickerLayerHistory>> layerHistories_;
    std::weak_ptr<SPXStickerManagerDelegate> delegate_;
    std::optional<platform::foundation::Array> stickers_;
    std::optional<platform::foundation::Array> recentStickers_;
    bool isUsingSQLite_ = false;
};
