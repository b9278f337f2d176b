// The home design screen's skin list and background panel on their own, and their roads in the
// screen: panel slides, the skin list opening first, the photo picked through the gallery and
// cropped, and the photo files written on leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/AppTestSupport.h"
#include "crop/SPXImageCropViewController.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility+TempImage.h"
#include "foundation/SPXUtility.h"
#include "home/SPXHomeBackgroundSettingView.h"
#include "home/SPXHomeViewController.h"
#include "home/SPXSkinSettingMenuView.h"
#include "home/SPXSkinSettingSkinSelectView.h"
#include "home/SPXSkinSettingViewController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "settings/SPXSkinManager+Settings.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinStyleModel.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"
#include "support/Waits.h"

namespace fs = std::filesystem;
using platform::graphics::Rect;
using platform::ui::IndexPath;

namespace {

std::shared_ptr<platform::graphics::Image> plainImage(float side) {
    return SPXHomeBackgroundImageModel::createImageWithColor_size(platform::graphics::Color::rgb(40, 90, 160), {side, side});
}

int clicks(const std::string& text) {
    int count = 0;
    auto tracker = TapsyTracker::sharedInstance();
    tracker->waitUntilIdleForTesting(5);
    for (const auto& line : tracker->clickArray())
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

// Records what a panel tells the screen.
struct PanelJournal : SPXHomeBackgroundSettingViewDelegate, SPXSkinSelectViewDelegate {
    std::vector<std::string> calls;
    void homeBackgroundSettingViewDismissCurrentPage(SPXHomeBackgroundSettingView&) override { calls.push_back("dismiss"); }
    void homeBackgroundSettingViewTapAlbumButton(SPXHomeBackgroundSettingView&) override { calls.push_back("album"); }
    void homeBackgroundSettingView_didSelectImageId(SPXHomeBackgroundSettingView&, std::int64_t id) override {
        calls.push_back("select " + std::to_string(id));
    }
    void homeBackgroundSettingViewDidUpdatePhotoBackground(SPXHomeBackgroundSettingView&) override { calls.push_back("photo"); }
    void homeBackgroundSettingView_didApplyBlur_brightness(SPXHomeBackgroundSettingView&, int blur, int brightness) override {
        calls.push_back("apply " + std::to_string(blur) + " " + std::to_string(brightness));
    }
    void skinSelectView_didTapBackButton(SPXSkinSettingSkinSelectView&) override { calls.push_back("back"); }
    void skinSelectView_didSelectSkin(SPXSkinSettingSkinSelectView&, std::uint32_t skin) override {
        calls.push_back("skin " + std::to_string(skin));
    }
};

class HomeDesignPanelsTest : public apptest::RouterTest {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        SPXSettings::setSkinColorSetting_isSync(0, true);
        journalDelegate = std::make_shared<PanelJournal>();
    }
    void TearDown() override {
        TapsyTracker::resetForTesting();
        RouterTest::TearDown();
        SPXSkinManager::resetForTesting();
    }
    void useScreen(float width, float height) {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = width;
        profile.screenHeight = height;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
    }
    std::shared_ptr<SPXHomeBackgroundSettingView> backgroundPanel(std::int64_t id) {
        auto panel = std::make_shared<SPXHomeBackgroundSettingView>();
        panel->initWithFrame_withCurrentBackgroundImageId({0, 0, 320, 295}, id);
        panel->setDelegate(journalDelegate);
        return panel;
    }
    std::shared_ptr<SPXSkinSettingSkinSelectView> skinList() {
        auto list = std::make_shared<SPXSkinSettingSkinSelectView>();
        list->initWithFrame({0, 0, 320, 2000});  // tall enough for every row to be built
        list->setDelegate(journalDelegate);
        return list;
    }
    static std::shared_ptr<SPXSkinSelectTableViewCell> row(const std::shared_ptr<SPXSkinSettingSkinSelectView>& list,
                                                          std::uint32_t skin) {
        return std::dynamic_pointer_cast<SPXSkinSelectTableViewCell>(
            list->tableView()->cellForRowAtIndexPath(IndexPath(0, SPXSkinStyleModel::skinIndexWithSkinType(skin))));
    }
    static platform::graphics::Point origin(const std::shared_ptr<SPXHomeBackgroundSettingView>& panel, std::int64_t tag) {
        return panel->cellWithTag(tag)->frame().origin;
    }
    std::shared_ptr<PanelJournal> journalDelegate;
};

// ---- Background panel ----------------------------------------------------------------------

TEST_F(HomeDesignPanelsTest, GridGeometryFollowsTheScreenWidth) {
    struct Row {
        float width;
        std::int64_t perRow, rows;
    } rows[] = {{320, 6, 9}, {375, 7, 8}, {414, 8, 7}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.width);
        useScreen(r.width, 736);
        auto panel = backgroundPanel(-3);
        EXPECT_EQ(panel->thumbCountInRow(), r.perRow);
        EXPECT_EQ(panel->maxThumbRowCount(), r.rows);
        // Folded: "more" is the last cell of the second row.
        EXPECT_TRUE(panel->isFolded());
        EXPECT_EQ(origin(panel, SPXHomeBackgroundSettingView::kMoreButtonTag),
                  (platform::graphics::Point{16 + 45.0f * (r.perRow - 1), 59}));
    }
}

