// The older picker's thumbnail rows and album rows: the grid's columns and tags, the movie
// duration texts, the album row order with library-wide albums, and the picked badge's widths.
#include <gtest/gtest.h>

#include "gallery/legacy/KXAlbumsViewController.h"
#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetGroup.h"
#include "gallery/legacy/KXAssetGroupCell.h"
#include "gallery/legacy/KXAssetsCell.h"
#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXNavigationBar.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewTestSupport.h"
#include "support/TestSupport.h"

namespace {

using platform::ui::InterfaceOrientation;

// Checks the older picker's rows and bar by building each view directly and reading its state
// back, without a running picker. The thumbnail tests need no window: they fill a cell from a
// plain list of photos, and the delegate's empty methods are enough because they tap nothing. The
// album tests feed groups into the screen's data controller and read them back row by row, or call
// the screen's will-change and did-change pair around a merge. The badge test works through the
// picks held by the shared library, so each case has to start by clearing them.
class NoDelegate : public KXAssetsCellDelegate {
public:
    void didAssetSelected(platform::ui::Button&) override {}
    void didAssetCheckBoxSelected(platform::ui::Button&) override {}
    std::shared_ptr<KXAssetsLibrary> assetsLibraryForCell() const override { return nullptr; }
};

// The photos are blank, as the grid tests depend only on how many there are and at which index
// each one stands.
std::vector<std::shared_ptr<KXAsset>> items(int n) {
    std::vector<std::shared_ptr<KXAsset>> list;
    for (int i = 0; i < n; ++i) list.push_back(std::make_shared<KXAsset>());
    return list;
}

TEST(KXThumbnailsTest, GridOfAPhone) {
    EXPECT_EQ(KXAssetsCell::imageCountPerCell(), 4);
    EXPECT_FLOAT_EQ(KXAssetsCell::heightOfCell(), 80);
    EXPECT_FLOAT_EQ(KXAssetsCell::thumbnailGap(), 1);
    // 568 / 79 is about 7.19 and only whole thumbnails count, which gives 7.
    EXPECT_EQ(KXAssetsCell::imageCountPerCell(InterfaceOrientation::LandscapeLeft), 7);  // 568 / 79
}

TEST(KXThumbnailsTest, NinePhotosFillRowsOfFourFourAndOne) {
    auto delegate = std::make_shared<NoDelegate>();
    const auto section = items(9);
    std::vector<int> shown;
    for (int row = 0; row < 3; ++row) {
        // Each row gets a fresh cell, so nothing left by the row before can affect the count.
        KXAssetsCell cell("VomoGallery.bundle", false, true, false, "AssetCell");
        cell.setItems_section_row_orientation_delegate(section, 2, row, InterfaceOrientation::Portrait, delegate);
        int visible = 0;
        // Hidden buttons are left out, so a slot without a photo does not count even if the cell
        // still holds its button.
        for (const auto& button : cell.imageButtons()) visible += button->isHidden() ? 0 : 1;
        shown.push_back(visible);
        if (row == 2) {
            // The second thumbnail of the third row of section 2 is item 2 x 4 + 1.
            KXAssetsCell again("VomoGallery.bundle", false, true, false, "AssetCell");
            again.setItems_section_row_orientation_delegate(section, 2, 1, InterfaceOrientation::Portrait, delegate);
            // A tag is section x 100000 plus the photo's index in the section. Row 1 is the second
            // row, so its second button shows photo 5 and carries 200005, while the first button
            // of row 2 carries 200008. Sections stay apart as long as an index is below 100000.
            EXPECT_EQ(again.imageButtons()[1]->tag(), 2 * 100000 + 1 * 4 + 1);
            EXPECT_EQ(cell.imageButtons()[0]->tag(), 2 * 100000 + 2 * 4 + 0);
            // The y is taken from the button itself, so this checks only the x and the 79-point
            // size.
            EXPECT_EQ(cell.imageButtons()[0]->frame(), platform::graphics::Rect(0, cell.imageButtons()[0]->frame().origin.y, 79, 79));
        }
    }
    EXPECT_EQ(shown, (std::vector<int>{4, 4, 1}));
}

// Fractions of a second are dropped, not rounded: 59.9 gives 0:59. Hours appear from 3600 seconds
// on, and the minutes then take two digits: 3725 is 1 hour, 2 minutes and 5 seconds, so 1:02:05.
// The space at the end is part of the text.
TEST(KXThumbnailsTest, DurationTexts) {
    struct Row {
        double seconds;
        const char* text;
    } rows[] = {{59.9, "0:59 "}, {3599, "59:59 "}, {3600, "1:00:00 "}, {3725, "1:02:05 "}};
    for (const auto& row : rows) EXPECT_EQ(KXAssetsCell::durationText(row.seconds), row.text) << row.seconds;
}

class KXAlbumRowsTest : public viewtest::UITest {};

TEST_F(KXAlbumRowsTest, LibraryWideAlbumsFollowTheCameraRoll) {
    auto config = KXConfig::commonConfig();
    auto library = std::make_shared<KXAssetsLibrary>(config);
    auto screen = KXAlbumsViewController::initWithAssetsLibrary(library);
    auto group = [](std::string id, std::uint32_t type) {
        auto g = std::make_shared<KXAssetGroup>();
        g->setPersistentID(std::move(id));
        g->setAlAssetsGroupType(type);
        return g;
    };
    // Asks the screen for one row at a time, as a table would. A row past the last album gives no
    // group and is noted as "-".
    auto ids = [&](std::size_t rows) {
        std::vector<std::string> out;
        for (std::size_t r = 0; r < rows; ++r) {
            auto g = screen->assetGroupWithIndexPath(platform::ui::IndexPath::indexPathForRow_inSection(static_cast<std::int64_t>(r), 0));
            out.push_back(g ? g->persistentID() : "-");
        }
        return out;
    };
    auto data = screen->albumsDataController();
    data->mergeNewlyAssetGroups_toLazyAssetGroupsOrNot({group("roll", 16), group("A", 2), group("B", 2)}, false);
    EXPECT_EQ(ids(4), (std::vector<std::string>{"roll", "A", "B", "-"}));
    // The flag true files the group among the library-wide albums. It lands right after the roll
    // and moves A and B down one row.
    data->mergeNewlyAssetGroups_toLazyAssetGroupsOrNot({group("stream", 32)}, true);
    EXPECT_EQ(ids(4), (std::vector<std::string>{"roll", "stream", "A", "B"}));
    // A merge replaces only the list its flag names. The empty regular list takes away the roll, A
    // and B, while the stream from the merge before stays and moves up to row 0.
    data->mergeNewlyAssetGroups_toLazyAssetGroupsOrNot({}, false);  // no regular album at all
    EXPECT_EQ(ids(1), (std::vector<std::string>{"stream"}));
}

TEST_F(KXAlbumRowsTest, TheFirstAlbumsFadeInAndAScrollStopsTheFade) {
    auto library = std::make_shared<KXAssetsLibrary>(KXConfig::commonConfig());
    auto screen = KXAlbumsViewController::initWithAssetsLibrary(library);
    window->addSubview(screen->view());
    auto table = screen->tableView();
    ASSERT_TRUE(table);
    auto data = screen->albumsDataController();
    const auto fade = [&] { return table->layer()->animationForKey(KXUtility::kReloadTransitionKey); };
    auto roll = std::make_shared<KXAssetGroup>();
    roll->setAlAssetsGroupType(16);

    data->mergeNewlyAssetGroups_toLazyAssetGroupsOrNot({}, false);
    // Must come before the merge, while the list is still empty: the fade is meant only for a
    // change from no albums to some.
    screen->willChangeAssetGroups();
    data->mergeNewlyAssetGroups_toLazyAssetGroupsOrNot({roll}, false);
    screen->didChangeAssetGroups();
    ASSERT_TRUE(fade()) << "the first albums fade in over the empty list";
    // The scroll callback is called directly, so no touch or run loop is needed.
    screen->scrollViewDidScroll(*table);
    EXPECT_FALSE(fade()) << "a scroll stops it at once";

    screen->willChangeAssetGroups();  // albums are listed already: no fade
    screen->didChangeAssetGroups();
    EXPECT_FALSE(fade());
}

TEST_F(KXAlbumRowsTest, PickedBadgeWidensFromTen) {
    auto config = KXConfig::multiImageSelectConfigWithParentViewController_imagePickerDelegate_maxSelectCount({}, {}, 20);
    auto library = std::make_shared<KXAssetsLibrary>(config);
    auto album = std::make_shared<KXAssetGroup>();
    album->setPersistentID("A");
    album->setAssetsCount(30);
    // The step from 9 to 10 picks adds a digit and 9 points of width; 12 has two digits as well
    // and stays at 51. With no picks the badge is hidden, and the width in that row is not
    // checked.
    struct Row {
        int picked;
        float width;
    } rows[] = {{9, 42}, {10, 51}, {12, 51}, {0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.picked);
        // The picks live in the library, which all rows share. Without this the second row would
        // count 9 + 10 picks.
        library->selectedAssets().clear();
        for (int i = 0; i < row.picked; ++i) {
            auto asset = std::make_shared<KXAsset>();
            asset->setGroupPersistID("A");
            library->selectedAssets().push_back(asset);
        }
        KXAssetGroupCell cell("VomoGallery.bundle", "AssetGroupCell");
        cell.setAssetGroup_library(album, library);
        EXPECT_EQ(cell.checkedPhotosImageView()->isHidden(), row.picked == 0);
        if (row.picked > 0) {
            EXPECT_FLOAT_EQ(cell.checkedPhotosImageView()->frame().size.width, row.width);
            EXPECT_EQ(cell.countLabel()->text(), std::to_string(row.picked));
        }
        // The detail text gives the album's own size, whatever the number of picks.
        EXPECT_EQ(cell.detailTextLabel()->text(), "30");
    }
    // An album never counted shows a blank count.
    auto uncounted = std::make_shared<KXAssetGroup>();
    KXAssetGroupCell cell("VomoGallery.bundle", "AssetGroupCell");
    cell.setAssetGroup_library(uncounted, library);
    EXPECT_EQ(cell.detailTextLabel()->text(), " ");
}

// The left edge of the button decides, not its centre: at x 160 the centre is at 180, past the
// middle of the 320-point bar, and the button still goes left. One point further it goes right, to
// 320 - 5 - 40 = 275.
TEST_F(KXAlbumRowsTest, BarButtonsMoveToFivePointsFromTheNearerEdge) {
    auto bar = std::make_shared<KXNavigationBar>("VomoGallery.bundle");
    bar->setFrame(platform::graphics::Rect(0, 0, 320, 44));
    struct Row {
        const char* note;
        float x;
        float expectedX;
    } rows[] = {{"left edge at half the width: left", 160, 5}, {"right of half: right", 161, 320 - 5 - 40}, {"near the left", 30, 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        auto button = std::make_shared<platform::ui::View>(platform::graphics::Rect(row.x, 7, 40, 30));
        button->setTag(KXUtility::kBarButtonTag);
        bar->addSubview(button);
        bar->layoutSubviews();
        EXPECT_FLOAT_EQ(button->frame().origin.x, row.expectedX);
        // Taken out so that the next row's layout pass finds only its own button.
        button->removeFromSuperview();
    }
}

// The picker bar's two theme backgrounds: the skin's 44-point gallery bar for the portrait bar and
// the bundle's 32-point "navi" for the compact landscape bar.
TEST_F(KXAlbumRowsTest, ThemeImagesFitThePortraitAndTheLandscapeBar) {
    auto bar = std::make_shared<KXNavigationBar>("VomoGallery_CameraSkin.bundle");
    auto portrait = bar->defautThemeImage();
    auto landscape = bar->defaultThemelandscapeImage();
    ASSERT_NE(portrait, nullptr);
    ASSERT_NE(landscape, nullptr) << "the bundle has no \"navi\"";
    EXPECT_FLOAT_EQ(portrait->size().height, 44);
    EXPECT_FLOAT_EQ(landscape->size().height, 32);
    bar->setBackgroundImage_forBarMetrics(landscape, platform::ui::BarMetrics::Compact);
    EXPECT_EQ(bar->backgroundImageForBarPosition_barMetrics(0, platform::ui::BarMetrics::Compact), landscape);
    // An image set for the compact bar must not show up for the default one.
    EXPECT_EQ(bar->backgroundImageForBarPosition_barMetrics(0, platform::ui::BarMetrics::Default), nullptr);
}

}  // namespace
