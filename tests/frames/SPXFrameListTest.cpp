// The frame list: the rows of thumbnails (capacity and gaps on the phone widths, which slots a
// fill shows, the end colour, the download row's button and highlight) and the pack table of a
// tab (order, hiding, rows and heights by pack kind, footers, new marks, events).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/SPXSettings.h"
#include "foundation/UIColorSPXAdditions.h"
#include "frames/SPXFramePreviewController.h"
#include "frames/SPXFrameTableViewCell.h"
#include "frames/SPXGeneralFrameTableView.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "frames/SPXPostRepresentativeFrameCell.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQDiskCache.h"
#include "net/TQURLImage.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "skin/SPXSkinManager.h"
#include "store/SPXDownloadPageViewController.h"
#include "store/SPXStoreNotifications.h"
#include "ui/SPXOverlyScrollView.h"
#include "ui/SPXProgressView.h"
#include "ui/SPXSegmentedControl.h"
#include "support/Waits.h"
#include "support/PickerChecks.h"

using platform::ui::TableViewCellStyle;

namespace spx_frame_list_test {

// Passing std::nullopt builds the frame without a name, the case that ends a row in the tests
// below. The two colours differ, so a gradient check can tell the frame's start colour 0x445566
// from its end colour.
std::shared_ptr<SPXCamFrameV4> frame(std::optional<std::string> name, std::uint32_t end = 0x112233) {
    auto made = name ? SPXCamFrameV4::withFrameName(*name) : std::make_shared<SPXCamFrameV4>();
    made->backgroundColor = 0x445566;
    made->endBackgroundColor = end;
    return made;
}

// Puts a loaded thumbnail for the frame into the preloader's pool, so rows show it at once.
void poolThumbnail(const SPXCamFrameV4& item) {
    // ASSERT_TRUE leaves only this helper when it fails. The calling test runs on, so a missing
    // URL shows up there as a second failure about the thumbnail.
    auto url = item.combineVerticalSmallURL();
    ASSERT_TRUE(url);
    auto image = std::make_shared<TQURLImage>(*url, std::nullopt);
    image->setImage(platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(49, 65, 0xFF00FF00)));
    // The pool key is the absolute string of the frame's small vertical URL. A row finds the image
    // only if it asks for the same string, so this key has to follow the URL the frame builds.
    SPXRemoteDecoPreLoader::sharedPreLoader()->insertToPool_withURL(image, url->absoluteString());
}

// Returns the colours of the first gradient layer found directly under the button's layer, start
// colour first and end colour last. An empty vector means that the button has no gradient layer.
std::vector<platform::graphics::Color> gradientOf(const platform::ui::Button& button) {
    for (const auto& layer : button.layer()->sublayers())
        if (auto gradient = std::dynamic_pointer_cast<platform::ui::GradientLayer>(layer)) return gradient->colors();
    return {};
}

}  // namespace spx_frame_list_test
using namespace spx_frame_list_test;

TEST(SPXFrameListTest, RowCapacityAndGapsFollowTheScreenWidth) {
    // The gaps come from a 23-point margin at each end and 49-point thumbnails, with the rest
    // shared between the slots. At 320 points: 320 - 46 - 4 * 49 = 78, over 3 gaps, is 26. At 375:
    // 375 - 46 - 5 * 49 = 84, over 4 gaps, is 21. At 414 the rest is 123, which gives 30.75.
    struct Row {
        float width;
        int n;
        float gap;
    } rows[] = {{320, 4, 26}, {375, 5, 21}, {414, 5, 30.75f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(SPXFrameTableViewCell::maxRepresentativeFramesForWidth(row.width), row.n);
        EXPECT_FLOAT_EQ(SPXFrameTableViewCell::gapForWidth(row.width, row.n), row.gap);
    }
    // Fatal, because the button counts and the positions below are worked out for rows of four.
    ASSERT_EQ(SPXFrameTableViewCell::maxRepresentativeFrames(), 4) << "the default device is 320 points wide";

    auto pack = SPXFrameTableViewCell::create(TableViewCellStyle::Default, "pack");
    ASSERT_EQ(pack->buttonArray().size(), 4u);
    // The second slot starts after the left margin, one thumbnail and one gap: 23 + 49 + 26 = 98.
    // The fourth starts at 23 + 3 * 75 = 248 and ends at 297, which leaves the same 23 points on
    // the right.
    EXPECT_FLOAT_EQ(pack->buttonArray()[1]->frame().origin.x, 23 + 49 + 26);
    EXPECT_FLOAT_EQ(pack->buttonArray()[3]->frame().origin.x, 23 + 3 * (49 + 26));
    // Tags count from one, so the button at index 3 carries tag 4. Code that goes from a tag to a
    // slot has to subtract one.
    EXPECT_EQ(pack->buttonArray()[3]->tag(), 4);
    ASSERT_TRUE(pack->coverButton() && pack->fadeImageView());
    // Resizing the cell must carry its cover button along, since the cover has to catch touches
    // over the row's full height of 95 points.
    pack->setFrame(platform::ui::Rect(0, 0, 320, 95));
    EXPECT_FLOAT_EQ(pack->coverButton()->frame().size.height, 95);
    // The first row of a pack keeps 15 points above its thumbnails, while later rows keep 7.5. Two
    // neighbouring rows then share a 15-point space, half from each.
    pack->updateButtonFrameOfRow(0);
    EXPECT_FLOAT_EQ(pack->buttonArray()[2]->frame().origin.y, 15);
    pack->updateButtonFrameOfRow(2);
    EXPECT_FLOAT_EQ(pack->buttonArray()[2]->frame().origin.y, 7.5f);

    auto download = SPXPostRepresentativeFrameCell::create(TableViewCellStyle::Default, "download");
    // The download button takes the last of the four slots, so it is also part of buttonArray.
    // Code that walks the array to fill in thumbnails has to leave out the last entry in this kind
    // of row.
    ASSERT_EQ(download->buttonArray().size(), 4u) << "three thumbnails and the download button";
    EXPECT_EQ(download->buttonArray().back(), download->downloadButton());
    // It starts where a fourth thumbnail would, at 248, but is 65 wide instead of 49. It ends at
    // 313 and so reaches 16 points into the right margin.
    EXPECT_FLOAT_EQ(download->downloadButton()->frame().origin.x, 23 + 3 * (49 + 26));
    EXPECT_FLOAT_EQ(download->downloadButton()->frame().size.width, 65);
    // A row of this kind has no cover and no fade, so callers must check both for null before
    // using them.
    EXPECT_FALSE(download->coverButton());
    EXPECT_FALSE(download->fadeImageView());
}

// The thumbnails are pooled before the row is filled, so the images are there as soon as the
// update returns and no run loop has to turn.
TEST(SPXFrameListTest, RowShowsItsFramesUpToTheFirstWithoutAName) {
    auto pack = SPXFrameTableViewCell::create(TableViewCellStyle::Default, "pack");
    const auto a = frame("rowA"), b = frame("rowB"), c = frame("rowC");
    for (const auto& item : {a, b, c}) poolThumbnail(*item);

    // Three frames in a row of four: the fourth slot shows nothing and holds no frame.
    pack->updateCellWithFrameArray_endBackgroundColor({a, b, c}, 0xAABBCC);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& button = pack->buttonArray()[static_cast<std::size_t>(i)];
        EXPECT_TRUE(button->imageForState(platform::ui::kControlStateNormal)) << "pooled thumbnails show at once";
        EXPECT_FLOAT_EQ(button->layer()->opacity(), 1);
        // The gradient runs from the frame's own backgroundColor to the end colour given for the
        // pack. The frame's first end colour, 0x112233, must no longer appear.
        EXPECT_EQ(gradientOf(*button), (std::vector<platform::graphics::Color>{UIColorSPXAdditions::colorWithRGB(0x445566),
                                                                                  UIColorSPXAdditions::colorWithRGB(0xAABBCC)}));
    }
    EXPECT_EQ(pack->frameFromButton(*pack->buttonArray()[1]), b);
    // An empty slot answers with no frame, which lets a tap handler tell it from a filled one. The
    // preview test further down relies on this when it taps an unused slot.
    EXPECT_FALSE(pack->frameFromButton(*pack->buttonArray()[3]));
    EXPECT_FALSE(pack->buttonArray()[3]->imageForState(platform::ui::kControlStateNormal));
    // The row holds the caller's frame objects and not copies, so filling it changes them: the end
    // colour goes from 0x112233 to 0xAABBCC for everyone who shares the frame.
    EXPECT_EQ(a->endBackgroundColor, 0xAABBCCu) << "the pack's end colour is written into its frames";

    // 0xFFFFFFFF keeps each frame's own end colour and leaves the frames as they are.
    auto own = frame("rowOwn", 0x010203);
    poolThumbnail(*own);
    // Reuse has to clear both the opacity and the image. A slot that kept either could show a
    // picture from the previous pack when the next fill is shorter.
    pack->prepareForReuse();
    EXPECT_FLOAT_EQ(pack->buttonArray()[0]->layer()->opacity(), 0) << "reuse clears the thumbnails";
    EXPECT_FALSE(pack->buttonArray()[0]->imageForState(platform::ui::kControlStateNormal));
    pack->updateCellWithFrameArray_endBackgroundColor({own}, SPXFrameTableViewCell::kKeepEndColor);
    // The gradient ends in the frame's own 0x010203, so the keep value is not itself drawn as a
    // colour, and the next check shows that it is not written into the frame either.
    EXPECT_EQ(gradientOf(*pack->buttonArray()[0]).back(), UIColorSPXAdditions::colorWithRGB(0x010203));
    EXPECT_EQ(own->endBackgroundColor, 0x010203u);

    // A frame without a name stops the row: the frame after it is not shown.
    pack->prepareForReuse();
    // Frame c has a pooled thumbnail, so its empty slot can only come from the row stopping at the
    // unnamed frame, not from an image that was still to load.
    pack->updateCellWithFrameArray_endBackgroundColor({a, frame(std::nullopt), c}, 0xAABBCC);
    EXPECT_TRUE(pack->buttonArray()[0]->imageForState(platform::ui::kControlStateNormal));
    EXPECT_FALSE(pack->buttonArray()[2]->imageForState(platform::ui::kControlStateNormal));
}