TEST_F(HomeDesignPanelsTest, FoldedGridShowsTwoRowsWithoutPhoto) {
    auto panel = backgroundPanel(-3);
    EXPECT_FALSE(panel->wasPhotoBGSet());
    EXPECT_TRUE(panel->cellWithTag(-1)->isHidden());
    // Without a photo the simple picture (id 4) takes position 2.
    EXPECT_EQ(origin(panel, 4), (platform::graphics::Point{106, 16}));
    // Positions 0 to 10 show (ids up to 12), "more" is position 11, the rest is hidden.
    EXPECT_FALSE(panel->cellWithTag(12)->isHidden());
    EXPECT_TRUE(panel->cellWithTag(13)->isHidden());
    EXPECT_EQ(origin(panel, SPXHomeBackgroundSettingView::kMoreButtonTag), (platform::graphics::Point{241, 59}));
    EXPECT_FALSE(panel->cellWithTag(SPXHomeBackgroundSettingView::kMoreButtonTag)->isHidden());
    EXPECT_FLOAT_EQ(panel->bgSelectionView()->frame().size.height, 118);
    EXPECT_FALSE(panel->scrollView()->isScrollEnabled());
    EXPECT_TRUE(panel->isBorderShown(-3));
    // Ids 52 and 53 have no cell.
    EXPECT_TRUE(panel->cellWithTag(51));
    EXPECT_FALSE(panel->cellWithTag(52));

    panel->handleMoreButton();
    EXPECT_FALSE(panel->isFolded());
    EXPECT_FALSE(panel->cellWithTag(51)->isHidden());
    EXPECT_TRUE(panel->cellWithTag(SPXHomeBackgroundSettingView::kMoreButtonTag)->isHidden());
    EXPECT_FLOAT_EQ(panel->bgSelectionView()->frame().size.height, 9 * 43 + 32);
    EXPECT_TRUE(panel->scrollView()->isScrollEnabled());
    EXPECT_FLOAT_EQ(panel->scrollView()->contentSize().height, 9 * 43 + 146);
}

