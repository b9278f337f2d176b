// The photo information panel: size and address texts, the rows of a located photo with its map
// and pin, a photo with nothing to tell, the sheet capped on a short screen, closing by a tap.
#include <gtest/gtest.h>

#include "GalleryFixtures.h"
#include "gallery/SPXGalleryAssetInfoView.h"
#include "gallery/SPXGalleryLocaleManager.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/photos/Asset.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ViewTestSupport.h"
#include "support/Waits.h"

namespace {

namespace fs = std::filesystem;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::EventInjector;
using snapora::testing::photos::makeJpeg;
using snapora::testing::photos::shotProperties;
using snapora::testing::photos::writeBytes;

// Each limit belongs to the smaller unit: 1024 is still bytes and 1048576 still KB, and one byte
// more moves to the next unit. KB are whole numbers (1025 gives 1), MB carry two decimals: 5000000
// / 1048576 is 4.768, shown as 4.77. No unit follows MB, so the largest 32-bit size rounds to
// 4096.00 MB.
TEST(SPXGalleryAssetInfoView, FileSizeTexts) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "0 Bytes"},        {1024, "1024 Bytes"},     {1025, "1 KB"},       {1048576, "1024 KB"},
        {1048577, "1.00 MB"}, {5000000, "4.77 MB"},      {4294967295u, "4096.00 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(SPXGalleryAssetInfoView::fileSizeText(bytes), text) << bytes;
}

// The place comes first and the country after a comma. With city and state both Tokyo the name
// appears once; a state stands in for an absent city; a country alone has no comma. An empty
// country empties the whole text, even when a city is known.
TEST(SPXGalleryAssetInfoView, AddressTexts) {
    using platform::foundation::Dictionary;
    EXPECT_EQ(SPXGalleryAssetInfoView::addressText(Dictionary{{"City", "Tokyo"}, {"State", "Tokyo"}}, "Japan"), "Tokyo, Japan");
    EXPECT_EQ(SPXGalleryAssetInfoView::addressText(Dictionary{{"State", "Bavaria"}}, "Germany"), "Bavaria, Germany");
    EXPECT_EQ(SPXGalleryAssetInfoView::addressText(Dictionary{}, "Monaco"), "Monaco");
    EXPECT_EQ(SPXGalleryAssetInfoView::addressText(Dictionary{{"City", "Nowhere"}}, ""), "");
}

class Closing : public SPXGalleryBaseInfoViewDelegate {
public:
    void photoInfoViewDidClose() override { ++closes; }
    // A count rather than a flag, so that a second notice for one close would show.
    int closes = 0;
};

class SPXGalleryAssetInfoViewTest : public viewtest::UITest {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so it covers the whole
    // test.
    snapora::testing::photos::EmptyPhotoLibrary library_;

    void SetUp() override {
        UITest::SetUp();
        SPXGalleryLocaleManager::resetForTesting();
    }

    // The library photo of a file written with the given properties.
    std::shared_ptr<SPXAsset> photoFile(const std::string& name, const platform::foundation::Dictionary& properties) {
        const auto path = platform::photos::PhotoStore::defaultRoot() / name;
        writeBytes(path, makeJpeg(300, 200, properties));
        // Measured on disk, because the encoded length with its metadata is not known beforehand;
        // the size row is later compared with this value.
        fileSize = static_cast<std::uint32_t>(fs::file_size(path));
        // The refresh comes before the records are read, so that the file just written is among
        // them. The record's identifier then leads to the library's asset.
        platform::photos::PhotoStore::shared()->refresh();
        for (const auto& record : platform::photos::PhotoStore::shared()->assets()) {
            if (record.relativePath != name) continue;
            auto result = platform::photos::Asset::fetchAssetsWithLocalIdentifiers_options({record.localIdentifier}, nullptr);
            if (result && result->count() == 1) return std::make_shared<SPXAsset>(result->firstObject(), std::nullopt);
        }
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // pointer, so the failure is recorded here and the caller goes on with null.
        ADD_FAILURE() << "no photo " << name;
        return nullptr;
    }

    // A missing album (nullopt) leaves out the Album row, which moves Location up one place.
    std::shared_ptr<SPXGalleryAssetInfoView> open(std::shared_ptr<SPXAsset> asset, std::optional<std::string> album) {
        auto panel = SPXGalleryAssetInfoView::create(window->bounds(), delegate, std::move(asset), std::move(album));
        window->addSubview(panel);
        panel->show();
        return panel;
    }

    std::vector<std::string> titles(const SPXGalleryAssetInfoView& panel) const {
        std::vector<std::string> texts;
        for (const auto& row : panel.rows()) texts.push_back(row.title->text());
        return texts;
    }

    std::shared_ptr<Closing> delegate = std::make_shared<Closing>();
    std::uint32_t fileSize = 0;
};