// Draws one row through rasterized button layers and again without rasterizing, and requires the
// same bytes. This protects against kept pictures that look different from the real drawing or
// stay behind after the cell is reused.
TEST(SPXFrameListTest, RowDrawsItsThumbnailsFromKeptPicturesThatMatchTheDirectDrawing) {
    auto pack = SPXFrameTableViewCell::create(TableViewCellStyle::Default, "pack");
    pack->setFrame(platform::ui::Rect(0, 0, 320, 95));
    pack->layoutIfNeeded();
    // Pools a plain thumbnail in the given colour and returns the frame, so that frames can be
    // prepared inside the argument list of an update. The image is 30 wide in a 49-point slot,
    // unlike the full-width one from poolThumbnail.
    const auto pooled = [](const std::shared_ptr<SPXCamFrameV4>& item, std::uint32_t argb) {
        auto url = item->combineVerticalSmallURL();
        auto image = std::make_shared<TQURLImage>(*url, std::nullopt);
        image->setImage(platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(30, 65, argb)));
        SPXRemoteDecoPreLoader::sharedPreLoader()->insertToPool_withURL(image, url->absoluteString());
        return item;
    };
    // Renders the whole row into a new bitmap with the buttons' rasterizing switched on or off.
    // The flag goes back to true afterwards, so a direct drawing does not change the setting for
    // the drawings that follow.
    const auto draw = [&](bool rasterized) {
        for (const auto& button : pack->buttonArray()) button->layer()->setShouldRasterize(rasterized);
        auto context = platform::graphics::BitmapContext::createImageContext(platform::graphics::Size{320, 95}, false, 2);
        pack->layer()->renderInContext(*context);
        for (const auto& button : pack->buttonArray()) button->layer()->setShouldRasterize(true);
        return context->makeImage();
    };
    const auto same = [](const platform::graphics::Bitmap& a, const platform::graphics::Bitmap& b) {
        // The sizes are compared first, so memcmp does not read past the end of a smaller bitmap.
        // The match has to be exact, without any tolerance for colour.
        return a.dataSize() == b.dataSize() && std::memcmp(a.data(), b.data(), a.dataSize()) == 0;
    };
    // Narrow thumbnails leave the gradient showing on both sides of each.
    pack->updateCellWithFrameArray_endBackgroundColor(
        {pooled(frame("keptA"), 0xFFC02040), pooled(frame("keptB"), 0xFF2040C0), pooled(frame("keptC"), 0x80FFFFFF)}, 0xAABBCC);
    auto first = draw(true);
    // The second drawing can come from the pictures kept by the first and must not differ from it.
    // The comparison with the direct drawing then shows that the kept pictures were right to begin
    // with. The half-transparent third thumbnail, alpha 0x80, brings blending with the gradient
    // into both checks.
    EXPECT_TRUE(same(*first, *draw(true)));
    EXPECT_TRUE(same(*first, *draw(false)));

    // Reused for other frames (other thumbnails, colours and one slot fewer): drawn anew.
    pack->prepareForReuse();
    pack->updateCellWithFrameArray_endBackgroundColor({pooled(frame("keptD"), 0xFF10A010), pooled(frame("keptE"), 0xFFC02040)},
                                                      0x102030);
    auto second = draw(true);
    EXPECT_FALSE(same(*first, *second));
    // This is the check that finds a stale picture. One left over from the first fill, also in the
    // third slot that is now empty, would differ from the direct drawing. Being different from the
    // first drawing alone would not prove that.
    EXPECT_TRUE(same(*second, *draw(false)));
}