TEST_F(HomeDesignPanelsTest, StoredPhotoShiftsTheThumbnailsAndAnIdWithoutCellUnfolds) {
    SPXUtility::createHomeBackgroundThumbnailImage(plainImage(60));
    auto panel = backgroundPanel(52);
    EXPECT_TRUE(panel->wasPhotoBGSet());
    EXPECT_FALSE(panel->cellWithTag(-1)->isHidden());
    EXPECT_EQ(origin(panel, 4), (platform::graphics::Point{151, 16}));
    EXPECT_EQ(panel->indexWithImageId(52), 51);
    // The id lies beyond the fold and has no cell: unfolded, no border anywhere.
    EXPECT_FALSE(panel->isFolded());
    for (std::int64_t id : {-3, -1, 4, 51}) EXPECT_FALSE(panel->isBorderShown(id)) << id;
}

TEST_F(HomeDesignPanelsTest, TapsMoveTheBorderAndTellTheScreen) {
    auto panel = backgroundPanel(-3);
    // Skin colour: both sliders off, their labels faded.
    EXPECT_FALSE(panel->blurSlider()->isUserInteractionEnabled());
    EXPECT_FALSE(panel->brightnessSlider()->isUserInteractionEnabled());
    EXPECT_FLOAT_EQ(panel->brightnessSliderLabel()->alpha(), 0.2f);
    // Both sliders wear the skin's thumb, value pin and tracks.
    for (const auto& slider : {panel->blurSlider(), panel->brightnessSlider()}) {
        EXPECT_NE(slider->thumbImageForState(platform::ui::kControlStateNormal), nullptr);
        EXPECT_NE(slider->minimumTrackImageForState(platform::ui::kControlStateNormal), nullptr);
    }

    panel->handleThumbButton(12);
    EXPECT_TRUE(panel->isBorderShown(12));
    EXPECT_FALSE(panel->isBorderShown(-3));
    EXPECT_TRUE(panel->blurSlider()->isUserInteractionEnabled());
    EXPECT_FLOAT_EQ(panel->blurSliderLabel()->alpha(), 1.0f);

    // The album opens the picker but the selection stays.
    panel->handleAlbumButton();
    EXPECT_TRUE(panel->isBorderShown(12));
    EXPECT_EQ(panel->currentBackgroundImageId(), 12);

    // A new photo: the photo cell shows, takes the border, and the thumbnails move one place on.
    panel->updatePhotoThumb(plainImage(60));
    EXPECT_TRUE(panel->isBorderShown(-1));
    EXPECT_FALSE(panel->isBorderShown(12));
    EXPECT_FALSE(panel->cellWithTag(-1)->isHidden());
    EXPECT_EQ(origin(panel, 4), (platform::graphics::Point{151, 16}));
    EXPECT_TRUE(panel->cellWithTag(12)->isHidden());  // pushed to position 11 behind "more"
    EXPECT_EQ(origin(panel, SPXHomeBackgroundSettingView::kMoreButtonTag), (platform::graphics::Point{241, 59}));
    panel->handlePhotoButton();  // already the photo: nothing new for the screen
    panel->handleBackButton();

    EXPECT_EQ(journalDelegate->calls, (std::vector<std::string>{"select 12", "album", "dismiss"}));
    EXPECT_EQ(clicks("set_hom.background"), 3);
}

TEST_F(HomeDesignPanelsTest, SliderMovesReachTheScreenAfterAPause) {
    auto panel = backgroundPanel(12);
    panel->blurSlider()->setValue(30.7f);
    panel->handleSliderChange();
    run(0.05);
    panel->brightnessSlider()->setValue(-40.2f);
    panel->handleSliderChange();
    run(0.08);
    EXPECT_TRUE(journalDelegate->calls.empty());
    run(0.05);
    EXPECT_EQ(journalDelegate->calls, (std::vector<std::string>{"apply 30 -40"}));
}

// ---- Skin list -----------------------------------------------------------------------------

