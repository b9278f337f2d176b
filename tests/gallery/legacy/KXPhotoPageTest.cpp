// The older viewer's zoomable page: the fit rule (filling the page when the two fit scales nearly
// agree), the double tap in and out, the rotated thumbnail's frame, a delivered image for an index
// the page no longer shows, the paging view that refuses a jump back to x = 0, and the page's
// progress overlay (fill width, visibility, places).
#include <gtest/gtest.h>

#include <vector>

#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXPhotoPagingScrollView.h"
#include "gallery/legacy/KXPhotoScrollView.h"
#include "gallery/legacy/KXProgressBar.h"
#include "gallery/legacy/KXProgressView.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;

// The image has scale 1, so its size in points equals its pixels. The page does its own conversion
// to the screen's scale.
std::shared_ptr<Image> picture(int width, int height) {
    return Image::imageWithCGImage(Bitmap::createFilled(width, height, 0xff808080), 1);
}

// Notes each request for a full image but delivers nothing, so a test decides when the image
// arrives by handing it to the page itself.
class Viewer : public KXPhotoScrollViewDelegate {
public:
    std::vector<std::uint32_t> loads, stops;
    void preloadAssets(std::uint32_t) override {}
    void loadFullScreenImageAtIndex(std::uint32_t index) override { loads.push_back(index); }
    void cancelPreloadQueue() override {}
    void startLoadingIndicator(std::uint32_t) override {}
    void stopLoadingIndicator(std::uint32_t index) override { stops.push_back(index); }
};

// Every test here starts from a 320 x 480 page placed in a window; the scales, insets and places
// expected below are worked out from that size.
class KXPhotoPageTest : public viewtest::UITest {
protected:
    std::shared_ptr<KXPhotoScrollView> page = KXPhotoScrollView::initWithBundleName("VomoGallery.bundle");
    std::shared_ptr<Viewer> viewer = std::make_shared<Viewer>();
    void SetUp() override {
        // The base set-up comes first because the page is added to the window that the base class
        // provides.
        UITest::SetUp();
        page->setFrame(Rect(0, 0, 320, 480));
        window->addSubview(page);
    }
};

TEST_F(KXPhotoPageTest, NearlyMatchingProportionsFillThePageAndOthersFitWithBands) {
    // Pixel sizes; the page shows them at the screen's scale 2 (a 640-pixel width is 320 points).
    struct Case {
        int width, height;
        float minimum;
    } cases[] = {
        {640, 950, 1.010526f},  // fit scales 1 and 1.0105: apart by less than 4 / 320, fills
        {640, 971, 1.0f},       // fit scales 1 and 0.9887: apart by 0.0113, just under 4 / 320: fills
        {640, 974, 0.985626f},  // fit scales 1 and 0.9856: apart by 0.0144, just over 4 / 320: fits
        {640, 1000, 0.96f},     // apart by 0.04: fits, bands left and right
        {1600, 400, 0.4f},      // a panorama: fitted to the width
    };
    // One page serves all rows, so each set-up must replace the zoom, inset and offset left by the
    // previous picture. For 640 x 950 the picture is 320 x 475 points, with fit scales 1 and 480 /
    // 475 = 1.0105. They nearly agree, so the larger is taken and the width grows to 323, slightly
    // past the page. For 640 x 1000 the scales are 1 and 0.96, and the smaller is taken.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        page->setupViewWithImage_delegate(picture(c.width, c.height), viewer);
        EXPECT_NEAR(page->minimumZoomScale(), c.minimum, 1e-4);
        EXPECT_FLOAT_EQ(page->maximumZoomScale(), 4.0f);
        EXPECT_FLOAT_EQ(page->zoomScale(), page->minimumZoomScale());
        const float W = std::round(c.width / 2.0f * page->zoomScale());
        const float H = std::round(c.height / 2.0f * page->zoomScale());
        EXPECT_EQ(page->contentSize().width, W);
        // A picture larger than the page gives a negative gap, which is cut to 0. The panorama is
        // 800 x 200 points at 0.4, so 80 high, and gets (480 - 80) / 2 = 200 above it.
        EXPECT_EQ(page->contentInset().top, std::round(std::max(0.0f, (480 - H) / 2))) << "centred";
        EXPECT_EQ(page->contentInset().left, std::round(std::max(0.0f, (320 - W) / 2)));
        // Scrolled to the inset's corner: the picture shows in the page's middle, not at its top.
        EXPECT_EQ(page->contentOffset().x, -page->contentInset().left);
        EXPECT_EQ(page->contentOffset().y, -page->contentInset().top);
    }
}