TEST(SPXFrameListTest, DownloadRowShowsItsButtonWithTheFirstThumbnailAndGreysWhilePressed) {
    auto download = SPXPostRepresentativeFrameCell::create(TableViewCellStyle::Default, "download");
    // Without representative frames there is nothing to offer, so the button is hidden. The later
    // fill has to show it again, because the same cell object goes from empty to filled.
    download->updateCellWithFrameArray({});
    EXPECT_TRUE(download->downloadButton()->isHidden()) << "no thumbnail, no download button";
    const auto rep = frame("repShown", 0x0A0B0C);
    poolThumbnail(*rep);
    download->updateCellWithFrameArray({rep});
    EXPECT_FALSE(download->downloadButton()->isHidden());
    // This update takes no end colour for the pack, so the gradient ends in the frame's own
    // 0x0A0B0C.
    EXPECT_EQ(gradientOf(*download->buttonArray()[0]).back(), UIColorSPXAdditions::colorWithRGB(0x0A0B0C));
    EXPECT_FALSE(download->frameFromButton(*download->downloadButton())) << "the download button has no frame";

    // A touch on any button greys the whole row; a drag out restores the colour it had.
    const auto before = UIColorSPXAdditions::colorWithRGB(0x123456);
    // A colour chosen by the test, so that the restored background can only be the one that was
    // set before the touch and not some default of the row.
    download->cellBackgroundView()->setBackgroundColor(before);
    // The touch goes to slot 1, which has no frame because only one was given, and the row greys
    // all the same. The drag out then comes from the download button, so the colour to restore
    // belongs to the row and not to the button that was pressed.
    download->buttonArray()[1]->sendActionsForControlEvents(platform::ui::kControlEventTouchDown);
    EXPECT_EQ(download->cellBackgroundView()->backgroundColor(), UIColorSPXAdditions::colorWithRGB(0xDFDFDF));
    download->downloadButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchDragOutside);
    EXPECT_EQ(download->cellBackgroundView()->backgroundColor(), before);
}

namespace spx_frame_list_test {

// The value the table is created with to show the SIMPLE packs. It is not the tab index: in the
// frame list SIMPLE is tab 4.
constexpr int kSimple = 3;

// Builds JSON objects joined by commas, without the brackets around them: frames("n", 2) gives
// {"name":"n0"},{"name":"n1"}. The number in a name is the frame's place in its pack, so the ninth
// frame of pack 31 is n8.
std::string frames(const std::string& prefix, int count) {
    std::string list;
    for (int i = 0; i < count; ++i) list += std::string(i ? "," : "") + R"({"name":")" + prefix + std::to_string(i) + R"("})";
    return list;
}

// SIMPLE: 31 automatic with 9 frames, 32 automatic with 4, 33 a hidden package not downloaded, 34
// a package with five representative frames, 35 automatic with one frame and a new mark date.
std::string simpleCatalogue() {
    // Packs 33 and 34 have no frames list and no AUTO type, only names to stand for them, so they
    // appear as packages until their state says downloaded. Their 2060 date lies after every clock
    // time set in this file.
    return R"({"categories":[{"id":"SIMPLE","sectionSummaries":[
        {"sectionId":31,"name":"Nine","downloadType":"AUTO","frames":[)" + frames("n", 9) + R"(]},
        {"sectionId":32,"name":"Four","downloadType":"AUTO","frames":[)" + frames("f", 4) + R"(]},
        {"sectionId":33,"name":"Hidden","hideOnList":true,"representativeFrameNames":["h0","h1"],"downloadableDate":"2060-01-01T00:00:00+0000"},
        {"sectionId":34,"name":"Package","representativeFrameNames":["r0","r1","r2","r3","r4"],"downloadableDate":"2060-01-01T00:00:00+0000"},
        {"sectionId":35,"name":"New","downloadType":"AUTO","newMarkDate":"2030-05-10T12:00:00+0000","frames":[)" + frames("w", 1) + R"(]}]}]})";
}

// Writes the table's events as short strings in the order they arrive, so a test can compare both
// what was sent and how often. It acts on nothing: a fold event recorded here does not fold the
// pack.
struct TableEvents : SPXPostFrameTableViewDelegate {
    std::vector<std::string> calls;
    void markSectionForNewMark(std::int64_t section) override { calls.push_back("mark " + std::to_string(section)); }
    void selectSectionUnFoldMenu(Button& sender) override { calls.push_back("unfold " + std::to_string(sender.tag())); }
    void selectSectionFoldMenu(Button& sender) override { calls.push_back("fold " + std::to_string(sender.tag())); }
    void frameCell_didTapFrameThumbnail(SPXFrameTableViewCell& cell, Button& button) override {
        // A button of an empty slot gives no frame, and a frame can lack a name. Both cases are
        // written as "none".
        auto item = cell.frameFromButton(button);
        calls.push_back("frame " + (item && item->name ? *item->name : std::string("none")) + " at " +
                        std::to_string(cell.baseIndex + cell.indexOfButton(button)));
    }
    void frameCell_didTapDownloadButton(SPXFrameTableViewCell& cell, Button&) override {
        // Despite its name, the cell's sectionId holds the section's index in the table here and
        // not the pack's id: for pack 34 the tests expect 2 when the sections are 31, 32, 34 and
        // 35.
        calls.push_back("download " + std::to_string(cell.sectionId()));
    }
};

// Gives each test the same SIMPLE catalogue and empty section states. The table is not made in
// SetUp, because some tests have to set states first.
class SPXFramePackTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both shared objects are replaced before the catalogue is loaded, so that packs, order or
        // download states from an earlier test cannot take part.
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        auto value = platform::foundation::JSONSerialization::JSONObjectWithData(simpleCatalogue());
        ASSERT_TRUE(value);
        SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
    }
    void TearDown() override {
        // The clock and the disk cache are shared by the whole process. A time fixed by one test
        // would otherwise decide expiry and new marks in the next.
        table.reset();
        SPXDecoClock::setNowForTesting(std::nullopt);
        TQDiskCache::resetForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
    }
    // Returns the manager's own record, so writing through the pointer is how the tests fold a
    // pack, mark it downloaded or give it a date. After the manager is reset, the state has to be
    // asked for again: a pointer from before belongs to the old records.
    std::shared_ptr<SPXFrameSectionState> state(std::int64_t id) {
        return SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(id);
    }
    // The pack list is already filled when this returns. States that decide order or visibility
    // are therefore set before the call, or followed by setIsTableUpdate(true) and reloadData().
    void make() {
        table = SPXGeneralFrameTableView::create({0, 0, 320, 500}, kSimple);
        table->setEventDelegate(events);
    }
    std::vector<std::int64_t> ids() const {
        std::vector<std::int64_t> list;
        for (const auto& pack : table->frameSectionList()) list.push_back(pack->sectionId);
        return list;
    }
    // Looks up the section anew on each call, since hiding and ordering move the packs. For a pack
    // that is not in the list it returns the number of sections, one past the last valid index.
    int sectionOf(std::int64_t id) const {
        const auto list = ids();
        return static_cast<int>(std::find(list.begin(), list.end(), id) - list.begin());
    }
    // Asks the table for its row count and then for the height of each row, as a layout would, but
    // without laying anything out. A fold or download state changed just before the call is
    // therefore seen at once.
    std::vector<float> heights(std::int64_t id) {
        std::vector<float> list;
        const int section = sectionOf(id);
        for (std::int64_t row = 0; row < table->tableView_numberOfRowsInSection(*table, section); ++row)
            list.push_back(*table->tableView_heightForRowAtIndexPath(*table, platform::ui::IndexPath::indexPathForRow_inSection(row, section)));
        return list;
    }
    std::shared_ptr<TableEvents> events = std::make_shared<TableEvents>();
    std::shared_ptr<SPXGeneralFrameTableView> table;
};

}  // namespace spx_frame_list_test

