// The viewer's pieces without a library: page zoom limits, centring and double-tap offsets, the
// three data sources' index mapping, and the bottom bar's buttons by configuration.
#include <gtest/gtest.h>

#include "GalleryFixtures.h"
#include "gallery/SPXGalleryAssetsDataController.h"
#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryCollageInfo.h"
#include "gallery/SPXGalleryConfig.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryErrorView.h"
#include "gallery/SPXGalleryPhotoBars.h"
#include "gallery/SPXGalleryPhotoScrollView.h"
#include "gallery/SPXGalleryPhotoViewDataSource.h"
#include "platform/dispatch/RunLoop.h"
#include "support/Waits.h"

namespace {

using Page = SPXGalleryPhotoScrollView;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

TEST(SPXGalleryPhotoScrollView, ZoomLimitsFitThePhotoAndAllowFourTimesOrTwiceTheFit) {
    struct Case {
        Size page, image;
        double minimum, maximum;
    };
    const Case cases[] = {
        {{320, 568}, {320, 568}, 1, 4},     // exactly the page
        {{320, 568}, {160, 284}, 2, 4},     // half the page: twice the fit
        {{320, 568}, {100, 50}, 3.2, 6.4},  // small: the maximum is twice the fit
        {{320, 568}, {3200, 1000}, 0.1, 4}, // panorama: fitted by width
        {{320, 568}, {0.5, 0.5}, 1280, 2560},  // below one point: the fit doubled again
    };
    for (const auto& c : cases) {
        const auto limits = Page::zoomLimits(c.page, c.image);
        EXPECT_NEAR(limits.minimum, c.minimum, 1e-5) << c.image.width;
        EXPECT_NEAR(limits.maximum, c.maximum, 1e-5) << c.image.width;
    }
}

TEST(SPXGalleryPhotoScrollView, CentringInsetsAndDoubleTapOffsets) {
    // A panorama fitted by width sits in the middle of the page.
    const auto inset = Page::centeringInset({320, 568}, {3200, 1000}, 0.1);
    EXPECT_EQ(inset.left, 0);
    EXPECT_EQ(inset.top, 234);
    EXPECT_EQ(inset.bottom, 234);
    // Zoomed in beyond the page: no top or left inset, negative far insets.
    const auto zoomed = Page::centeringInset({320, 568}, {320, 568}, 2);
    EXPECT_EQ(zoomed.top, 0);
    EXPECT_EQ(zoomed.left, 0);
    EXPECT_EQ(zoomed.right, -320);
    EXPECT_EQ(zoomed.bottom, -568);

    // A fitted photo of the page's size: the tapped centre comes to the centre at twice the scale.
    EXPECT_EQ(Page::zoomInOffset({160, 284}, {320, 568}, {320, 568}, 1, 2), (Point{160, 284}));
    // Near a corner: clamped to 0, and to the far edge.
    EXPECT_EQ(Page::zoomInOffset({5, 5}, {320, 568}, {320, 568}, 1, 2), (Point{0, 0}));
    EXPECT_EQ(Page::zoomInOffset({315, 560}, {320, 568}, {320, 568}, 1, 2), (Point{320, 568}));
    // A fitted panorama doubled is still lower than the page: the vertical offset is half the shortfall, negative.
    const auto panorama = Page::zoomInOffset({160, 284}, {320, 568}, {3200, 1000}, 0.1, 0.2);
    EXPECT_DOUBLE_EQ(panorama.y, (0.2 * 1000 - 568) / 2);
    EXPECT_DOUBLE_EQ(panorama.x, 160);
}

TEST(SPXGalleryPhotoScrollView, TheSamePhotoOrImageGivenAgainChangesNothing) {
    class Counting : public SPXGalleryPhotoScrollViewDelegate {
    public:
        void preloadAssets(std::size_t) override {}
        void loadFullScreenImageAtIndex(std::size_t) override { ++full; }
        void loadThumbnailImageAtIndex(std::size_t) override { ++thumbnails; }
        void cancelPreloadQueue() override {}
        int thumbnails = 0, full = 0;
    };
    auto delegate = std::make_shared<Counting>();
    auto page = Page::create(Rect(0, 0, 320, 568));
    page->updateViewWithAsset_delegate_instantly(gallerytest::wrap("a"), delegate, true);
    EXPECT_EQ(delegate->thumbnails, 1);
    EXPECT_EQ(delegate->full, 1);
    // A new wrapper of the same library photo: the page keeps what it shows.
    page->updateViewWithAsset_delegate_instantly(gallerytest::wrap("a", std::string("album")), delegate, true);
    EXPECT_EQ(delegate->thumbnails, 1);
    page->updateViewWithAsset_delegate_instantly(gallerytest::wrap("b"), delegate, true);
    EXPECT_EQ(delegate->thumbnails, 2);

    auto bitmap = platform::graphics::Bitmap::createFilled(40, 30, 0xFF808080u);
    auto image = platform::graphics::Image::imageWithCGImage(bitmap);
    page->displayFullImage(image);
    auto view = page->imageView();
    ASSERT_NE(view, nullptr);
    page->displayFullImage(image);
    EXPECT_EQ(page->imageView(), view);  // the same image: no new image view
    page->displayFullImage(nullptr);
    EXPECT_EQ(page->image(), image);
    // A display for another index is dropped.
    page->displayThumbnailImage_atIndex(platform::graphics::Image::imageWithCGImage(bitmap), 5);
    EXPECT_EQ(page->image(), image);
    // The error page covers the page, has no image view and ignores double taps; the next full
    // image hides it again.
    EXPECT_TRUE(page->errorView()->isHidden());
    page->showError(platform::foundation::Error("SPXGalleryErrorDomain", -1));
    EXPECT_TRUE(page->isShowingError());
    EXPECT_EQ(page->imageView(), nullptr);
    page->layoutIfNeeded();
    EXPECT_EQ(page->errorView()->frame(), page->bounds());
    EXPECT_EQ(page->errorView()->error()->code, -1);
    page->onDoubleTapped({10, 10});
    EXPECT_EQ(page->imageView(), nullptr);
    page->displayFullImage(image);
    EXPECT_FALSE(page->isShowingError());
    EXPECT_NE(page->imageView(), nullptr);
}

// The recent-photo button's viewer opens on the newest photo alone at index 0; the album loaded
// behind moves it to the photo's index there while the full image may still be on its way. The
// thumbnail shows fitted and centred meanwhile, the page asks for the full image again under the
// new index (the old one's answer is dropped), and that image then replaces the thumbnail.
TEST(SPXGalleryPhotoScrollView, AThumbnailShowsCentredAndTheFullImageFollowsAMoveToAnotherIndex) {
    class Counting : public SPXGalleryPhotoScrollViewDelegate {
    public:
        void preloadAssets(std::size_t) override {}
        void loadFullScreenImageAtIndex(std::size_t index) override { fullAsked.push_back(index); }
        void loadThumbnailImageAtIndex(std::size_t) override {}
        void cancelPreloadQueue() override {}
        std::vector<std::size_t> fullAsked;
    };
    auto delegate = std::make_shared<Counting>();
    auto page = Page::create(Rect(0, 0, 320, 568));
    // Where the picture lies on the page: the image view's frame less the scroll offset.
    auto shown = [&] {
        const auto frame = page->imageView()->frame();
        return Rect(frame.origin.x - page->contentOffset().x, frame.origin.y - page->contentOffset().y, frame.size.width,
                    frame.size.height);
    };
    // A 3:4 photo fitted to the page: 320 x 426.7 points, 70.7 from the top.
    auto expectFittedAndCentred = [&](const char* what) {
        ASSERT_NE(page->imageView(), nullptr) << what;
        const Rect place = shown();
        EXPECT_NEAR(place.origin.x, 0, 1) << what;
        EXPECT_NEAR(place.origin.y, 70.7, 1) << what;
        EXPECT_NEAR(place.size.width, 320, 1) << what;
        EXPECT_NEAR(place.size.height, 426.7, 1) << what;
        EXPECT_NEAR(page->contentSize().height, 426.7, 1) << what;
    };

    page->setIndex(0);
    page->updateViewWithAsset_delegate_instantly(gallerytest::wrap("shot", std::nullopt, 2448, 3264), delegate, true);
    ASSERT_EQ(delegate->fullAsked, (std::vector<std::size_t>{0}));
    auto thumbnail = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(60, 80, 0xFF804020u));
    page->displayThumbnailImage_atIndex(thumbnail, 0);
    ASSERT_TRUE(page->isShowingThumbnail());
    expectFittedAndCentred("the thumbnail");