TEST_F(SPXGalleryAssetInfoViewTest, ALocatedPhotoShowsItsRowsMapAndPin) {
    auto panel = open(photoFile("tokyo.jpg", shotProperties("2014:05:01 10:20:30", 35.69, 139.70)), std::string("Trips"));
    EXPECT_EQ(titles(*panel),
              (std::vector<std::string>{"Size", "Resolution", "Date taken", "Modified", "Album", "Location"}));
    // Read before the main loop has run again: the size arrives later, so the row must start with
    // its placeholder.
    EXPECT_EQ(panel->sizeDetailLabel()->text(), "Loading...");
    // Size, date and map are each checked, so the wait ends only when all three are there. ASSERT
    // stops the test on a timeout, before the map is dereferenced below.
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
        [&] {
            run(0.1);
            return panel->sizeDetailLabel()->text() != "Loading..." && panel->createDetailLabel()->text() != "Loading..." &&
                   panel->mapView() != nullptr;
        },
        snapora::testing::kHangLimit));
    EXPECT_EQ(panel->sizeDetailLabel()->text(), SPXGalleryAssetInfoView::fileSizeText(fileSize));
    EXPECT_EQ(panel->rows()[1].value->text(), "300 x 200");
    // The colons in the date part, as Exif writes them, become slashes; those of the time stay.
    EXPECT_EQ(panel->createDetailLabel()->text(), "2014/05/01 10:20:30");
    EXPECT_EQ(panel->rows()[4].value->text(), "Trips");
    // The location row is 281 high with a map and 41 without one.
    EXPECT_EQ(panel->locationView()->frame().size.height, 281);
    EXPECT_EQ(panel->locationValueLabel()->text(), "Tokyo, Japan");
    // Rows stack 43 points apart with a hairline on all but the first.
    EXPECT_EQ(panel->rows()[2].view->frame().origin.y, 86);
    EXPECT_EQ(panel->rows()[0].view->subviews().size(), 2u);
    EXPECT_EQ(panel->rows()[1].view->subviews().size(), 3u);

    // The map: centred on the photo, one pin of our own, selected, its bubble titled; the map's
    // own callout is emptied.
    auto map = panel->mapView();
    EXPECT_NEAR(map->centerCoordinate().latitude, 35.69, 1e-6);
    ASSERT_EQ(map->annotations().size(), 1u);
    // The cast gives null if the map made a pin view of another class.
    auto pin = std::dynamic_pointer_cast<SPXGalleryAddressAnnotationView>(map->viewForAnnotation(map->annotations()[0]));
    ASSERT_NE(pin, nullptr);
    EXPECT_TRUE(pin->isSelected());
    EXPECT_EQ(pin->addressLabel()->text(), "Tokyo, Japan");
    EXPECT_FALSE(pin->addressLabel()->isHidden());
    if (auto callout = pin->calloutView()) { EXPECT_TRUE(callout->subviews().empty()); }

    // The sheet stands at the bottom; a tap on a row leaves it, a tap above closes it once.
    const double H = window->bounds().size.height;
    const auto sheet = panel->scrollView()->frame();
    EXPECT_DOUBLE_EQ(sheet.origin.y + sheet.size.height, H);
    // Six rows: five of 43 and the location row of 281, 496 points in all.
    EXPECT_DOUBLE_EQ(sheet.size.height, 5 * 43 + 281);
    // Twenty points below the sheet's top lies inside the first row, which is 43 high.
    EventInjector::tap({100, sheet.origin.y + 20}, window);
    run(1);
    EXPECT_EQ(delegate->closes, 0);
    EventInjector::tap({100, sheet.origin.y - 60}, window);
    run(1);
    EXPECT_EQ(delegate->closes, 1);
    // Once closed, the sheet starts 35 points below the window's bottom edge, wholly out of sight.
    EXPECT_DOUBLE_EQ(panel->scrollView()->frame().origin.y, H + 35);
}

TEST_F(SPXGalleryAssetInfoViewTest, APhotoWithNothingToTellShowsNotAvailable) {
    auto panel = open(photoFile("plain.jpg", {}), std::nullopt);
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
        [&] {
            run(0.1);
            return panel->createDetailLabel()->text() != "Loading...";
        },
        snapora::testing::kHangLimit));
    EXPECT_EQ(titles(*panel), (std::vector<std::string>{"Size", "Resolution", "Date taken", "Modified", "Location"}));
    EXPECT_EQ(panel->createDetailLabel()->text(), "Not available");
    EXPECT_EQ(panel->locationView()->frame().size.height, 41);
    EXPECT_EQ(panel->locationValueLabel()->text(), "Not available");
    // Time for a late map to appear, so that null means there is none rather than not yet.
    run(1);
    EXPECT_EQ(panel->mapView(), nullptr);
}

TEST_F(SPXGalleryAssetInfoViewTest, OnAShortScreenTheSheetIsCappedAndScrollsToItsLastRow) {
    auto profile = platform::foundation::DeviceProfile::current();
    profile.screenHeight = 480;
    platform::foundation::DeviceProfile::overrideForTesting(profile);
    // The panel is made after the override, whose height gives the cap: 480 - 32 = 448.
    auto panel = open(photoFile("paris.jpg", shotProperties("2014:05:01 10:20:30", 48.85, 2.35)), std::nullopt);
    panel->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(panel->scrollView()->frame().size.height, 480 - 32);
    // Without an album there are five rows: 4 * 43 + 281 = 453, five points more than the sheet's
    // 448, so the content scrolls.
    EXPECT_DOUBLE_EQ(panel->scrollView()->contentSize().height, 4 * 43 + 281);
}

}  // namespace