TEST_F(HomeDesignPanelsTest, SkinRowsShowTheirOwnColoursCheckAndNewMark) {
    SPXSettings::setNewlyAddedSkinArray_isSync(platform::foundation::Array{std::int64_t{0}, std::int64_t{24}}, true);
    auto list = skinList();
    auto table = list->tableView();
    EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath(0, 0)).size.height, 45);
    EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath(0, 1)).size.height, 44);
    EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath(0, 36)).size.height, 45);

    // Skin 0 is selected and new: check and mark share their centre.
    auto selected = row(list, 0);
    ASSERT_TRUE(selected);
    EXPECT_FALSE(selected->checkImageView->isHidden());
    ASSERT_TRUE(selected->checkImageView->image());
    EXPECT_TRUE(selected->checkImageView->image()->CGImage()) << "the check mark has no picture: the current skin is not marked";
    EXPECT_FALSE(selected->skinNewMarkImageView->isHidden());
    EXPECT_EQ(selected->skinNewMarkImageView->center(), selected->checkImageView->center());
    EXPECT_TRUE(row(list, 24)->checkImageView->isHidden());
    EXPECT_TRUE(row(list, 2)->skinNewMarkImageView->isHidden());

    // Two squares for a skin whose point colours repeat, three otherwise.
    for (std::uint32_t skin = 0; skin < 37; ++skin) {
        auto cell = row(list, skin);
        ASSERT_TRUE(cell);
        const bool same = SPXSkinStyleModel::skinStyleModelWithSkinType(skin)->hasSamePointColor();
        EXPECT_EQ(cell->iconImageView[3]->frame().size.width, same ? 0 : 19) << skin;
    }
}

TEST_F(HomeDesignPanelsTest, PickingAndLeavingTheSkinList) {
    SPXSettings::setNewlyAddedSkinArray_isSync(platform::foundation::Array{std::int64_t{24}}, true);
    auto list = std::make_shared<SPXSkinSettingSkinSelectView>();
    list->initWithFrame({0, 0, 320, 295});  // row of skin 24 (position 29) is never built
    list->setDelegate(journalDelegate);
    auto table = list->tableView();
    list->setDisplaySkinType(0);

    // The selected row again: nothing for the screen.
    list->tableView_didSelectRowAtIndexPath(*table, IndexPath(0, 0));
    EXPECT_TRUE(journalDelegate->calls.empty());
    list->tableView_didSelectRowAtIndexPath(*table, IndexPath(0, SPXSkinStyleModel::skinIndexWithSkinType(2)));
    EXPECT_EQ(list->selectedSkinType(), 2u);

    // Leaving keeps the new mark of a skin whose row never showed.
    list->handleBackButton();
    EXPECT_EQ(journalDelegate->calls, (std::vector<std::string>{"skin 2", "back"}));
    auto stored = SPXSettings::newlyAddedSkinArray();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ((*stored)[0].integerValue(), 24);

    // Without a stored list nothing is new and leaving stores an empty list.
    SPXSettings::setNewlyAddedSkinArray_isSync(std::nullopt, true);
    auto empty = skinList();
    EXPECT_TRUE(empty->newlyAddedSkinArray().empty());
    empty->handleBackButton();
    ASSERT_TRUE(SPXSettings::newlyAddedSkinArray());
    EXPECT_TRUE(SPXSettings::newlyAddedSkinArray()->empty());
}

// The rows are boxes of their own with a margin of the panel's colour on each side: the table
// draws no line between them, so the right margin at a row boundary is as plain as beside a row.
TEST_F(HomeDesignPanelsTest, TheSkinListDrawsNoLinesBetweenItsRows) {
    auto list = std::make_shared<SPXSkinSettingSkinSelectView>();
    list->initWithFrame({0, 0, 320, 295});
    list->layoutIfNeeded();
    platform::ui::Screenshot::Options options;
    options.scale = 2;
    auto shot = platform::ui::Screenshot::imageOfLayer(*list->layer(), options);
    ASSERT_TRUE(shot && shot->CGImage());
    const auto& pixels = *shot->CGImage();
    auto table = list->tableView();
    constexpr int kMarginX = 315 * 2;  // right of the boxes, which end at x 311
    for (int row = 0; row < 4; ++row) {
        const auto rect = table->rectForRowAtIndexPath(IndexPath(0, row));
        const int boundary = static_cast<int>((44 + rect.maxY() - table->contentOffset().y) * 2);
        const int middle = static_cast<int>((44 + rect.midY() - table->contentOffset().y) * 2);
        const std::uint32_t plain = pixels.pixelAt(kMarginX, middle);
        for (int y = boundary - 2; y <= boundary + 1; ++y)
            EXPECT_EQ(pixels.pixelAt(kMarginX, y), plain) << "a line below row " << row << " at pixel row " << y;
    }
}

