// The count badge (sizes, cap, pop, hiding, placement), the badge button, and the multi-pick
// menu bar: the attach button's rule, the strip's order and removals, the guide texts; the
// crop-to-stamp bar's History button.
#include <gtest/gtest.h>

#include "GalleryFixtures.h"
#include "catalogue/SPXPostStampHistory.h"
#include "decorations/StampHistoryTestSupport.h"
#include "editor/SPXImageEditViewController.h"
#include "gallery/SPXGalleryAlbumMenuBar.h"
#include "gallery/SPXGalleryAssetCell.h"
#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryBadgeView.h"
#include "gallery/SPXGalleryCollageInfo.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryPhotoBars.h"
#include "gallery/SPXMenuBarThumbnailsView.h"
#include "gallery/legacy/KXAsset.h"
#include "platform/photos/FetchResult.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewTestSupport.h"
#include "ui/SPXBaseNavigationController.h"

namespace {

using platform::graphics::AffineTransform;
using platform::graphics::Rect;

class SPXGalleryBadgesTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        SPXGalleryConfigManager::resetForTesting();
        SPXGalleryAssetsSelectionManager::resetForTesting();
        // These photos exist only in memory, with no picture to decode: the badges and bars follow
        // the selection, whose open check the selection's and the screens' tests judge.
        SPXGalleryAssetsSelectionManager::setOpenCheckForTesting([](const SPXAsset&) { return true; });
    }
    void TearDown() override {
        SPXGalleryAssetsSelectionManager::setOpenCheckForTesting(nullptr);
        SPXGalleryAssetsSelectionManager::resetForTesting();
        SPXGalleryConfigManager::resetForTesting();
        UITest::TearDown();
    }
    // Makes the current configuration a multi-pick (or a single pick).
    void usePicker(bool multi, std::uint32_t max = 9) {
        auto config = SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(nullptr, {}, true);
        if (multi) SPXGalleryHelper::setupCollageConfig_withMaxSelectCount(config, max);
        SPXGalleryConfigManager::sharedInstance()->setConfig(config);
    }
};

// The picked photos' strip shows a PNG's transparent parts as the grid does: the grid's cell
// lays the photo's thumbnail, transparency kept, over its light grey; the strip's tile, whose
// own plate is black, shows the clear half that grey and the half-transparent green as green
// half over it, for the gallery's records and the older picker's assets alike.
TEST_F(SPXGalleryBadgesTest, TheStripShowsTransparentPartsAsTheGridDoes) {
    snapora::testing::photos::EmptyPhotoLibrary library;
    snapora::testing::photos::writeBytes(platform::photos::PhotoStore::defaultRoot() / "IMG_0001.PNG",
                                         snapora::testing::photos::makeTransparentPng(400, 400));
    auto photos = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
    ASSERT_EQ(photos->count(), 1u);
    auto asset = std::make_shared<SPXAsset>(photos->objectAtIndex(0), std::nullopt);
    auto thumbnail = asset->thumbnailImage();
    ASSERT_TRUE(thumbnail && thumbnail->CGImage());
    ASSERT_FALSE(thumbnail->CGImage()->isOpaque()) << "the grid's thumbnail lost the photo's transparency";
    auto cell = SPXGalleryAssetCell::create(Rect(0, 0, 100, 100));
    const auto grey = SPXGalleryAssetCell::thumbnailBackgroundColor();
    EXPECT_EQ(cell->imageView()->backgroundColor(), grey);
    const int g = static_cast<int>(std::lround(grey.red() * 255));
    auto kx = std::make_shared<KXAsset>();
    kx->setThumbnail(thumbnail);

    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "the older picker's asset" : "the gallery's record");
        auto strip = SPXMenuBarThumbnailsView::create(Rect(0, 0, 320, 98), {});
        if (older)
            strip->updateThumbnailsWithAssets_newAsset_viewIndex_isAdded_animated(std::vector<std::shared_ptr<KXAsset>>{kx}, kx, 0, true, false);
        else
            strip->updateThumbnailsWithAssets_newAsset_viewIndex_isAdded_animated(std::vector<std::shared_ptr<SPXAsset>>{asset}, asset, 0, true, false);
        run(0.5);
        ASSERT_EQ(strip->tiles().size(), 1u);
        std::shared_ptr<platform::ui::ImageView> photo;
        for (const auto& view : strip->tiles()[0]->subviews())
            if (auto image = std::dynamic_pointer_cast<platform::ui::ImageView>(view); image && !photo) photo = image;
        ASSERT_TRUE(photo && photo->image() && photo->image()->CGImage());
        const auto& shown = *photo->image()->CGImage();
        const std::uint32_t clear = shown.pixelAt(shown.width() / 2, shown.height() / 4);
        const std::uint32_t half = shown.pixelAt(shown.width() / 2, shown.height() * 3 / 4);
        EXPECT_EQ(clear >> 24, 0xFFu) << "the clear part lets the tile's black through";
        for (int shift : {16, 8, 0}) EXPECT_NEAR(int((clear >> shift) & 0xFF), g, 2) << "the clear part, bits " << shift;
        EXPECT_EQ(half >> 24, 0xFFu);
        EXPECT_NEAR(int((half >> 16) & 0xFF), g / 2, 3);
        EXPECT_NEAR(int((half >> 8) & 0xFF), 128 + g / 2, 3);
        EXPECT_NEAR(int(half & 0xFF), g / 2, 3);
    }
}