    // Moved to index 2 of the album with only the thumbnail shown: asked again there.
    page->setIndex(2);
    page->updateViewWithAsset_delegate_instantly(gallerytest::wrap("shot", std::string("album"), 2448, 3264), delegate, true);
    EXPECT_EQ(delegate->fullAsked, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(page->image(), thumbnail);  // no blank page meanwhile
    auto full = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(480, 640, 0xFF804020u));
    page->displayFullScreenImageOnMainThread_atIndex(full, 0);  // the old index's answer
    page->displayFullScreenImageOnMainThread_atIndex(full, 2);
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return page->image() == full; }, snapora::testing::kHangLimit));
    EXPECT_FALSE(page->isShowingThumbnail());
    expectFittedAndCentred("the full image");

    // Shown in full, a further move keeps the image and asks nothing.
    page->setIndex(3);
    page->updateViewWithAsset_delegate_instantly(gallerytest::wrap("shot", std::string("other"), 2448, 3264), delegate, true);
    EXPECT_EQ(delegate->fullAsked.size(), 2u);
    EXPECT_EQ(page->image(), full);
}

TEST(SPXGalleryErrorView, CentresTheIconAndTextAsOneBlock) {
    auto view = SPXGalleryErrorView::create();
    ASSERT_NE(view->errorIconImageView()->image(), nullptr);  // the gallery bundle's "error_icon"
    view->setFrame(Rect(0, 0, 320, 480));
    // No text yet: nothing is laid out.
    view->errorIconImageView()->setFrame(Rect(0, 0, 60, 60));
    view->layoutIfNeeded();
    EXPECT_EQ(view->errorIconImageView()->frame().origin, Point(0, 0));
    EXPECT_EQ(view->descriptionLabel()->frame().size, Size(0, 0));

    view->setHidden(true);
    view->showError(platform::foundation::Error("any", 3));
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(view->descriptionLabel()->text(), "A temporary problem occurred. Please try again later.");
    view->layoutIfNeeded();
    const Rect icon = view->errorIconImageView()->frame(), text = view->descriptionLabel()->frame();
    EXPECT_EQ(icon.size, Size(60, 60));
    EXPECT_DOUBLE_EQ(icon.origin.x, 130);
    EXPECT_DOUBLE_EQ(icon.origin.y, (480 - (text.size.height + 60 + 15)) / 2);
    EXPECT_DOUBLE_EQ(text.origin.y, icon.origin.y + 60 + 15);
    // Wrapped with at least 30 points on each side, centred.
    EXPECT_LE(text.size.width, 260);
    EXPECT_GT(text.size.height, view->descriptionLabel()->font()->lineHeight());
    EXPECT_DOUBLE_EQ(text.origin.x, (320 - text.size.width) / 2);
}