// ---- Boxes and arrows of the three panels --------------------------------------------------

// Every box of the panels is the box of the settings pages (two layers tinted 50 and 52,
// stretched from cap insets of 10, with the first layer at half alpha for the pressed look), and
// the first menu's arrows are the settings arrow; the plain box picture stretched to a row is a
// white lens without an outline.
TEST_F(HomeDesignPanelsTest, PanelBoxesAndArrowsAreThoseOfTheSettingsPages) {
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    const auto same = [](const ImagePtr& shown, const ImagePtr& wanted) {
        if (!shown || !wanted) return ::testing::AssertionFailure() << "no picture";
        if (shown->capInsets() != wanted->capInsets()) return ::testing::AssertionFailure() << "other cap insets";
        if (platform::graphics::imagePNGRepresentation(*shown) != platform::graphics::imagePNGRepresentation(*wanted))
            return ::testing::AssertionFailure() << "other pixels";
        return ::testing::AssertionSuccess();
    };
    const auto button = [&](const std::shared_ptr<platform::ui::Button>& box, const char* name) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(box);
        EXPECT_TRUE(same(box->backgroundImageForState(platform::ui::kControlStateNormal), SPXSkinManager::settingsBoxImage(name)));
        EXPECT_TRUE(same(box->backgroundImageForState(platform::ui::kControlStateHighlighted),
                         SPXSkinManager::settingsBoxImage(name, 0.5f)));
    };
    const auto imageView = [&](const std::shared_ptr<platform::ui::View>& view, const char* name) {
        SCOPED_TRACE(name);
        auto box = std::dynamic_pointer_cast<platform::ui::ImageView>(view);
        ASSERT_TRUE(box);
        EXPECT_TRUE(same(box->image(), SPXSkinManager::settingsBoxImage(name)));
        EXPECT_TRUE(same(box->highlightedImage(), SPXSkinManager::settingsBoxImage(name, 0.5f)));
    };

    auto list = skinList();
    button(row(list, SPXSkinStyleModel::skinTypeWithOrderIndex(0))->menuButton, "setting_box01");
    button(row(list, SPXSkinStyleModel::skinTypeWithOrderIndex(1))->menuButton, "setting_box02");
    button(row(list, SPXSkinStyleModel::skinTypeWithOrderIndex(36))->menuButton, "setting_box03");

    auto panel = backgroundPanel(-3);
    imageView(panel->bgSelectionView(), "setting_box01");
    imageView(panel->blurSlider()->superview(), "setting_box02");
    imageView(panel->brightnessSlider()->superview(), "setting_box03");

    auto menu = std::make_shared<SPXSkinSettingMenuView>();
    menu->initWithFrame({0, 0, 320, 295});
    menu->initView();
    button(menu->skinSelectButton(), "setting_box01");
    button(menu->homeBackgroundSettingButton(), "setting_box03");
    auto settingsArrow = std::make_shared<platform::ui::ImageView>();
    SPXSkinManager::setArrowImage(settingsArrow);
    for (const auto& rowButton : {menu->skinSelectButton(), menu->homeBackgroundSettingButton()}) {
        std::shared_ptr<platform::ui::ImageView> arrow;
        for (const auto& view : rowButton->subviews())
            if (view->frame().size == platform::graphics::Size{9, 14}) arrow = std::dynamic_pointer_cast<platform::ui::ImageView>(view);
        ASSERT_TRUE(arrow) << "no 9 x 14 arrow in the row";
        EXPECT_TRUE(same(arrow->image(), settingsArrow->image()));
    }
}