TEST_F(SPXFramePackTableTest, PacksNeverPlacedComeFirstThenPlacedOnesAndHiddenPackagesShowOnceDownloaded) {
    // Only packs 35 and 31 get a place, and in the reverse of their catalogue order. Packs 32 and
    // 34 stay unplaced and come first in catalogue order, which gives 32, 34, 35, 31.
    state(35)->sectionRow = 0;
    state(31)->sectionRow = 1;
    make();
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{32, 34, 35, 31}));

    // Being downloaded outweighs hideOnList. Pack 33 has no place yet, so it joins the unplaced
    // packs at its catalogue position, between 32 and 34.
    state(33)->downloadStatus = SPXSectionDownloadStatusDownloaded;
    table->setIsTableUpdate(true);
    table->reloadData();
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{32, 33, 34, 35, 31}));

    // A catalogue not loaded leaves the list as it was.
    SPXPostDecoList::resetSharedObjectForTesting();
    table->setIsTableUpdate(true);
    table->reloadData();
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{32, 33, 34, 35, 31}));

    // Storing the order writes rows 0 to n - 1 and saves the file.
    auto order = table->frameSectionList();
    // The reversed order is 31, 35, 34, 33, 32. It moves pack 31 from row 1 to 0 and pack 35 from
    // 0 to 1, so rows left over from the start of the test could not pass for the stored ones.
    std::reverse(order.begin(), order.end());
    SPXGeneralFrameTableView::updateSectionListToSetionState(order);
    SPXFrameSectionStateManager::resetSharedObjectForTesting();  // read back from the file
    for (int row = 0; row < static_cast<int>(order.size()); ++row)
        EXPECT_EQ(state(order[static_cast<std::size_t>(row)]->sectionId)->sectionRow, row);
}

TEST_F(SPXFramePackTableTest, RowsAndHeightsFollowThePackKind) {
    // The heights below hold only for four frames in a row. With five, the 9 frames would fit in
    // two rows.
    ASSERT_EQ(SPXFrameTableViewCell::maxRepresentativeFrames(), 4);
    make();
    // A thumbnail takes 65 points of height, with 15 at the outer edges of a pack and 7.5 between
    // rows. The first row is 15 + 65 + 7.5 = 87.5, a middle one 7.5 + 65 + 7.5 = 80, and the last
    // 87.5 again. A pack with a single row needs 15 + 65 + 15 = 95.
    EXPECT_EQ(heights(31), (std::vector<float>{87.5f, 80, 87.5f})) << "9 frames in rows of 4";
    EXPECT_EQ(heights(32), (std::vector<float>{95}));
    EXPECT_EQ(heights(34), (std::vector<float>{95})) << "three representative frames and the download button";
    EXPECT_FLOAT_EQ(*table->tableView_heightForFooterInSection(*table, sectionOf(31)), 1);

    // The last row of 9 shows one frame in the fourth slot's place; the tap carries its place in the pack.
    const int nine = sectionOf(31);
    auto last = std::dynamic_pointer_cast<SPXFrameTableViewCell>(
        table->tableView_cellForRowAtIndexPath(*table, platform::ui::IndexPath::indexPathForRow_inSection(2, nine)));
    ASSERT_TRUE(last);
    // Rows 0 and 1 take eight of the nine frames, so only n8 is left. It sits in the first slot,
    // and the row's thumbnails start 7.5 points down because this is not the pack's first row.
    EXPECT_EQ(last->dataArray().size(), 1u);
    EXPECT_FLOAT_EQ(last->buttonArray()[0]->frame().origin.y, 7.5f);
    last->buttonArray()[0]->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_FALSE(events->calls.empty());
    EXPECT_EQ(events->calls.back(), "frame n8 at 8");
    auto download = table->tableView_cellForRowAtIndexPath(*table, platform::ui::IndexPath::indexPathForRow_inSection(0, sectionOf(34)));
    auto representative = std::dynamic_pointer_cast<SPXPostRepresentativeFrameCell>(download);
    ASSERT_TRUE(representative);
    // The pack names five representative frames, but the download button takes one of the four
    // slots, so only three reach the cell.
    EXPECT_EQ(representative->dataArray().size(), 3u) << "N - 1 representative frames";
    representative->downloadButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(events->calls.back(), "download " + std::to_string(sectionOf(34)));

    // Folded: one row, its cover and fade showing, a 1-point footer; the header's tap unfolds.
    state(31)->fold = true;
    // The folded row keeps the 87.5 points of the pack's first row and does not grow to the 95 of
    // a single-row pack.
    EXPECT_EQ(heights(31), (std::vector<float>{87.5f}));
    auto folded = std::dynamic_pointer_cast<SPXFrameTableViewCell>(
        table->tableView_cellForRowAtIndexPath(*table, platform::ui::IndexPath::indexPathForRow_inSection(0, nine)));
    // The cover lies over the thumbnails of a folded pack, so a tap anywhere on the row unfolds it
    // instead of choosing a frame. The event carries the section in the button's tag.
    EXPECT_FALSE(folded->coverButton()->isHidden());
    EXPECT_FALSE(folded->fadeImageView()->isHidden());
    folded->coverButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(events->calls.back(), "unfold " + std::to_string(nine));

    // A package downloaded: its rows, a "Valid until" footer unless its date is unlimited; expired:
    // one row, a 16-point footer, no fold arrow.
    SPXDecoClock::setNowForTesting(platform::foundation::Date::withTimeIntervalSince1970(1.9e9));
    state(34)->downloadStatus = SPXSectionDownloadStatusDownloaded;
    // The clock stands at 1.9e9 seconds and this date is 1e8 seconds later, so the package is
    // still valid and its end date is worth showing in a footer.
    state(34)->useValidDate = platform::foundation::Date::withTimeIntervalSince1970(2.0e9);
    EXPECT_GT(*table->tableView_heightForFooterInSection(*table, sectionOf(34)), 24);
    EXPECT_TRUE(table->tableView_viewForFooterInSection(*table, sectionOf(34)));
    // This date is the one treated as unlimited, so the footer shrinks from the text's height to
    // the plain 1-point line.
    state(34)->useValidDate = platform::foundation::Date::withTimeIntervalSince1970(4102412400.0);
    EXPECT_FLOAT_EQ(*table->tableView_heightForFooterInSection(*table, sectionOf(34)), 1);
    // Now the date is 1e8 seconds before the clock and the package has expired. It goes back to a
    // single row although its state still says downloaded.
    state(34)->useValidDate = platform::foundation::Date::withTimeIntervalSince1970(1.8e9);
    EXPECT_EQ(table->tableView_numberOfRowsInSection(*table, sectionOf(34)), 1);
    EXPECT_FLOAT_EQ(*table->tableView_heightForFooterInSection(*table, sectionOf(34)), 16);
    auto header = table->tableView_viewForHeaderInSection(*table, sectionOf(34));
    // The arrow is still in the header and is only hidden. Code that looks it up by tag finds a
    // view for an expired pack as well.
    ASSERT_TRUE(header && header->viewWithTag(SPXGeneralFrameTableView::kFoldIconTag));
    EXPECT_TRUE(header->viewWithTag(SPXGeneralFrameTableView::kFoldIconTag)->isHidden());
}

