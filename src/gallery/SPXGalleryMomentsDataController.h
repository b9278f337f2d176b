// SPXGalleryMomentsDataController: the camera roll by moments, one section per moment (empty
// moments stay as empty sections), each headed by its date and count. Fetches on the base's
// queue, in one pass over one state of the library (the moments and every still photo, each
// moment's photos the next run of the photo list, so the pass costs the library once whatever
// the number of moments), and follows library changes: a change that touches the moments
// refetches them on the queue, which diffs the sections and the photos of the sections that
// stayed against the list handed over before (the one the screen holds when the new one reaches
// it: hand-overs arrive in order and the viewer's deletion leaves the list to the library's
// report), so the record names exactly what moved (nil when kept sections or photos changed
// order) and the main thread only swaps the lists. A pass whose screen went (nobody else holds
// the controller) stops. Photos are wrapped without an album identifier.
// Tests: tests/gallery/SPXGalleryMomentsDataControllerTest.cpp
#pragma once

#include "gallery/SPXGalleryBaseAssetsDataController.h"
#include "gallery/SPXMomentList.h"
#include "platform/photos/AssetCollection.h"
#include "platform/photos/FetchResult.h"

class SPXGalleryMomentsDataController : public SPXGalleryBaseAssetsDataController {
public:
    using Moments = SPXMomentList::Moments;

    // initWithAssetCollection: with the camera-roll entry (observing the library from the start).
    static std::shared_ptr<SPXGalleryMomentsDataController> initWithAssetCollection(
        std::shared_ptr<SPXAssetCollection> collection);
    explicit SPXGalleryMomentsDataController(std::shared_ptr<SPXAssetCollection> collection)
        : SPXGalleryBaseAssetsDataController(std::move(collection)) {}

    std::size_t numberOfSections() const override;
    std::size_t numberOfAssetsInsection(std::size_t section) const override;
    std::size_t numberOfAssets() const override;
    // {"date", "location", "count"}; nullopt outside the list.
    std::optional<platform::foundation::Dictionary> infoOfSection(std::size_t section) const override;
    std::shared_ptr<SPXAsset> assetAtIndexPath(const IndexPath& indexPath) const override;
    std::shared_ptr<SPXAsset> assetAtIndex(std::size_t index) const override;
    std::size_t indexOfAssetAtIndexPath(const IndexPath& indexPath) const override;
    std::optional<IndexPath> indexPathOfAssetAtIndex(std::size_t index) const override;
    // The list follows the library: the viewer's deletion arrives as a library change.
    void removeAssetAtIndex(std::size_t index) override { (void)index; }

    void fetchAssets() override;
    void photoLibraryDidChange(const platform::photos::PhotoLibraryChange& change) override;

    // The header text of a moment: its start date, with " ~ <day>" when it ends on another day.
    static std::string dateTextOfMoment(const platform::photos::AssetCollection& moment);
    // The record turning one moment list into the other; nullptr when a reload is needed.
    static std::shared_ptr<SPXAssetsChange> diffMoments(const Moments& before, const Moments& after,
                                                        const std::set<std::string>& changed);

private:
    std::shared_ptr<SPXMomentList> momentList() const;
    void setupSPXMomentList(const std::set<std::string>& changed, bool fullFetch);
    void handOverMoments(Moments moments, std::shared_ptr<SPXAssetsChange> change, std::set<std::string> changed,
                         bool fullFetch);

    mutable std::mutex listMutex_;
    std::shared_ptr<SPXMomentList> momentList_ = std::make_shared<SPXMomentList>();
    // Fetch queue only.
    std::shared_ptr<platform::photos::FetchResult<platform::photos::AssetCollection>> momentsFetchResult_;
    Moments lastHandedOver_;
};