// ---- The panels in the screen --------------------------------------------------------------

class HomeDesignScreenPanelsTest : public HomeDesignPanelsTest {
public:
    // The real home screen.
    std::shared_ptr<SPXHomeViewController> newHome() override { return std::make_shared<SPXHomeViewController>(); }

protected:
    void SetUp() override {
        HomeDesignPanelsTest::SetUp();
        realSettingScreens = true;
        SPXSettings::setWelcomeSkinSelectDisable();
        SPXSettings::setCameraStartType_isSync(2, true);
    }
    std::shared_ptr<SPXSkinSettingViewController> open() {
        startRouter();
        std::dynamic_pointer_cast<SPXHomeViewController>(router->homeViewController())->handleStyleSettingButton();
        run(1);
        return std::dynamic_pointer_cast<SPXSkinSettingViewController>(router->topViewController());
    }
};

TEST_F(HomeDesignScreenPanelsTest, RowsSlideThePanelsInAndBackOut) {
    auto screen = open();
    ASSERT_TRUE(screen);
    auto menu = screen->skinSettingMenuView();
    auto list = screen->skinSelectView();
    auto panel = screen->homeBackgroundSettingView();
    EXPECT_TRUE(list->isHidden());
    EXPECT_TRUE(panel->isHidden());

    menu->handleSkinSelectButton();
    run(0.5);
    EXPECT_FALSE(list->isHidden());
    EXPECT_FLOAT_EQ(list->frame().origin.x, 0);
    EXPECT_TRUE(menu->isHidden());
    EXPECT_FLOAT_EQ(menu->frame().origin.x, -320);
    EXPECT_EQ(platform::ui::Application::sharedApplication().ignoringInteractionEventsCountForTesting(), 0);

    list->handleBackButton();
    run(0.5);
    EXPECT_FALSE(menu->isHidden());
    EXPECT_TRUE(list->isHidden());
    EXPECT_FLOAT_EQ(list->frame().origin.x, 320);

    // The background row hands the panel the current choice before it slides in.
    screen->homeBackgroundSettingView_didSelectImageId(40);
    menu->handleHomeBackgroundButton();
    run(0.5);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_FALSE(panel->isFolded());
    EXPECT_TRUE(panel->isBorderShown(40));
    panel->handleThumbButton(12);
    EXPECT_EQ(screen->backgroundImageId(), 12);
    panel->handleBackButton();
    run(0.5);
    EXPECT_TRUE(panel->isHidden());
    // The background row shows the chosen thumbnail.
    EXPECT_EQ(menu->homeBackgroundSettingSubImageView()->frame().size, (platform::graphics::Size{32, 30}));
}

// A tap on another skin's row moves the check there: the row left loses it (the table tells of
// the row left before the row chosen), so one row only is ticked.
TEST_F(HomeDesignScreenPanelsTest, ChoosingASkinLeavesOneCheck) {
    auto screen = open();
    ASSERT_TRUE(screen);
    screen->skinSettingMenuView()->handleSkinSelectButton();
    run(0.5);
    auto list = screen->skinSelectView();
    auto table = list->tableView();
    const std::uint32_t before = list->selectedSkinType();
    const std::uint32_t chosen = before == 2 ? 1 : 2;
    const IndexPath path(0, SPXSkinStyleModel::skinIndexWithSkinType(chosen));
    const auto rect = table->rectForRowAtIndexPath(path);
    platform::ui::EventInjector::tap(table->convertPoint_toView({rect.midX(), rect.midY()}, nullptr));
    run(0.5);
    ASSERT_EQ(list->selectedSkinType(), chosen);
    std::vector<std::uint32_t> ticked;
    for (const auto& shown : table->indexPathsForVisibleRows()) {
        auto cell = std::dynamic_pointer_cast<SPXSkinSelectTableViewCell>(table->cellForRowAtIndexPath(shown));
        if (cell && !cell->checkImageView->isHidden()) ticked.push_back(SPXSkinStyleModel::skinTypeWithOrderIndex(shown.row()));
    }
    EXPECT_EQ(ticked, (std::vector<std::uint32_t>{chosen})) << "the skin left was " << before;
}

