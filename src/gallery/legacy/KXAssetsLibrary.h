// KXAssetsLibrary: the older picker's model over the older assets library: listing the albums
// (regular ones, then the library-wide ones that hold assets of the picker's kind), counting
// them, loading one album into day sections on a serial queue, looking stale albums and assets
// up again; and the user's selection within its limit (marks restored by URL and album id), the
// hand-over of the picks to the picker's delegate, and the edit store (edited JPEG, filter
// index, quarter turns per asset).
// One per picker, made by the picker root through the class registry ("KXAssetsLibrary", or
// the host's "SPXAssetsLibrary" for collages).
// Threads: listing and loading answer on the main thread; the selection and the edit store are
// main-thread only. Look-ups that wait do so at most kLookupTimeout seconds, then count as not
// found, and never wait on the library's own queue.
// Tests: tests/gallery/legacy/KXAssetsLibraryTest.cpp
// Left out: a health check that does nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/photos/AssetsLibrary.h"

class KXAsset;
class KXAssetGroup;
class KXAssetSection;
class KXAssetSections;
class KXConfig;
class KXImagePickerController;

class KXAssetsGroupsDelegate {
public:
    virtual ~KXAssetsGroupsDelegate() = default;
    virtual void kxAssetsLibraryDidLoadAssetGroups(const std::vector<std::shared_ptr<KXAssetGroup>>& groups) = 0;
    virtual void kxAssetsLibraryDidLoadLazyAssetGroups(const std::vector<std::shared_ptr<KXAssetGroup>>& groups) = 0;
};

// The receiver of an album load (the thumbnails screen).
class KXAssetSectionsDelegate {
public:
    virtual ~KXAssetSectionsDelegate() = default;
    virtual void kxAssetsLibraryDidGetAssetSections(const std::shared_ptr<KXAssetSections>& sections) = 0;
};

class KXAssetsLibrary : public platform::photos::AssetsLibrary {
public:
    using Assets = std::vector<std::shared_ptr<KXAsset>>;
    using Groups = std::vector<std::shared_ptr<KXAssetGroup>>;
    static constexpr double kLookupTimeout = 2.0;
    static constexpr std::size_t kPartialLoadCount = 1000;

    explicit KXAssetsLibrary(std::shared_ptr<KXConfig> config);
    ~KXAssetsLibrary() override;
    std::string className() const override { return "KXAssetsLibrary"; }
    // Registers this class's maker under "KXAssetsLibrary" (and the host's subclass under its
    // name, see SPXAssetsLibrary).
    static void registerClass();
    static std::shared_ptr<KXAssetsLibrary> makeWithConfig(const std::shared_ptr<KXConfig>& config);

    // ---- Albums ----
    static Groups sortedAssetGroups(Groups groups);
    void loadAllAssetGroups(std::weak_ptr<KXAssetsGroupsDelegate> delegate);
    void loadLazyAssetGroupsWhenAssetExist(std::weak_ptr<KXAssetsGroupsDelegate> delegate);
    std::int32_t numberOfAssetsForGalleryGroup(KXAssetGroup& group);
    void updateGalleryGroup(KXAssetGroup& group);

    // ---- Assets ----
    void loadAllAssets_isPartiallyLoad_delegate(std::shared_ptr<KXAssetGroup> group, bool isPartiallyLoad,
                                                std::weak_ptr<KXAssetSectionsDelegate> delegate);
    void makeAssetSectionsWithAssets_totalAssetsCount_andNotifyToDelegate(const Assets& assets, std::int32_t total,
                                                                          std::weak_ptr<KXAssetSectionsDelegate> delegate);
    std::vector<std::shared_ptr<KXAssetSection>> makeAssetSections(const Assets& assets);
    std::vector<std::shared_ptr<KXAssetSection>> makeAssetSectionsWithSortedAssets(const Assets& assets);
    void updateGalleryAsset(KXAsset& asset);

    // ---- Access ----
    // Answers on the main thread: YES as soon as the camera roll can be listed, NO when refused.
    void checkAssetsLibraryAccessable(std::function<void(bool)> answer);

    // ---- Selection ----
    virtual bool toggleAssetSelection(const std::shared_ptr<KXAsset>& asset);
    // Marks the record selected exactly when a record of the same pick (isSamePick) is selected.
    void refreshSelectedState(KXAsset& asset);
    static void refreshSelectedState_selectedAssets(KXAsset& asset, const Assets& selected);
    std::uint32_t getSelectionCountOfGroup(const std::string& groupPersistentID) const;
    virtual std::uint32_t getCountOfSelectedAssets() const { return static_cast<std::uint32_t>(selectedAssets_.size()); }
    void resetSelectedAssets() { selectedAssets_.clear(); }
    Assets& selectedAssets() { return selectedAssets_; }

    // ---- Results ----
    virtual bool didFinishPicking(KXImagePickerController* picker);
    void didCancelPicking(KXImagePickerController* picker);
    void didSelectOverPlayTimeVideo(KXImagePickerController* picker);
    void didReachMaxLimit(KXImagePickerController* picker);

    // ---- Edit store (only with the configuration's usingEdit) ----
    static std::optional<std::string> keyForDictionaryWithAssetURL_persistentID(
        const std::optional<platform::foundation::URL>& url, const std::optional<std::string>& persistentID);
    bool setEditedImage_forAssetURL_persistentID(const std::shared_ptr<platform::graphics::Image>& image,
                                                 const std::optional<platform::foundation::URL>& url,
                                                 const std::optional<std::string>& persistentID);
    std::optional<std::string> editedFilePathForAssetURL_persistentID(const std::optional<platform::foundation::URL>& url,
                                                                      const std::optional<std::string>& persistentID) const;
    void removeEditedFilePathForAssetURL_persistentID(const std::optional<platform::foundation::URL>& url,
                                                      const std::optional<std::string>& persistentID);
    void removeEditedFiles();
    void saveEditInfoFromAsset(const KXAsset& asset);
    void loadEditInfoToAsset(KXAsset& asset) const;
    bool checkEditedForAsset(KXAsset& asset) const;

    const std::shared_ptr<KXConfig>& pickerConfig() const { return config_; }
    // The queue album loads run on, one after another.
    const std::shared_ptr<platform::dispatch::DispatchQueue>& assetsUpdatingQueue() const { return updatingQueue_; }

protected:
    // Two records are the same pick when their URLs and album ids are equal.
    virtual bool isSamePick(const KXAsset& a, const KXAsset& b) const;

    std::shared_ptr<KXConfig> config_;
    Assets selectedAssets_;

private:
    bool onLibraryQueue() const;
    void makeAssetSection(std::int64_t first, std::int64_t last, const Assets& assets,
                          const std::vector<std::string>& labels, std::vector<std::shared_ptr<KXAssetSection>>& sections);
    bool takesAsset(const platform::photos::AssetsLibraryAsset& asset) const;

    std::optional<std::map<std::string, std::string>> editedImagePathDictionary_;
    std::optional<std::map<std::string, std::uint32_t>> filterInfoDictionary_;
    std::optional<std::map<std::string, std::uint32_t>> rotateInfoDictionary_;
    // Listing stamps: only the newest listing of each kind may finish.
    std::shared_ptr<std::atomic<std::uint64_t>> lastRefreshedDateForGroups_;
    std::shared_ptr<std::atomic<std::uint64_t>> lastRefreshedDateForLazyAssetGroups_;
    std::shared_ptr<platform::dispatch::DispatchQueue> updatingQueue_;
};