// Follows one page through its states: thumbnail, full image, error. Only in the middle one may a
// double tap change the zoom. Each tap is followed by a run of the loop long enough for a zoom to
// finish, so an unchanged scale means that no zoom took place.
TEST_F(KXPhotoPageTest, DoubleTapZoomsToTwiceTheFitAndBackOnlyWithTheFullImage) {
    auto asset = std::make_shared<KXAsset>();
    asset->setWidth(640);
    asset->setHeight(960);
    asset->setThumbnailForEnd(picture(64, 96));
    page->setupViewWithAsset_delegate_instantly(asset, viewer, true);
    EXPECT_EQ(page->loadState(), 0) << "the thumbnail while the full image loads";
    // Showing the thumbnail has to ask for the full image exactly once, under index 0, as the test
    // has not given the page another index.
    EXPECT_EQ(viewer->loads, std::vector<std::uint32_t>{0});
    const float thumbnailScale = page->zoomScale();
    page->onDoubleTapped({160, 240});
    run(1);
    EXPECT_FLOAT_EQ(page->zoomScale(), thumbnailScale) << "no zoom on the thumbnail";

    page->setFullScreenImageOnMainThread_index(picture(640, 960), 0);
    // The delivery takes effect on the main loop, so the load state is read only after the loop
    // has run.
    run(0.1);
    ASSERT_EQ(page->loadState(), 2);
    const float fit = page->minimumZoomScale();
    // 640 x 960 pixels are 320 x 480 points, exactly the page, so the fit is 1 and a double tap
    // goes to 2, within the maximum of 4.
    EXPECT_FLOAT_EQ(fit, 1.0f);
    page->onDoubleTapped({160, 240});
    run(1);
    EXPECT_NEAR(page->zoomScale(), 2 * fit, 1e-4);
    page->onDoubleTapped({160, 240});
    run(1);
    EXPECT_NEAR(page->zoomScale(), fit, 1e-4);
    EXPECT_EQ(page->contentInset().top, 0);

    // The page is back at the fit here, so a tap that still worked would show as a scale of 2.
    page->showError_delegate(platform::foundation::Error("KXErrorDomain", 1), {});
    page->onDoubleTapped({160, 240});
    run(1);
    EXPECT_NEAR(page->zoomScale(), fit, 1e-4) << "not under the error view";
}

TEST_F(KXPhotoPageTest, RotatedThumbnailFrameAndAnImageForAnotherIndexIsDropped) {
    auto asset = std::make_shared<KXAsset>();
    asset->setWidth(1200);
    asset->setHeight(1600);
    // One quarter turn swaps the sides: 1200 x 1600 pixels are 600 x 800 points, shown as 800 x
    // 600. The size comes from the asset, not from the 120 x 160 thumbnail.
    asset->setRotateCount(1);
    asset->setThumbnailForEnd(picture(120, 160));
    page->setIndex(3);
    page->setupViewWithAsset_delegate_instantly(asset, viewer, true);
    ASSERT_TRUE(page->imageView());
    EXPECT_EQ(page->imageView()->bounds().size.width, 800) << "before the zoom to fit";
    EXPECT_EQ(page->imageView()->bounds().size.height, 600);

    auto late = picture(1200, 1600);
    // The image for 3 is handed over while the page still shows 3, and the index changes before
    // the loop runs. The index must therefore be compared when the image is applied; a check at
    // hand-over alone would let the old picture onto the reused page.
    page->setFullScreenImageOnMainThread_index(late, 3);
    page->setIndex(7);  // reused before the image for 3 arrives
    page->setupViewWithAsset_delegate_instantly(asset, viewer, true);
    run(0.1);
    EXPECT_NE(page->image(), late);
    EXPECT_EQ(page->loadState(), 0);
}

TEST(KXProgressBar, FillWidthFollowsTheInsetTrack) {
    struct Row {
        // The track is 5 points in from each end, so 160 leaves 150 and half of it is 75. A width
        // of 160.7 gives 75.35, cut to whole points. A width of 10 leaves no track, and progress 2
        // is held to the full 150.
        float width, progress, fill;
    } rows[] = {{160, 0.5f, 75}, {160, 1, 150}, {160, 0, 0}, {160.7f, 0.5f, 75}, {10, 1, 0}, {160, 2, 150}};
    for (const auto& row : rows) {
        const auto fill = KXProgressBar::fillRectForRect_progress(Rect(0, 0, row.width, 12), row.progress);
        EXPECT_EQ(fill.size.width, row.fill) << row.width << " at " << row.progress;
        EXPECT_EQ(fill.origin.x, 5);
        EXPECT_EQ(fill.origin.y, 4);
        if (row.fill > 0) { EXPECT_EQ(fill.size.height, 4); }
    }
}