TEST_F(HomeDesignScreenPanelsTest, NewSkinsOpenTheSkinListFirst) {
    SPXSettings::setNewlyAddedSkinArray_isSync(platform::foundation::Array{std::int64_t{24}}, true);
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->skinSelectView()->isHidden());
    EXPECT_FLOAT_EQ(screen->skinSelectView()->frame().origin.x, 0);
    EXPECT_TRUE(screen->skinSettingMenuView()->isHidden());
    // Scrolled so that the new skin's row (position 29) is near the top.
    EXPECT_GT(screen->skinSelectView()->tableView()->contentOffset().y, 28 * 44);
}

// A new skin whose row the list showed loses its mark once the person leaves the list with its
// back button: the stored list of new skins no longer names it and the next visit shows its row
// without the mark; a new skin whose row never came on screen keeps it.
TEST_F(HomeDesignScreenPanelsTest, NewSkinsSeenOnTheListLoseTheirMarks) {
    // The list opens scrolled to skin 36 (position 1); skin 24 (position 29) stays off screen.
    SPXSettings::setNewlyAddedSkinArray_isSync(platform::foundation::Array{std::int64_t{36}, std::int64_t{24}}, true);
    auto screen = open();
    ASSERT_TRUE(screen);
    auto list = screen->skinSelectView();
    ASSERT_FALSE(list->isHidden()) << "new skins open the skin list first";
    ASSERT_TRUE(row(list, 36));
    ASSERT_FALSE(row(list, 36)->skinNewMarkImageView->isHidden()) << "the new skin shows no new mark";
    ASSERT_FALSE(row(list, 24)) << "the row of skin 24 is on screen";

    const auto back = list->backButton();
    platform::ui::EventInjector::tap(back->convertPoint_toView({back->bounds().midX(), back->bounds().midY()}, nullptr));
    run(0.5);
    ASSERT_TRUE(list->isHidden()) << "the back button did not leave the list";
    auto stored = SPXSettings::newlyAddedSkinArray();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ((*stored)[0].integerValue(), 24);
    // The next visit to the list.
    auto next = skinList();
    ASSERT_TRUE(row(next, 36) && row(next, 24));
    EXPECT_TRUE(row(next, 36)->skinNewMarkImageView->isHidden()) << "the skin seen keeps its new mark";
    EXPECT_FALSE(row(next, 24)->skinNewMarkImageView->isHidden()) << "the skin never seen lost its new mark";
}

class PickedMedia : public SPXGalleryMediaInfo {
public:
    explicit PickedMedia(ImagePtr image) : image_(std::move(image)), asset_(std::make_shared<platform::foundation::Object>()) {}
    std::shared_ptr<platform::foundation::Object> asset() const override { return asset_; }
    ImagePtr fullScreenImage() const override { return image_; }

private:
    ImagePtr image_;
    std::shared_ptr<platform::foundation::Object> asset_;
};