TEST(SPXGalleryPhotoViewDataSource, SelectedAndPreviewSourcesMapIndexes) {
    using gallerytest::wrap;
    SPXGalleryPhotoViewSelectedAssetsDataSource selected({wrap("s0"), wrap("s1"), wrap("s2")}, {wrap("p0"), wrap("p1")});
    EXPECT_EQ(selected.numberOfSections(), 1u);
    EXPECT_EQ(selected.numberOfAssets(), 5u);
    EXPECT_EQ(selected.assetAtIndex(1)->originalAsset()->localIdentifier(), "p1");
    EXPECT_EQ(selected.assetAtIndex(2)->originalAsset()->localIdentifier(), "s0");
    EXPECT_EQ(selected.assetAtIndex(5), nullptr);
    EXPECT_EQ(selected.assetAtIndexPath(platform::ui::IndexPath(0, 4))->originalAsset()->localIdentifier(), "s2");
    EXPECT_EQ(selected.indexPathOfAssetAtIndex(3), platform::ui::IndexPath(0, 3));

    auto one = wrap("only");
    SPXGalleryPhotoViewPreviewDataSource preview(one);
    EXPECT_EQ(preview.numberOfAssets(), 1u);
    EXPECT_EQ(preview.assetAtIndex(7), one);
    EXPECT_EQ(preview.assetAtIndexPath(platform::ui::IndexPath(2, 3)), one);
    EXPECT_EQ(preview.indexOfAssetByIndexPath(platform::ui::IndexPath(2, 3)), 0u);
    EXPECT_FALSE(preview.canRemoveAssets());
}