TEST_F(SPXGalleryBadgesTest, BadgeSizesHidesAndPops) {
    auto badge = SPXGalleryBadgeView::create();
    EXPECT_TRUE(badge->isHidden());  // 0

    badge->setBadgeValue_animated(1, true);
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->frame().size.width, badge->frame().size.height);  // one digit: a circle
    EXPECT_EQ(badge->transform(), AffineTransform::makeScale(1.3, 1.3));
    EXPECT_FALSE(badge->shouldLayout());  // no placement while it pops
    run(0.5);
    EXPECT_TRUE(badge->transform().isIdentity());
    EXPECT_TRUE(badge->shouldLayout());

    badge->setBadgeValue(5);
    badge->setBadgeValue_animated(4, true);
    EXPECT_EQ(badge->transform(), AffineTransform::makeScale(0.7, 0.7));
    run(0.5);
    // The same value: nothing; forced: laid out again, never animated.
    badge->setBadgeValue_animated(4, true);
    EXPECT_TRUE(badge->transform().isIdentity());
    badge->setBadgeValue_animated_forceLayout(4, true, true);
    EXPECT_TRUE(badge->transform().isIdentity());
    EXPECT_TRUE(badge->shouldLayout());

    const double circle = badge->frame().size.width;
    badge->setBadgeValue(1000);
    EXPECT_EQ(badge->label()->text(), "999+");
    EXPECT_GT(badge->frame().size.width, circle);
    EXPECT_LE(badge->frame().size.width, 100);
    badge->setMaxWidth(0);  // ignored
    EXPECT_EQ(badge->maxWidth(), 100);
    badge->setMaxWidth(20);
    EXPECT_EQ(badge->frame().size.width, 20);

    badge->setHidesWhenCountIsZero(false);
    badge->setBadgeValue(0);
    EXPECT_FALSE(badge->isHidden());
}

TEST_F(SPXGalleryBadgesTest, BadgePlacementByCorner) {
    auto parent = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 50));
    struct Case {
        unsigned position;
        double x, y;  // with w the badge's width: x = value or W - w - value
        bool fromRight;
    } cases[] = {{1, 10, 30, true}, {2, 10, 50 - 30, true}, {3, 10, 30, false}, {4, 10, 50 - 30, false}};
    for (const auto& c : cases) {
        auto badge = SPXGalleryBadgeView::badgeViewWithPosition_offset(c.position, {10, 30});
        badge->setBadgeValue(3);
        badge->showInView(parent);
        const double w = badge->frame().size.width;
        EXPECT_DOUBLE_EQ(badge->frame().origin.x, c.fromRight ? 320 - w - c.x : c.x) << c.position;
        EXPECT_DOUBLE_EQ(badge->frame().origin.y, c.y) << c.position;
    }
    // Another position leaves the badge where it is.
    auto stray = SPXGalleryBadgeView::badgeViewWithPosition_offset(7, {10, 30});
    stray->setFrame(Rect(5, 6, 20, 20));
    stray->showInView(parent);
    EXPECT_EQ(stray->frame().origin.x, 5);
}