TEST_F(KXPhotoPageTest, ProgressBarDrawsADarkTrackAndAWhiteFillFromItsArtwork) {
    auto bar = std::make_shared<KXProgressBar>(Rect(0, 0, 160, 12));
    bar->setProgress(0.5f);  // a fill 75 points wide from x 5, y 4 to 8
    auto context = platform::graphics::BitmapContext::createImageContext(platform::graphics::Size(160, 12), false, 1);
    bar->layer()->renderInContext(*context);
    const auto bitmap = context->makeImage();
    ASSERT_TRUE(bitmap);
    auto argb = [&](int x, int y) { return bitmap->pixelAt(x, y); };
    // The context has scale 1, so points are pixels. The fill runs from x 5 to 80: x 40 lies in it
    // and x 120 lies on the bare track. Colours are read as ARGB, with alpha in the top byte and
    // red below it.
    const std::uint32_t fill = argb(40, 6), track = argb(120, 6);
    EXPECT_GE(fill >> 24, 250u) << "the fill is opaque";
    EXPECT_GE((fill >> 16) & 0xff, 240u) << "and white";
    EXPECT_GE(track >> 24, 100u) << "the track shows beyond the fill";
    EXPECT_LE((track >> 16) & 0xff, 10u) << "dark";
    EXPECT_NE(argb(40, 1), fill) << "the fill stays inside the track";
}

TEST_F(KXPhotoPageTest, ProgressOverlayVisibilityAndPlaces) {
    auto progress = page->progressView();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isHidden());
    EXPECT_FALSE(progress->hidesWhenCompleted()) << "a page keeps it up at 1";
    progress->showProgress();
    EXPECT_FALSE(progress->isHidden());
    progress->setProgress(1);
    EXPECT_FALSE(progress->isHidden());
    EXPECT_FLOAT_EQ(progress->progressBar()->progress(), 1);

    // A view made on its own hides at completion, unlike the page's overlay above, which has that
    // switched off.
    auto view = KXProgressView::init();
    view->setFrame(Rect(0, 0, 320, 480));
    view->setProgress(0.4f);
    view->setHidden(true);
    // Repeating a value is no change, so a view that was hidden on purpose stays hidden. Only a
    // new value below 1, such as the 0.5 further down, brings it back.
    view->setProgress(0.4f);
    EXPECT_TRUE(view->isHidden()) << "the same progress again re-shows nothing";
    view->setProgress(1);
    EXPECT_TRUE(view->isHidden()) << "complete: hides itself";
    view->setProgress(0.5f);
    EXPECT_FALSE(view->isHidden());
    // Layout is called directly because this view is in no window. All three parts are centred on
    // x = 160: 85 + 75, 80 + 80 and 90 + 70.
    view->layoutSubviews();
    EXPECT_EQ(view->titleLabel()->frame(), Rect(85, 212, 150, 17));
    EXPECT_EQ(view->progressBar()->frame(), Rect(80, 237, 160, 12));
    EXPECT_EQ(view->progressLabel()->frame(), Rect(90, 256, 140, 15));
}

TEST(KXPhotoPagingScrollView, RefusesOnlyAJumpBackToTheStartWhileDisabled) {
    auto paging = std::make_shared<KXPhotoPagingScrollView>();
    paging->setFrame(Rect(0, 0, 320, 480));
    // Three pages of 320 points, which makes 320 and 640 valid offsets for the moves below.
    paging->setContentSize({960, 480});
    paging->setContentOffset({320, 0});
    paging->setDisableSetContentOffset(true);
    // The y of 10 shows that a call with x = 0 is refused even when it also asks for a vertical
    // move. The move to 640 that follows passes while the switch is still on.
    paging->setContentOffset({0, 10});
    EXPECT_EQ(paging->contentOffset().x, 320);
    paging->setContentOffset({640, 0});
    EXPECT_EQ(paging->contentOffset().x, 640);
    paging->setDisableSetContentOffset(false);
    paging->setContentOffset({0, 0});
    EXPECT_EQ(paging->contentOffset().x, 0);
}

}  // namespace