TEST_F(SPXFramePackTableTest, NewMarkShowsFromItsDateUntilSeenDownloadedOrTheFifteenthDay) {
    make();
    auto pack = SPXPostDecoList::sharedObject()->sectionFrameInfo(35);
    ASSERT_TRUE(pack && pack->newmarkDate);
    // The cases are counted from the date the catalogue parsed and not from a number written here,
    // so they test the length of the period and not the parsing.
    const double day = 86400, start = pack->newmarkDate->timeIntervalSince1970();
    // The period includes its start and excludes its end: exactly 14 * 86400 = 1209600 seconds
    // after the date the mark still shows, and at exactly 15 days it is gone.
    struct Case {
        const char* name;
        double at;
        bool seen;
        bool shown;
    } cases[] = {
        {"before its date", start - 60, false, false},
        {"on its day", start + 60, false, true},
        {"day 14", start + 14 * day, false, true},
        {"day 15", start + 15 * day, false, false},
        {"seen", start + 60, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SPXDecoClock::setNowForTesting(platform::foundation::Date::withTimeIntervalSince1970(c.at));
        // A pack counts as seen when its state holds the same new mark date as the pack. An empty
        // date means that the mark has not been seen yet.
        state(35)->sectionNewMarkDate = c.seen ? pack->newmarkDate : std::nullopt;
        EXPECT_EQ(SPXGeneralFrameTableView::isSectionNewMarkShown(*pack, *state(35)), c.shown);
    }
    SPXDecoClock::setNowForTesting(platform::foundation::Date::withTimeIntervalSince1970(start + 60));
    state(35)->sectionNewMarkDate.reset();
    // Anything recorded since the table was made is dropped, so that the comparison below covers
    // only what building this one header sends.
    events->calls.clear();
    // The returned view is not needed. Building the header of a pack whose mark is due is itself
    // what reports the mark, once, with the section's index.
    table->tableView_viewForHeaderInSection(*table, sectionOf(35));
    EXPECT_EQ(events->calls, (std::vector<std::string>{"mark " + std::to_string(sectionOf(35))}));
    // The clock is still a minute past the start of the period, so time is not what hides the mark
    // here.
    state(35)->downloadStatus = SPXSectionDownloadStatusDownloaded;
    EXPECT_FALSE(SPXGeneralFrameTableView::isSectionNewMarkShown(*pack, *state(35)));
}

TEST(SPXFrameListScreenTest, CategoryNamesTabsAndTheTabMenuGeometry) {
    using List = SPXPostFrameTableViewController;
    // Names match only in capitals: "shape" falls back to the shop tab, as do the empty string and
    // a category without a tab. Only SHAPE, the last of the seven places, needs the menu scrolled,
    // by 343 - 320 = 23 points.
    struct Name {
        const char* category;
        std::int32_t tab;
        float offsetX;
    } names[] = {{"HISTORY", 0, 0}, {"SHOP", 1, 0}, {"SPONSOR", 3, 0}, {"SIMPLE", 4, 0}, {"PATTERN", 5, 0},
                 {"SHAPE", 6, 23}, {"shape", 1, 0}, {"", 1, 0}, {"STAMP", 1, 0}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.category);
        EXPECT_EQ(List::frameTabIndexFromCategoryString(n.category), n.tab);
        EXPECT_FLOAT_EQ(List::getMenuScrollOffsetFromCategoryString(n.category).x, n.offsetX);
    }

    // A tab is a seventh of the width but at least 49 points. 320 / 7 is about 45.7, so 49 applies
    // and the menu becomes 7 * 49 = 343 wide, which scrolls. 375 / 7 is about 53.6, so the tabs
    // fill the width exactly.
    EXPECT_FLOAT_EQ(List::categoryTabWidthForWidth(320), 49);
    EXPECT_FLOAT_EQ(List::tabMenuContentWidthForWidth(320), 343);
    EXPECT_FLOAT_EQ(List::categoryTabWidthForWidth(375), 375.0f / 7);
    EXPECT_FLOAT_EQ(List::tabMenuContentWidthForWidth(375), 375);

    // Opening tab and menu offset: the shop tab unless the position is kept and names a real tab.
    struct Open {
        // Place 2 is unused and 9 lies past the last place, so both open the shop tab even when
        // the position is kept. The shape tab is scrolled by 23 points only at 320, because at 375
        // the whole menu fits.
        const char* name;
        bool keep;
        std::int32_t selected;
        float width;
        std::int32_t tab;
        float offsetX;
    } opens[] = {
        {"not kept", false, 6, 320, 1, 0},   {"shape at 320", true, 6, 320, 6, 23}, {"pattern at 320", true, 5, 320, 5, 0},
        {"shape at 375", true, 6, 375, 6, 0}, {"unused place", true, 2, 320, 1, 0}, {"beyond the menu", true, 9, 320, 1, 0},
    };
    for (const auto& o : opens) {
        SCOPED_TRACE(o.name);
        SPXFrameTableState state;
        state.isMaintainPosition = o.keep;
        state.selectedTabIndex = o.selected;
        EXPECT_EQ(List::openingTabForState(state), o.tab);
        EXPECT_FLOAT_EQ(List::openingMenuOffsetForState(state, o.width).x, o.offsetX);
    }

    // Section 0 gives no target at all, which is different from a target of 0. For section 1 the
    // second argument decides between 0 and 1.
    EXPECT_FALSE(List::scrollTargetForSelectedSection(0, true));
    EXPECT_EQ(List::scrollTargetForSelectedSection(1, false), 0);
    EXPECT_EQ(List::scrollTargetForSelectedSection(1, true), 1);

    // The menu's scroll range runs from 0 to its content width less the visible width, 343 - 320 =
    // 23. The offset 80 is cut to 23, and the -5 of an overscrolled menu is raised to 0. The
    // table's own offset is kept as it is.
    const auto saved = List::savedTableState(4, {0, 120}, {80, 0}, 343, 320);
    EXPECT_TRUE(saved.isMaintainPosition);
    EXPECT_EQ(saved.selectedTabIndex, 4);
    EXPECT_FLOAT_EQ(saved.scrollOffset.x, 23) << "clamped to the menu's scroll range";
    EXPECT_FLOAT_EQ(saved.tableOffset.y, 120);
    EXPECT_FLOAT_EQ(List::savedTableState(4, {0, 0}, {-5, 0}, 343, 320).scrollOffset.x, 0);
}