TEST_F(SPXGalleryBadgesTest, BadgeButtonCountsThisPickersSelection) {
    usePicker(false);
    auto single = SPXGalleryBadgeButton::create(Rect(0, 0, 130, 42));
    EXPECT_EQ(single->badgeView(), nullptr);
    single->setEnabled(false);
    single->updateBadgeAnimated(false);
    EXPECT_FALSE(single->isEnabled());  // left alone without a badge

    usePicker(true);
    auto info = std::make_shared<SPXGalleryCollageInfo>();
    info->prevSelectedAssets = {gallerytest::wrap("earlier")};
    SPXGalleryAssetsSelectionManager::sharedInstance()->setCollageInfo(info);
    auto button = SPXGalleryBadgeButton::create(Rect(0, 0, 130, 42));
    ASSERT_NE(button->badgeView(), nullptr);
    EXPECT_FALSE(button->isEnabled());  // the collage's earlier photos do not count
    ASSERT_TRUE(SPXGalleryAssetsSelectionManager::sharedInstance()->toggleSelectionOfAsset_fromPicker(gallerytest::wrap("a"), nullptr));
    button->updateBadgeAnimated(false);
    EXPECT_EQ(button->badgeValue(), 1);
    EXPECT_TRUE(button->isEnabled());
    // It stands 3 points beyond the right edge and 6 above the top.
    EXPECT_DOUBLE_EQ(button->badgeView()->frame().origin.x, 130 - button->badgeView()->frame().size.width + 3);
    EXPECT_DOUBLE_EQ(button->badgeView()->frame().origin.y, -6);
}

// The viewer's bars: the check box pulses when its state changes with animation (0.8, 1.2, 1 when
// checked; 0.8, 1 when unchecked) and only takes the state without; the bottom bar's badge pops
// only when asked to animate.
TEST_F(SPXGalleryBadgesTest, TheViewersCheckBoxPulsesAndTheBadgePopsOnlyWhenAnimated) {
    usePicker(true);
    auto bar = SPXGalleryPhotoNavigationBar::create(320);
    window->addSubview(bar);
    auto box = bar->rightButton();
    auto scale = [&] { return box->transform().a; };
    bar->updateCheckButtonSelected_Animated(true, false);
    EXPECT_TRUE(box->isSelected());
    EXPECT_TRUE(box->transform().isIdentity());

    bar->updateCheckButtonSelected_Animated(false, true);
    EXPECT_FALSE(box->isSelected());
    EXPECT_FLOAT_EQ(scale(), 0.8f);
    run(0.2);  // the second step (from 0.15 s) heads back to 1
    EXPECT_FLOAT_EQ(scale(), 1.0f);
    run(0.5);

    bar->updateCheckButtonSelected_Animated(true, true);
    EXPECT_TRUE(box->isSelected());
    EXPECT_FLOAT_EQ(scale(), 0.8f);
    run(0.2);  // the second step (0.15 to 0.25 s) overshoots
    EXPECT_FLOAT_EQ(scale(), 1.2f);
    run(0.5);
    EXPECT_TRUE(box->transform().isIdentity());

    auto menu = SPXGalleryPhotoMenuBar::create(Rect(0, 400, 320, 51), false);
    window->addSubview(menu);
    auto select = std::dynamic_pointer_cast<SPXGalleryBadgeButton>(menu->selectButton());
    ASSERT_TRUE(select && select->badgeView());
    ASSERT_TRUE(SPXGalleryAssetsSelectionManager::sharedInstance()->toggleSelectionOfAsset_fromPicker(gallerytest::wrap("a"), nullptr));
    menu->updateBadgeAnimated(false);
    EXPECT_EQ(select->badgeValue(), 1);
    EXPECT_TRUE(select->badgeView()->transform().isIdentity()) << "a quiet update popped";
    ASSERT_TRUE(SPXGalleryAssetsSelectionManager::sharedInstance()->toggleSelectionOfAsset_fromPicker(gallerytest::wrap("b"), nullptr));
    menu->updateBadgeAnimated(true);
    EXPECT_EQ(select->badgeValue(), 2);
    EXPECT_FALSE(select->badgeView()->transform().isIdentity()) << "no pop";
}

class SPXGalleryAlbumMenuBarTest : public SPXGalleryBadgesTest {
protected:
    class Recording : public SPXGalleryAlbumMenuBarDelegate {
    public:
        void galleryAlbumMenuBar_didChangeAssetThumbnail(SPXGalleryAlbumMenuBar&, const std::shared_ptr<SPXAsset>& asset) override {
            changed.push_back(asset);
        }
        std::vector<std::shared_ptr<SPXAsset>> changed;
    };