TEST_F(HomeDesignScreenPanelsTest, PhotoPickedCroppedAndStoredOnLeaving) {
    auto screen = open();
    ASSERT_TRUE(screen);
    auto panel = screen->homeBackgroundSettingView();
    panel->handleAlbumButton();
    ASSERT_TRUE(lastGallery);
    EXPECT_EQ(screen->galleryController(), lastGallery);
    auto picker = lastGallery->picker;

    // A photo under 200 pixels goes no further.
    screen->galleryController_didFinishPickingMediaWithInfos(lastGallery.get(), {std::make_shared<PickedMedia>(plainImage(50))});
    run(0.5);
    EXPECT_FALSE(std::dynamic_pointer_cast<SPXImageCropViewController>(picker->topViewController()));

    auto photo = plainImage(300);
    screen->galleryController_didFinishPickingMediaWithInfos(lastGallery.get(), {std::make_shared<PickedMedia>(photo)});
    run(1);
    auto crop = std::dynamic_pointer_cast<SPXImageCropViewController>(picker->topViewController());
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->fullScreenImage(), photo);
    EXPECT_TRUE(crop->asset());
    EXPECT_EQ(crop->cropRatioCode(), 6);
    EXPECT_TRUE(crop->fromBackground());
    EXPECT_TRUE(crop->shouldHideShareButton());

    auto small = plainImage(60);
    crop->delegate()->imageCropViewController_didFinishCropImage_withResolutionImage_isBeautyButtonTapped(crop.get(), small,
                                                                                                       photo, false);
    run(1);
    EXPECT_EQ(screen->backgroundImageId(), -1);
    EXPECT_EQ(screen->backgroundFilteredImage(), photo);
    EXPECT_TRUE(panel->wasPhotoBGSet());
    EXPECT_TRUE(panel->isBorderShown(-1));
    EXPECT_TRUE(panel->blurSlider()->isUserInteractionEnabled());
    EXPECT_TRUE(screen->isHomeSettingInfoChanged());
    EXPECT_EQ(screen->saveDocumentId(), "S:1,B:-1");

    screen->skinSettingMenuView_didTapBackButton(*screen->skinSettingMenuView());
    run(1);
    EXPECT_EQ(SPXSkinSettingViewController::getSkinSettingHomeBackgroundIndex(), -1);
    EXPECT_TRUE(fs::exists(SPXUtility::homeBackgroundImageFullPath()));
    EXPECT_TRUE(fs::exists(SPXUtility::homeBackgroundThumbnailImageFullPath()));
    EXPECT_EQ(clicks("set_hom.save"), 1);
}

}  // namespace

namespace {

// The background road through the real crop page: the picked photo (its library asset unknown
// here, so the screen-size photo is cut) goes through the single-Done page at the screen's
// ratio below the status bar, and the preview becomes the background.
TEST_F(HomeDesignScreenPanelsTest, PhotoBackgroundGoesThroughTheSingleDoneCropPage) {
    auto screen = open();
    ASSERT_TRUE(screen);
    screen->homeBackgroundSettingView()->handleAlbumButton();
    ASSERT_TRUE(lastGallery);
    auto picker = lastGallery->picker;
    screen->galleryController_didFinishPickingMediaWithInfos(lastGallery.get(),
                                                             {std::make_shared<PickedMedia>(plainImage(400))});
    run(1);
    auto page = std::dynamic_pointer_cast<SPXImageCropViewController>(picker->topViewController());
    ASSERT_TRUE(page);
    page->view();  // the picker's stack is not on screen here
    EXPECT_EQ(page->currentRatio(), 6);
    ASSERT_TRUE(page->doneButton());
    EXPECT_FALSE(page->shareButton());
    page->tapHomeSettingBackgroundButton();
    platform::dispatch::RunLoop::main().runUntil([&] { return screen->backgroundImageId() == -1; }, snapora::testing::kHangLimit);
    run(1);
    EXPECT_EQ(screen->backgroundImageId(), -1);
    ASSERT_TRUE(screen->backgroundFilteredImage());
    EXPECT_EQ(screen->backgroundFilteredImage()->size(), (platform::graphics::Size{320, 548}));
    EXPECT_EQ(platform::ui::Application::sharedApplication().ignoringInteractionEventsCountForTesting(), 0);
}

}  // namespace