namespace spx_frame_list_test {
// Collects what the list hands to its owner. Results and order changes go into one string list, so
// their sequence and number can be compared, while the table state is kept apart and stays empty
// until it is delivered.
struct ListResults : SPXPostFrameTableViewControllerDelegate {
    std::vector<std::string> calls;
    std::optional<SPXFrameTableState> state;
    void postFrameTableViewController_didFinishWithFrame_positionInfo(SPXPostFrameTableViewController*,
                                                                      const std::shared_ptr<platform::foundation::Object>& frame,
                                                                      std::int32_t tab, std::int32_t section,
                                                                      std::int32_t row) override {
        // A close without a choice arrives through the same call as a chosen frame, with a null
        // frame, and is written as "nil".
        calls.push_back(std::string(frame ? "frame" : "nil") + " " + std::to_string(tab) + "," + std::to_string(section) +
                        "," + std::to_string(row));
    }
    // The table state callback is optional for a delegate. Answering true here is how this one
    // asks for it.
    bool respondsToDidFinishWithTableState() const override { return true; }
    void postFrameTableViewController_didFinishWithTableState(SPXPostFrameTableViewController*,
                                                              const SPXFrameTableState& saved) override {
        state = saved;
    }
    void postFrameTableViewController_didChangeSectionOrderOfCategory_section(SPXPostFrameTableViewController*,
                                                                           std::int32_t tab, std::int64_t section) override {
        calls.push_back("order " + std::to_string(tab) + "," + std::to_string(section));
    }
};

// A detail page as the pager sees it: its index in the list it was made from; it loads nothing.
class RecordingDetailPage : public SPXFrameDownloadViewController {
public:
    RecordingDetailPage(std::int64_t index, std::int64_t sectionId) : SPXFrameDownloadViewController(sectionId, std::nullopt), index_(index) {}
    std::int64_t pageIndex() const override { return index_; }
    // Calls the base class two levels up and so skips the loading done by
    // SPXFrameDownloadViewController. The page can then stand in the pager without fetching its
    // pack.
    void viewDidLoad() override { SPXBaseViewController::viewDidLoad(); }
    std::int64_t index_;
};

// The frame list whose pager pages are recording pages; it notes the packs it made pages for.
class RecordingPagesFrameList : public SPXPostFrameTableViewController {
public:
    using SPXPostFrameTableViewController::SPXPostFrameTableViewController;
    std::vector<std::int64_t> madeFor;

protected:
    // Takes the place of the list's page factory. An index outside the list gives no page, which
    // is how the pager learns that there is nothing before the first pack or after the last.
    std::shared_ptr<SPXFrameDownloadViewController> newFrameDownloadViewController(
        std::int64_t index, const std::vector<std::shared_ptr<SPXCamFrameSection>>& list,
        const std::shared_ptr<SPXFrameDownloadViewControllerDelegate>& delegate) override {
        if (index < 0 || index >= static_cast<std::int64_t>(list.size())) return nullptr;
        // Noted after the range check, so the list holds only packs that really got a page, in the
        // order in which the pages were made.
        madeFor.push_back(list[static_cast<std::size_t>(index)]->sectionId);
        auto page = std::make_shared<RecordingDetailPage>(index, list[static_cast<std::size_t>(index)]->sectionId);
        // The base factory is not called, so the delegate has to be passed on to the page here.
        page->setDelegate(delegate);
        return page;
    }
};
}  // namespace spx_frame_list_test

TEST_F(SPXFramePackTableTest, ListMovesToAPackClosesWithNothingAndHandsItsStateBackWhenReleased) {
    auto results = std::make_shared<ListResults>();
    SPXFrameTableState opening;
    opening.isMaintainPosition = true;
    opening.selectedTabIndex = 4;
    auto list = SPXPostFrameTableViewController::create(opening, results);
    EXPECT_EQ(list->tabIndex(), 4);
    // The index counts the visible packs of the current tab: 31 is at 0, and 9 lies past the end
    // and gives null instead of failing.
    ASSERT_TRUE(list->getFrameSection(0));
    EXPECT_EQ(list->getFrameSection(0)->sectionId, 31);
    EXPECT_FALSE(list->getFrameSection(9));

    EXPECT_TRUE(list->moveToSection(34));
    EXPECT_EQ(list->tabIndex(), 4);
    EXPECT_EQ(list->tableState().selectedSection, 2) << "31, 32, 34: the hidden package is not counted";
    EXPECT_FALSE(list->moveToSection(999)) << "a pack no tab holds leaves the tab";
    EXPECT_EQ(list->tabIndex(), 4);

    // The tab menu: seven places over 343 points, the unused place disabled; a tab change shows its table.
    ASSERT_TRUE(list->view() && list->tabMenu());
    EXPECT_EQ(list->tabMenu()->selectedSegmentIndex(), 4);
    EXPECT_FLOAT_EQ(list->tabMenu()->scrollMenuView()->contentSize().width, 343);
    EXPECT_FALSE(list->tabMenu()->buttonAtSegmentIndex(2)->isEnabled());
    // Setting the segment from code switches the tab just as a tap does. The old table is hidden
    // and kept, so getTableView(4) still returns it.
    list->tabMenu()->setSelectedSegmentIndex(6);
    EXPECT_EQ(list->tabIndex(), 6);
    EXPECT_TRUE(list->getTableView(4)->isHidden());
    EXPECT_FALSE(list->getTableView(6)->isHidden());
    // Pack 31 is not in the current tab 6. The move finds the tab that holds it, and the menu's
    // selected segment has to follow, otherwise the menu and the table would disagree.
    EXPECT_TRUE(list->moveToSection(31));
    EXPECT_EQ(list->tabIndex(), 4);
    EXPECT_EQ(list->tabMenu()->selectedSegmentIndex(), 4);

    // The header's tap folds the pack through the list, which stores it.
    platform::ui::Button header;
    // The tag is the section index, as in the headers the table builds. Section 0 is pack 31, so
    // that is the pack whose state changes.
    header.setTag(0);
    list->selectSectionFoldMenu(header);
    EXPECT_TRUE(state(31)->fold);

    list->tapCancelButton();
    EXPECT_EQ(results->calls, (std::vector<std::string>{"nil 0,0,0"}));
    // This drops the test's reference so that the list is destroyed, and the destruction is what
    // delivers the table state. An owner that holds on to the list does not get that state.
    list.reset();
    ASSERT_TRUE(results->state);
    EXPECT_EQ(results->state->selectedTabIndex, 4);
    // The last move went to pack 31, which is section 0, so the 2 from the earlier move to pack 34
    // must be gone.
    EXPECT_EQ(results->state->selectedSection, 0);
    EXPECT_EQ(results->state->selectedSectionId, 0);
}

// Every tab of the list shows a picture in both its states: a tinted shape with clear ground
// around it, never a filled square (an opaque drawing that the skin's tint covers whole).
TEST_F(SPXFramePackTableTest, EveryTabShowsAPictureNotAFilledSquare) {
    auto results = std::make_shared<ListResults>();
    SPXFrameTableState opening;
    // The position is not marked as kept, so the list opens on the shop tab. The pictures of all
    // tabs are there whichever one is selected.
    opening.selectedTabIndex = 4;
    auto list = SPXPostFrameTableViewController::create(opening, results);
    ASSERT_TRUE(list->view() && list->tabMenu());
    for (int tab = 0; tab < 7; ++tab) {
        if (tab == 2) continue;  // the unused place
        for (auto state : {platform::ui::kControlStateNormal, platform::ui::kControlStateSelected}) {
            SCOPED_TRACE(testing::Message() << "tab " << tab << " state " << state);
            auto image = list->tabMenu()->buttonAtSegmentIndex(static_cast<std::size_t>(tab))->imageForState(state);
            ASSERT_TRUE(image && image->CGImage());
            snapora::testing::expectAPictureNotAFilledSquare(*image->CGImage());
        }
    }
}