    std::shared_ptr<SPXGalleryAlbumMenuBar> makeBar(std::vector<std::string> earlier, std::int32_t layoutCount) {
        usePicker(true);
        auto info = std::make_shared<SPXGalleryCollageInfo>();
        for (const auto& name : earlier) info->prevSelectedAssets.push_back(gallerytest::wrap(name));
        info->layoutCount = layoutCount;
        SPXGalleryAssetsSelectionManager::sharedInstance()->setCollageInfo(info);
        auto bar = SPXGalleryAlbumMenuBar::create(Rect(0, 470, 320, 10), SPXGalleryAlbumMenuBarStyleAttach);
        bar->setDelegate(delegate);
        bar->updateBadgeWithToggledAsset_animated(nullptr, false);
        return bar;
    }
    // The strip's photos by identifier, in order.
    std::vector<std::string> strip(const SPXGalleryAlbumMenuBar& bar) const {
        std::vector<std::string> names;
        auto manager = SPXGalleryAssetsSelectionManager::sharedInstance();
        for (const auto& asset : manager->collageInfo()->prevSelectedAssets) names.push_back(asset->originalAsset()->localIdentifier());
        for (const auto& asset : manager->selectedAssets()) names.push_back(asset->originalAsset()->localIdentifier());
        EXPECT_EQ(bar.thumbnailsView()->tiles().size(), names.size());
        return names;
    }
    bool toggle(const std::shared_ptr<SPXAsset>& asset) {
        return SPXGalleryAssetsSelectionManager::sharedInstance()->toggleSelectionOfAsset_fromPicker(asset, nullptr);
    }

    std::shared_ptr<Recording> delegate = std::make_shared<Recording>();
};

TEST_F(SPXGalleryAlbumMenuBarTest, AttachButtonFollowsThePicks) {
    auto bar = makeBar({}, 0);
    EXPECT_EQ(bar->frame().size.height, 98);
    EXPECT_FALSE(bar->attachButton()->isEnabled());
    auto a = gallerytest::wrap("a", std::string("album"));
    ASSERT_TRUE(toggle(a));
    bar->updateBadgeWithToggledAsset_animated(a, false);
    EXPECT_TRUE(bar->attachButton()->isEnabled());
    EXPECT_EQ(strip(*bar), std::vector<std::string>{"a"});
    toggle(a);
    bar->updateBadgeWithToggledAsset_animated(a, false);
    EXPECT_FALSE(bar->attachButton()->isEnabled());
    EXPECT_TRUE(bar->thumbnailsView()->tiles().empty());

    // A collage that arrived with photos may be applied empty.
    auto withPhotos = makeBar({"p0", "p1"}, 4);
    EXPECT_TRUE(withPhotos->attachButton()->isEnabled());
    withPhotos->menuBarThumbnailsView_didSelectRemoveButtonAtIndex(*withPhotos->thumbnailsView(), 0);
    withPhotos->menuBarThumbnailsView_didSelectRemoveButtonAtIndex(*withPhotos->thumbnailsView(), 0);
    run(1);
    EXPECT_TRUE(strip(*withPhotos).empty());
    EXPECT_TRUE(withPhotos->attachButton()->isEnabled());
}