TEST(SPXGalleryPhotoViewDataSource, TheSelectedSourceIsASnapshotOfTheSelection) {
    SPXGalleryAssetsSelectionManager::resetForTesting();
    // The photos exist only in memory, with no picture to decode.
    SPXGalleryAssetsSelectionManager::setOpenCheckForTesting([](const SPXAsset&) { return true; });
    struct OpenCheckBack {
        ~OpenCheckBack() { SPXGalleryAssetsSelectionManager::setOpenCheckForTesting(nullptr); }
    } openCheckBack;
    auto manager = SPXGalleryAssetsSelectionManager::sharedInstance();
    auto a = gallerytest::wrap("a");
    ASSERT_TRUE(manager->toggleSelectionOfAsset_fromPicker(a, nullptr));
    SPXGalleryPhotoViewSelectedAssetsDataSource snapshot;
    manager->toggleSelectionOfAsset_fromPicker(gallerytest::wrap("b"), nullptr);
    EXPECT_EQ(snapshot.numberOfAssets(), 1u);
    EXPECT_EQ(snapshot.assetAtIndex(0), a);
    SPXGalleryAssetsSelectionManager::resetForTesting();
}

}  // namespace

namespace {

// The viewer's deletion and the library's change report may reach the list in either order: the
// photo leaves by its identifier, once, and never takes a neighbour with it.
TEST(SPXGalleryPhotoViewDataSource, ADeletedPhotoLeavesByIdentifierOnce) {
    auto collection = gallerytest::filled(gallerytest::album("trips", "Trips"), "t", 4);
    auto controller = SPXGalleryAssetsDataController::initWithAssetCollection(collection);
    SPXGalleryPhotoViewAssetsDataSource source(controller);
    auto ids = [&] {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < source.numberOfAssets(); ++i)
            names.push_back(source.assetAtIndex(i)->originalAsset()->localIdentifier());
        return names;
    };
    // The change report came first: the photo is gone already and nothing more leaves.
    auto deleted = collection->assetAtIndex(1);
    auto without = *collection->assets();
    without.erase(without.begin() + 1);
    collection->setAssets(without);
    EXPECT_FALSE(source.removeAsset(deleted));
    EXPECT_EQ(ids(), (std::vector<std::string>{"t-0", "t-2", "t-3"}));
    // The viewer came first: the photo leaves wherever it stands now, once.
    auto next = collection->assetAtIndex(1);
    EXPECT_TRUE(source.removeAsset(next));
    EXPECT_FALSE(source.removeAsset(next));
    EXPECT_EQ(ids(), (std::vector<std::string>{"t-0", "t-3"}));
}

}  // namespace