TEST(SPXFrameListScreenTest, PreviewBoxFollowsTheImageModeOrThePhotoAndItsTurn) {
    using Panel = SPXFramePreviewController;
    const platform::graphics::Size screen{320, 568};
    // Each box is 180 high and its width follows the ratio: 180 for a square, 180 * 3 / 4 = 135,
    // 180 * 4 / 3 = 240, and for mode 5 the screen's own shape, 320 * 180 / 568, about 101.4.
    struct Mode {
        std::int32_t ratio;
        float width;
    } modes[] = {{0, 180}, {1, 135}, {2, 240}, {5, 320.0f * 180 / 568}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.ratio);
        EXPECT_FLOAT_EQ(Panel::overlaySizeForFrameRatio(m.ratio, screen).width, m.width);
        EXPECT_FLOAT_EQ(Panel::overlaySizeForFrameRatio(m.ratio, screen).height, 180);
    }
    // The photo's sides set the width in the same way: 180 * 400 / 300 = 240 upright and, with the
    // sides swapped, 180 * 300 / 400 = 135.
    EXPECT_FLOAT_EQ(Panel::overlaySizeForPhoto({400, 300}, false).width, 240);
    EXPECT_FLOAT_EQ(Panel::overlaySizeForPhoto({400, 300}, true).width, 135) << "a quarter turn swaps the sides";
    EXPECT_FLOAT_EQ(Panel::overlaySizeForPhoto({500, 500}, false).width, 180);

    const auto turned = [](double angle) {
        return Panel::isQuarterTurn(platform::graphics::AffineTransform::makeRotation(angle));
    };
    EXPECT_FALSE(turned(0));
    EXPECT_TRUE(turned(-M_PI / 2));
    EXPECT_TRUE(turned(M_PI / 2));
    // The sine of M_PI is about 1.2e-16 in floating point and not zero. A plain test for non-zero
    // sine terms in the matrix would take half a turn for a quarter, so both directions are tried.
    EXPECT_FALSE(turned(M_PI)) << "half a turn";
    EXPECT_FALSE(turned(-M_PI)) << "half a turn the other way";
}

TEST_F(SPXFramePackTableTest, ThumbnailOpensThePreviewWhoseApplyHandsTheFrameAndItsPlaceBack) {
    auto results = std::make_shared<ListResults>();
    SPXFrameTableState opening;
    opening.isMaintainPosition = true;
    opening.selectedTabIndex = 4;
    auto list = SPXPostFrameTableViewController::create(opening, results);
    // Chosen before a thumbnail is tapped, because the panel takes its box from it: mode 1 gives
    // the 135 by 180 box expected below.
    list->frameRatio = 1;
    auto table = list->getTableView(4);
    // Row 2 of section 0 holds only frame n8, in its first slot. The same row therefore offers a
    // filled slot and an empty one to tap.
    auto row = std::dynamic_pointer_cast<SPXFrameTableViewCell>(
        table->tableView_cellForRowAtIndexPath(*table, platform::ui::IndexPath::indexPathForRow_inSection(2, 0)));
    ASSERT_TRUE(row);
    row->buttonArray()[3]->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);  // an empty slot
    EXPECT_FALSE(list->previewController());
    row->buttonArray()[0]->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    auto panel = list->previewController();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->selectedFrame());
    EXPECT_EQ(*panel->selectedFrame()->name, "n8");
    EXPECT_FLOAT_EQ(panel->frameImageView()->frame().size.width, 135) << "the camera's 3:4 box";
    EXPECT_TRUE(panel->editImageView()->isHidden());
    // The shadow under the panel: a strip below the content, dark at the panel's edge, clear below.
    EXPECT_EQ(panel->shadowStripView()->frame(), platform::graphics::Rect(0, 180, 320, 4));
    auto shadow = panel->shadowStripView()->image();
    ASSERT_TRUE(shadow) << "frame_preview_popup_shadow is missing";
    auto bitmap = shadow->CGImage();
    ASSERT_TRUE(bitmap);
    // Takes the alpha byte of a pixel in the middle column, where the corners of the picture
    // cannot affect it. The top row has to be more than 20 of 255 steps denser than the bottom
    // row.
    const auto alphaAt = [&](int y) { return bitmap->pixelAt(bitmap->width() / 2, y) >> 24; };
    EXPECT_GT(alphaAt(0), alphaAt(static_cast<int>(bitmap->height()) - 1) + 20);
    // Apply stands on its tinted plate at the panel's right end, at least 50 wide.
    const auto apply = panel->applyButton()->frame();
    EXPECT_TRUE(panel->applyButton()->backgroundImageForState(platform::ui::kControlStateNormal));
    EXPECT_GE(apply.size.width, 50);
    EXPECT_FLOAT_EQ(apply.origin.x + apply.size.width, 320 - 5);

    // Swipes other than up leave the panel; Apply hands the frame with tab, section and place.
    panel->handleSwipeGesture(platform::ui::kSwipeGestureRecognizerDirectionDown);
    EXPECT_FALSE(panel->view()->isHidden());
    panel->applyButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // Tab 4, section 0, and place 8 in the pack, which is row 2 * 4 + slot 0. The last number is
    // the frame's place and not the table row.
    EXPECT_EQ(results->calls, (std::vector<std::string>{"frame 4,0,8"}));
    EXPECT_EQ(list->previewController(), panel) << "the receiver dismisses the list; the panel stays until then";
    // No server here: the fetch fails and the list shows its network error; nothing is left running.
    EXPECT_TRUE(panel->operationQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
    auto& loop = platform::dispatch::RunLoop::main();
    loop.runUntil([&] { return list->networkErrorView() != nullptr; }, snapora::testing::kHangLimit);
    ASSERT_TRUE(list->networkErrorView());
    EXPECT_EQ(list->networkErrorView()->progressType(), 2);
    EXPECT_EQ(list->networkErrorView()->stateMessage()->text(), "Network Error");

    // Closing slides the panel up as it came down: all but its last 88 points first, then those.
    loop.runUntil([&] { return panel->framePreview()->frame().origin.y == 0; }, snapora::testing::kHangLimit);
    // The positions below are measured from a panel at rest. If the entrance were still running,
    // the closing would not start from 0.
    ASSERT_EQ(panel->framePreview()->frame().origin.y, 0) << "the entrance ended";
    list->hideFramePreviewWithAnimation(true);
    // The list lets go of the panel as soon as closing begins, while the slide is still running.
    // The test's own pointer keeps the panel reachable for the checks that follow.
    EXPECT_FALSE(list->previewController());
    // The frame holds the target of the first step right after the call, without waiting for the
    // animation. The last 88 points come in a second step, seen once the loop has run.
    EXPECT_FLOAT_EQ(panel->framePreview()->frame().origin.y, -(SPXFramePreviewController::kPanelHeight - 88));
    // Waits for both the view's removal and the end of the parent link, since either one alone
    // would leave the panel half attached.
    loop.runUntil([&] { return panel->view()->superview() == nullptr && !panel->parentViewController(); }, snapora::testing::kHangLimit);
    EXPECT_FLOAT_EQ(panel->framePreview()->frame().origin.y, -SPXFramePreviewController::kPanelHeight);
    EXPECT_FALSE(panel->view()->superview()) << "then the panel goes";
}