TEST_F(SPXGalleryAlbumMenuBarTest, StripRemovalsAndGuideTexts) {
    auto bar = makeBar({"p0", "p1", "p2"}, 4);
    auto guide = bar->thumbnailsView()->guideLabel();
    auto layout = bar->thumbnailsView()->layoutLabel();
    EXPECT_EQ(guide->text(), "3 picked");
    EXPECT_FALSE(layout->isHidden());
    EXPECT_EQ(layout->text(), "/ 4");
    auto s0 = gallerytest::wrap("s0", std::string("album")), s1 = gallerytest::wrap("s1", std::string("album"));
    for (const auto& s : {s0, s1}) {
        ASSERT_TRUE(toggle(s));
        bar->updateBadgeWithToggledAsset_animated(s, true);
        run(1);
    }
    EXPECT_EQ(strip(*bar), (std::vector<std::string>{"p0", "p1", "p2", "s0", "s1"}));
    EXPECT_EQ(guide->text(), "5 picked");
    EXPECT_EQ(layout->text(), "/ 5");  // more than the layout takes
    auto tiles = bar->thumbnailsView()->tiles();
    for (std::size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(tiles[i]->tag(), 20 + static_cast<std::int64_t>(i));

    // Out of range: nothing changes.
    bar->menuBarThumbnailsView_didSelectRemoveButtonAtIndex(*bar->thumbnailsView(), -1);
    bar->menuBarThumbnailsView_didSelectRemoveButtonAtIndex(*bar->thumbnailsView(), 5);
    run(1);
    EXPECT_EQ(strip(*bar).size(), 5u);
    // A photo the collage holds leaves the strip and the collage, a picked one the selection; the
    // delegate hears of each, so the grid unticks it.
    bar->menuBarThumbnailsView_didSelectRemoveButtonAtIndex(*bar->thumbnailsView(), 0);
    run(1);
    EXPECT_EQ(strip(*bar), (std::vector<std::string>{"p1", "p2", "s0", "s1"}));
    ASSERT_EQ(delegate->changed.size(), 1u);
    EXPECT_EQ(delegate->changed[0]->originalAsset()->localIdentifier(), "p0");
    bar->menuBarThumbnailsView_didSelectRemoveButtonAtIndex(*bar->thumbnailsView(), 2);
    run(1);
    EXPECT_EQ(strip(*bar), (std::vector<std::string>{"p1", "p2", "s1"}));
    ASSERT_EQ(delegate->changed.size(), 2u);
    EXPECT_EQ(delegate->changed[1], s0);
    EXPECT_EQ(guide->text(), "3 picked");
}

// ---- The crop-to-stamp bar's History button ----

// An editor that takes the chosen photo stamp.
class SPXGalleryHistoryBarTest : public SPXGalleryBadgesTest {
protected:
    void SetUp() override {
        SPXGalleryBadgesTest::SetUp();
        history = stamphistorytest::freshSharedHistory();
        picker = std::make_shared<platform::ui::NavigationController>();
        picker->setViewControllers({std::make_shared<platform::ui::ViewController>()});
        window->setRootViewController(picker);
    }
    void TearDown() override {
        SPXPostStampHistory::resetSharedHistoryForTesting();
        SPXGalleryBadgesTest::TearDown();
    }
    std::shared_ptr<SPXGalleryAlbumMenuBar> makeBar(const std::shared_ptr<platform::ui::ViewController>& parent) {
        auto config = SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(parent, {}, true);
        SPXGalleryConfigManager::sharedInstance()->setConfig(SPXGalleryHelper::setupCropToStampConfig(config));
        auto bar = SPXGalleryAlbumMenuBar::create(Rect(0, 400, 320, 10), SPXGalleryAlbumMenuBarStyleHistory);
        bar->setGalleryImagePickerController(picker);
        return bar;
    }

    std::shared_ptr<SPXPostStampHistory> history;
    std::shared_ptr<platform::ui::NavigationController> picker;
};

TEST_F(SPXGalleryHistoryBarTest, OpensThePhotoStampHistoryAndFollowsItsClose) {
    auto editor = std::make_shared<SPXImageEditViewController>();
    auto bar = makeBar(editor);
    EXPECT_EQ(bar->frame().size.height, 53);
    ASSERT_NE(bar->historyButton(), nullptr);
    EXPECT_TRUE(bar->historyButton()->isEnabled());

    // A bar of another style keeps the height it was given, its background the history bar's.
    auto other = SPXGalleryAlbumMenuBar::create(Rect(0, 0, 320, 10), 2);
    EXPECT_EQ(other->frame().size.height, 10);
    EXPECT_EQ(other->menuBarHeight(), 53);

    bar->didTapHistoryButton();
    run(1);
    // Presented modally from the picker inside a navigation controller of its own.
    auto shown = std::dynamic_pointer_cast<SPXBaseNavigationController>(picker->presentedViewController());
    ASSERT_NE(shown, nullptr);
    auto made = std::dynamic_pointer_cast<SPXPostStampHistoryTableViewController>(shown->topViewController());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->historyType(), SPXStampHistoryTypePhoto);
    // The editor takes the stamp; the bar hears of the close.
    EXPECT_EQ(made->delegate(), std::static_pointer_cast<SPXPostStampHistoryTableViewControllerDelegate>(editor));
    ASSERT_EQ(made->menubarDelegate(), std::static_pointer_cast<SPXPostStampHistoryTableViewControllerDelegate>(bar));

    // Closed with an empty history (the user deleted every stamp): the button goes off; with a
    // stamp it is on again.
    made->menubarDelegate()->postStampHistoryTableViewControllerDidDismissViewController();
    EXPECT_FALSE(bar->historyButton()->isEnabled());
    ASSERT_GT(stamphistorytest::addPhotoStamp(*history), 0);
    made->menubarDelegate()->postStampHistoryTableViewControllerDidDismissViewController();
    EXPECT_TRUE(bar->historyButton()->isEnabled());
}

TEST_F(SPXGalleryHistoryBarTest, OnlyTheEditorAndTheCameraOpenIt) {
    for (const auto& parent : {std::shared_ptr<platform::ui::ViewController>(),
                               std::make_shared<platform::ui::ViewController>()}) {
        auto bar = makeBar(parent);
        bar->didTapHistoryButton();
        run(1);
        EXPECT_EQ(picker->presentedViewController(), nullptr);
    }
}

}  // namespace