TEST_F(SPXFramePackTableTest, ThePreviewPanelWearsTheSkinsPageColour) {
    // Switches the skin for this test only. The destructor puts skin 0 back even when a failed
    // ASSERT leaves the test early, so the colour does not reach later tests.
    struct Skin {
        Skin() { SPXSkinManager::changeSkin(3); }
        ~Skin() { SPXSkinManager::changeSkin(0); }
    } skin;
    const auto page = SPXSkinManager::colorFromColorKey(31);
    // With a white page colour, a panel that ignored the skin could pass, so the test stops here
    // unless the colour really differs.
    ASSERT_NE(page, UIColorSPXAdditions::colorWithRGB(0xFFFFFF)) << "a skin whose page is not white";
    // Made after the skin is switched, so the panel reads its colours from the new skin while it
    // loads.
    auto panel = std::make_shared<SPXFramePreviewController>();
    panel->loadViewIfNeeded();
    ASSERT_TRUE(panel->framePreview() && !panel->framePreview()->subviews().empty());
    EXPECT_EQ(panel->framePreview()->subviews().front()->backgroundColor(), page) << "the content";
    EXPECT_EQ(panel->frameShadowView()->backgroundColor(), page) << "the box behind the overlay";
}

// Apply's word is centred on its plate in every language: a word shorter than the plate's least
// width (Thai's "ใช้") stood 12 points from the left as the longer ones do, off the middle.
TEST(SPXFramePreviewApply, TheWordIsCentredOnItsButtonInEveryLanguage) {
    for (const char* language : {"th", "en", "ja"}) {
        SCOPED_TRACE(language);
        SPXSettings::setUserLanguage_isSync(std::string(language), true);
        // A new panel for each language, made after the language is set, so its word and its width
        // are worked out for that language.
        auto panel = std::make_shared<SPXFramePreviewController>();
        panel->loadViewIfNeeded();
        const auto& button = panel->applyButton();
        ASSERT_TRUE(button);
        std::shared_ptr<platform::ui::Label> word;
        // The word is found by its text and not by its position among the subviews, because the
        // button can also hold other views or an empty label.
        for (const auto& view : button->subviews())
            if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(view); label && !label->text().empty()) word = label;
        ASSERT_TRUE(word);
        EXPECT_NEAR(word->frame().midX(), button->bounds().midX(), 0.01);
        EXPECT_NEAR(word->frame().midY(), button->bounds().midY(), 0.01);
        // Centring alone would also accept a word that nearly fills the plate. The 12 points hold
        // the plate to growing with long words, with 0.01 allowed for rounding.
        EXPECT_GE(word->frame().origin.x, 12 - 0.01) << "at least 12 points in, as the plate's width allows";
    }
    // No value removes the language chosen here, so later tests do not run in Japanese.
    SPXSettings::setUserLanguage_isSync(std::nullopt, true);
}

TEST_F(SPXFramePackTableTest, ADownloadButtonOpensThePagerThatLeafsThePacksAndADownloadClosesIt) {
    auto& loop = platform::dispatch::RunLoop::main();
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    auto results = std::make_shared<ListResults>();
    SPXFrameTableState opening;
    opening.isMaintainPosition = true;
    opening.selectedTabIndex = 4;
    auto list = std::make_shared<RecordingPagesFrameList>(opening);
    list->setDelegate(results);
    // The list is presented from, so it has to be the root of a visible window before its button
    // is tapped.
    window->setRootViewController(list);
    loop.runFor(0.1);

    // The package pack's row (31, 32, 34, 35: section 2) opens the pager at its page.
    auto table = list->getTableView(4);
    auto row = std::dynamic_pointer_cast<SPXPostRepresentativeFrameCell>(
        table->tableView_cellForRowAtIndexPath(*table, platform::ui::IndexPath::indexPathForRow_inSection(0, 2)));
    ASSERT_TRUE(row);
    row->downloadButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // The presentation and the pager's steps animate: each waits for its result, with a limit
    // that only bounds a hang (a loaded machine runs the animations late).
    constexpr double kHang = 60;
    // Set from inside the wait below, which looks again on each pass until the presented
    // navigation controller has the pager on top.
    std::shared_ptr<SPXDownloadPageViewController> pager;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(list->presentedViewController());
            pager = navigation ? std::dynamic_pointer_cast<SPXDownloadPageViewController>(navigation->topViewController()) : nullptr;
            return pager != nullptr;
        },
        kHang));
    EXPECT_EQ(pager->className(), "SPXFrameDownloadPageViewController");
    // Only the page of the tapped pack has been made so far; the pages beside it are not built
    // ahead. The page index is the section, 2, counted without the hidden pack.
    ASSERT_EQ(list->madeFor, (std::vector<std::int64_t>{34}));
    EXPECT_EQ(list->previousPageIndex(), 2);
    EXPECT_TRUE(loop.runUntil([&] { return pager->prevButton()->isEnabled() && pager->nextButton()->isEnabled(); }, kHang))
        << "a middle pack has both arrows";

    // Next steps to the last pack, whose next arrow is off; the pack counts as seen.
    pager->tapNextButton();
    std::shared_ptr<RecordingDetailPage> shown;
    EXPECT_TRUE(loop.runUntil(
        [&] {
            // The pager may have no page for a moment while it steps, so an empty list counts as
            // not there yet. The page and the arrow are tested together, because one may change
            // before the other.
            shown = pager->viewControllers().empty()
                        ? nullptr
                        : std::dynamic_pointer_cast<RecordingDetailPage>(pager->viewControllers().front());
            return shown && shown->sectionId() == 35 && !pager->nextButton()->isEnabled();
        },
        kHang))
        << "the pager steps to the last pack, whose next arrow is off";
    ASSERT_TRUE(shown);
    EXPECT_EQ(list->previousPageIndex(), 3);
    // Stepping onto pack 35 has stored its date, so its new mark will not show again, although the
    // pack was neither tapped in the list nor downloaded.
    EXPECT_TRUE(state(35)->sectionNewMarkDate.has_value());
    // The data source ends at the list's ends.
    EXPECT_FALSE(list->pageViewController_viewControllerAfterViewController(pager.get(), shown));

    // Another product's completion changes nothing; a frame pack's moves the list and closes the pager.
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // The section id is the right one and only the product type differs, so the type alone has to
    // keep the pager open.
    center.post(ZipDownloadCompleteNotification, nullptr,
                {{kSPXCompleteSectionIdKey, platform::foundation::Value(std::int64_t{35})},
                 {kSPXProductTypeKey, platform::foundation::Value(std::string("Stamp"))}});
    loop.runFor(0.6);  // shows that nothing happens
    EXPECT_TRUE(list->presentedViewController());
    center.post(ZipDownloadCompleteNotification, nullptr,
                {{kSPXCompleteSectionIdKey, platform::foundation::Value(std::int64_t{35})},
                 {kSPXProductTypeKey, platform::foundation::Value(std::string("Frame"))}});
    EXPECT_TRUE(loop.runUntil([&] { return list->presentedViewController() == nullptr; }, kHang))
        << "the pager closes after its pack's download";
    // Pack 35 is the fourth visible pack, index 3, so the list now stands at the downloaded pack
    // and not at pack 34, from which the pager was opened.
    EXPECT_EQ(list->tableState().selectedSection, 3);
    // One entry for the whole test: the other product's notification caused no order change, and
    // closing the pager was not reported as a choice or a cancel.
    EXPECT_EQ(results->calls, (std::vector<std::string>{"order 4,35"}));
    window->setRootViewController(nullptr);
}
