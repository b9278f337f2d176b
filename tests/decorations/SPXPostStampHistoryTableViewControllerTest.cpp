// The stamp history screen over the real photo-stamp and brush histories and recording rows: rows of N ids, a tap handing the id
// to the kind's delegate method, a long press deleting one stamp after confirmation (the last one
// closes the screen), the more menu toggling and clearing only the screen's kind, and the close
// button telling both listeners; and the same with the stamp lists' history rows behind the slot:
// each kind's thumbnails from its own history, taps and long presses handed on.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/SPXCamStampModels.h"
#include "decorations/SPXPostStampHistoryTableViewController.h"
#include "decorations/SPXStampHistoryRow.h"
#include "decorations/StampHistoryTestSupport.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXSectionMenuView.h"

using platform::graphics::Rect;
using platform::ui::IndexPath;

namespace {

// A row of four thumbnail buttons; each button's tag is the id it shows, -1 when empty.
class Row : public SPXStampHistoryRow {
public:
    // Four buttons match the four ids per row that the 320-point test screen gives;
    // RowsHoldNIdsInTheHistorysOrder asserts that number first. With another row size the button
    // indexes used in the tests would no longer fit.
    Row(unsigned kind, const std::string& identifier)
        : SPXStampHistoryRow(platform::ui::TableViewCellStyle::Subtitle, identifier), kind(kind) {
        for (int i = 0; i < 4; ++i) {
            auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
            buttons.push_back(button);
            contentView()->addSubview(button);
        }
    }
    // Keeps the ids exactly as the screen passed them and spreads them over the button tags. With
    // ids {8, 7} the tags become 8, 7, -1, -1, which also clears what a reused row showed before.
    void updateCellWithStampIdArray_isCheckBackground(const std::vector<std::int64_t>& ids, bool) override {
        shown = ids;
        for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->setTag(i < ids.size() ? ids[i] : -1);
    }
    // Turns the tag back into an id. A negative tag gives no id, which is how the screen learns
    // that an empty thumbnail was touched.
    std::optional<std::int64_t> stampIdFromButton(const platform::ui::Button& button) const override {
        return button.tag() < 0 ? std::nullopt : std::optional<std::int64_t>(button.tag());
    }
    void setCoverAndFadeHidden(bool hidden) override { coverHidden = hidden; }

    unsigned kind;
    std::vector<std::shared_ptr<platform::ui::Button>> buttons;
    std::vector<std::int64_t> shown;
    bool coverHidden = false;
};

// Writes each delegate call as a short text, such as "photo 500001", in the order received. One
// vector then shows which method was called, with which id and how often. The same class stands in
// for the menu bar's listener.
class Listener : public SPXPostStampHistoryTableViewControllerDelegate {
public:
    std::vector<std::string> calls;
    void postStampHistoryTableViewControllerDidDismissViewController() override { calls.push_back("dismissed"); }
    void postStampHistoryTableViewController_didFinishWithBrushStamp(SPXPostStampHistoryTableViewController*,
                                                                     std::int64_t id) override {
        calls.push_back("brush " + std::to_string(id));
    }
    void postPhotoStampHistoryTableViewController_didFinishWithPhotoStamp(SPXPostStampHistoryTableViewController*,
                                                                          std::int64_t id) override {
        calls.push_back("photo " + std::to_string(id));
    }
};

// The screen with rows of that kind.
class RecordingScreen : public SPXPostStampHistoryTableViewController {
public:
    using SPXPostStampHistoryTableViewController::SPXPostStampHistoryTableViewController;

protected:
    // The screen gets its rows from this method, so overriding it is enough to put recording rows
    // into an otherwise real screen.
    std::shared_ptr<SPXStampHistoryRow> newHistoryRow(unsigned kind, const std::string& identifier) override {
        return std::make_shared<Row>(kind, identifier);
    }
};

// Runs the screen over the real shared histories, presented modally inside a navigation
// controller. The tests call the screen's callbacks directly and then look at the histories, the
// listener and whether the presenter still presents something.
class SPXPostStampHistoryTableViewControllerTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
        // Fresh shared histories are put in place before a screen is created, because the screen
        // is given only a kind and no history of its own.
        photos = stamphistorytest::freshSharedHistory();
        brushes = stamphistorytest::freshSharedBrushHistory();
        presenter = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(presenter);
    }
    void TearDown() override {
        // Open alerts go first, then the screen and its navigation controller, and the shared
        // histories last, so that no screen held here outlives the store it shows.
        SPXCustomAlertView::hideAllCustomAlertView();
        screen.reset();
        navigation.reset();
        SPXPostStampHistory::resetSharedHistoryForTesting();
        SPXPostBrushHistory::resetSharedHistoryForTesting();
        UITest::TearDown();
    }
    // With the recording rows, or with the screen's own.
    void open(unsigned kind, bool ownRows = false) {
        // A kind is a plain number. The screen's own rows are used by the last test alone; the
        // others need the recording rows, and row() relies on them.
        screen = ownRows ? SPXPostStampHistoryTableViewController::initWithHistoryType(kind)
                         : std::make_shared<RecordingScreen>(kind);
        // The delegate is set before the screen is presented, so a call made while it opens would
        // be recorded too.
        screen->setDelegate(listener);
        navigation = platform::ui::NavigationController::initWithRootViewController(screen);
        presenter->presentViewController_animated_completion(navigation, false, nullptr);
        run(0.1);
        // After the loop has run for the presentation, this makes sure the view exists before a
        // test touches the table.
        screen->loadViewIfNeeded();
    }
    std::shared_ptr<Row> row(std::int64_t r) {
        // Builds the cell through the data source and not from what is visible on screen. The cast
        // gives null for a screen opened with its own rows, so use it only after open() with the
        // default.
        return std::dynamic_pointer_cast<Row>(
            screen->tableView_cellForRowAtIndexPath(*screen->tableView(), IndexPath::indexPathForRow_inSection(r, 0)));
    }
    bool presented() const { return presenter->presentedViewController() != nullptr; }
    // Stores that many photo stamps (of that side) and answers the history's ids, newest first.
    std::vector<std::int64_t> addPhotos(int count, int side = 40) {
        // An id above 0 means that the stamp was stored. A failed one is reported here, and the
        // size checks in the tests then stop before an index goes wrong.
        for (int i = 0; i < count; ++i) EXPECT_GT(stamphistorytest::addPhotoStamp(*photos, 0.5f, side), 0);
        return photos->photoStampHistoryList();
    }
    // The same for drawn brush stamps.
    std::vector<std::int64_t> addBrushes(int count, int side = 40) {
        for (int i = 0; i < count; ++i) EXPECT_GT(stamphistorytest::addBrushStamp(*brushes, side), 0);
        return brushes->stampList();
    }

    std::shared_ptr<SPXPostStampHistory> photos;
    std::shared_ptr<SPXPostBrushHistory> brushes;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    std::shared_ptr<platform::ui::ViewController> presenter;
    std::shared_ptr<platform::ui::NavigationController> navigation;
    std::shared_ptr<SPXPostStampHistoryTableViewController> screen;
};

// Nine ids at four to a row need three rows: ids 0 to 3, 4 to 7, and the ninth alone in the last.
TEST_F(SPXPostStampHistoryTableViewControllerTest, RowsHoldNIdsInTheHistorysOrder) {
    ASSERT_EQ(SPXCamStampModels::maxRepresentativeStamps(), 4) << "the 320-point screen";
    const auto ids = addPhotos(9);
    ASSERT_EQ(ids.size(), 9u);
    open(SPXStampHistoryTypePhoto);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(row(0)->shown, (std::vector<std::int64_t>(ids.begin(), ids.begin() + 4)));
    EXPECT_EQ(row(2)->shown, (std::vector<std::int64_t>{ids[8]}));
    EXPECT_EQ(row(2)->reuseIdentifier(), "__kPostPhotoStampHistoryCellID__");
    // The screen has to hide the cover and fade on its rows. The flag starts as false, so true
    // proves that the call was made.
    EXPECT_TRUE(row(1)->coverHidden);

    // An unknown kind shows nothing.
    auto unknown = SPXPostStampHistoryTableViewController::initWithHistoryType(7);
    // Type 7 is neither photo nor brush. The list has to come out empty and not fall back on one
    // of the two histories.
    EXPECT_TRUE(unknown->stampList().empty());
}

// Three brush ids leave the fourth button empty. The tap on button 1 must arrive as the second id,
// the tap on button 3 must not arrive at all, so exactly one call is recorded.
TEST_F(SPXPostStampHistoryTableViewControllerTest, TapHandsTheIdToTheKindsMethod) {
    const auto ids = addBrushes(3);
    ASSERT_EQ(ids.size(), 3u);
    open(SPXStampHistoryTypeBrush);
    auto first = row(0);
    screen->primeTableViewCell_didTapButton(*first, *first->buttons[1]);
    screen->primeTableViewCell_didTapButton(*first, *first->buttons[3]);  // an empty thumbnail
    EXPECT_EQ(listener->calls, std::vector<std::string>{"brush " + std::to_string(ids[1])});
    EXPECT_TRUE(presented()) << "a choice does not close the screen";
}

TEST_F(SPXPostStampHistoryTableViewControllerTest, LongPressDeletesAfterConfirmationAndTheLastOneCloses) {
    const auto ids = addPhotos(2);
    ASSERT_EQ(ids.size(), 2u);
    open(SPXStampHistoryTypePhoto);
    auto first = row(0);
    // The last argument tells whether the press has just begun. A press reports further states as
    // it goes on, and without this test the question would be asked again for each of them.
    screen->primeTableViewCell_didLongPressButton(*first, *first->buttons[0], false);
    EXPECT_FALSE(screen->lastAlert()) << "only when the press begins";

    screen->primeTableViewCell_didLongPressButton(*first, *first->buttons[0], true);
    ASSERT_TRUE(screen->lastAlert());
    // The left button declines, so the history must still hold both ids in the same order.
    screen->lastAlert()->tapLeftButton();
    EXPECT_EQ(photos->photoStampHistoryList(), ids);

    screen->primeTableViewCell_didLongPressButton(*first, *first->buttons[0], true);
    // The right button confirms. The first id goes, the second remains, and the table is down to
    // one row.
    screen->lastAlert()->tapRightButton();
    EXPECT_EQ(photos->photoStampHistoryList(), std::vector<std::int64_t>{ids[1]});
    run(0.6);
    EXPECT_TRUE(presented()) << "one left: the screen stays";
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);

    // The row is fetched again because the old one still carries the tag of the deleted id. A long
    // press on it would name a stamp that is no longer listed.
    auto remaining = row(0);
    screen->primeTableViewCell_didLongPressButton(*remaining, *remaining->buttons[0], true);
    screen->lastAlert()->tapRightButton();
    run(0.6);
    EXPECT_TRUE(photos->photoStampHistoryList().empty());
    EXPECT_FALSE(presented()) << "deleting the last stamp closes the screen";
    // Only the close button's path reports "dismissed". A screen that closes itself after the last
    // delete leaves the listener without a call.
    EXPECT_TRUE(listener->calls.empty()) << "that close is not reported";
}

// Both histories are filled, so clearing through the wrong one would show: the two photo stamps
// must go and the brush stamp must stay.
TEST_F(SPXPostStampHistoryTableViewControllerTest, MoreMenuTogglesAndClearsOnlyThisKind) {
    ASSERT_EQ(addPhotos(2).size(), 2u);
    const auto brushIds = addBrushes(1);
    open(SPXStampHistoryTypePhoto);
    const auto& menu = screen->deleteMenu();
    screen->didTapMore(screen->moreButton());
    EXPECT_FALSE(menu->isHidden());
    // The frame is checked while the menu is open: 22 plus 5 gives 27.
    EXPECT_EQ(menu->frame().minY(), 27) << "22 under the bar's top, 5 further down";
    screen->didTapMore(screen->moreButton());
    EXPECT_TRUE(menu->isHidden());
    // Opened once more, since the scroll check would pass for nothing on a menu that is already
    // hidden.
    screen->didTapMore(screen->moreButton());
    screen->scrollViewWillBeginDragging(*screen->tableView());
    EXPECT_TRUE(menu->isHidden()) << "scrolling hides it";

    // Choosing the entry at index 0 asks first; the right button then clears the history. With
    // nothing left to show, the screen closes as it does after the last single delete.
    screen->didSelectRow_atIndex_withKey(menu.get(), 0, 0);
    ASSERT_TRUE(screen->lastAlert());
    screen->lastAlert()->tapRightButton();
    run(0.6);
    EXPECT_TRUE(photos->photoStampHistoryList().empty());
    EXPECT_EQ(brushes->stampList(), brushIds);
    EXPECT_EQ(brushIds.size(), 1u);
    EXPECT_FALSE(presented());
}

// An empty history does not stop the screen from opening; it shows no rows until it is closed.
// Closing has to reach both listeners, once each.
TEST_F(SPXPostStampHistoryTableViewControllerTest, CloseTellsTheDelegateAndTheMenuBar) {
    auto menubar = std::make_shared<Listener>();
    open(SPXStampHistoryTypePhoto);
    screen->setMenubarDelegate(menubar);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0) << "an empty history";
    screen->didTapCancel();
    run(0.6);
    EXPECT_FALSE(presented());
    EXPECT_EQ(listener->calls, std::vector<std::string>{"dismissed"});
    EXPECT_EQ(menubar->calls, std::vector<std::string>{"dismissed"});
}

}  // namespace

// Here the screen makes its own rows, so the whole path is covered, from the history through the
// row and its inner cell to the listener. The test runs the same steps for both kinds while both
// histories hold stamps.
TEST_F(SPXPostStampHistoryTableViewControllerTest, TheListsHistoryRowsShowEachKindsThumbnailsAndHandTapsOn) {
    // Both histories with thumbnails of other sizes: a row must read its own kind's.
    const auto ids = addPhotos(2, 12);
    // Sides of 12 and 200 give thumbnails of different sizes, so an image's size tells which
    // history it was read from. The later assertion on the two sizes guards this: if they were
    // equal, a mix-up of the kinds would go unnoticed.
    const auto brushIds = addBrushes(2, 200);
    ASSERT_EQ(ids.size(), 2u);
    ASSERT_EQ(brushIds.size(), 2u);
    const auto photoThumbnail = photos->stampThumbnail(ids[0]);
    const auto brushThumbnail = brushes->stampThumbnail(brushIds[0]);
    ASSERT_TRUE(photoThumbnail);
    ASSERT_TRUE(brushThumbnail);
    ASSERT_NE(photoThumbnail->size(), brushThumbnail->size());
    struct Case {
        unsigned kind;
        platform::graphics::Size first;
        // The text expected from Listener for a tap on the second thumbnail, hence ids[1].
        std::string tapped;
    } cases[] = {
        {SPXStampHistoryTypePhoto, photoThumbnail->size(), "photo " + std::to_string(ids[1])},
        {SPXStampHistoryTypeBrush, brushThumbnail->size(), "brush " + std::to_string(brushIds[1])},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The listener is shared by both rounds, so the first round's call must not count in the
        // second.
        listener->calls.clear();
        open(c.kind, true);
        auto cell = std::dynamic_pointer_cast<SPXStampHistoryRow>(
            screen->tableView_cellForRowAtIndexPath(*screen->tableView(), IndexPath::indexPathForRow_inSection(0, 0)));
        ASSERT_TRUE(cell);
        auto inner = cell->historyCell();
        ASSERT_TRUE(inner);
        // With the recording rows only the call could be checked; here the cover button and the
        // fade image really have to be hidden.
        EXPECT_TRUE(inner->coverButton()->isHidden());
        EXPECT_TRUE(inner->fadeImageView()->isHidden());
        const auto& buttons = inner->buttonArray();
        ASSERT_EQ(buttons.size(), 4u);
        ASSERT_TRUE(buttons[0]->currentImage());
        EXPECT_EQ(buttons[0]->currentImage()->size(), c.first);
        EXPECT_FALSE(buttons[1]->isHidden());
        EXPECT_TRUE(buttons[2]->isHidden()) << "two ids, two thumbnails";

        inner->tapCellButton(*buttons[1]);
        // Button 2 is hidden and holds no id. The tap is sent all the same, and the single
        // recorded call shows that it was dropped.
        inner->tapCellButton(*buttons[2]);  // an empty thumbnail
        EXPECT_EQ(listener->calls, std::vector<std::string>{c.tapped});

        // A long press on a thumbnail asks before deleting, once it has begun.
        auto press = std::dynamic_pointer_cast<platform::ui::LongPressGestureRecognizer>(
            buttons[0]->gestureRecognizers().front());
        ASSERT_TRUE(press);
        // The state is set by hand, because no real touch takes place. The handler then passes the
        // press on as begun, and the screen asks.
        press->setState(platform::ui::GestureRecognizerState::Began);
        inner->handleLongPressGesture(*press);
        ASSERT_TRUE(screen->lastAlert());
        // Declining keeps the stamps, so the second round starts from the same histories. The
        // screen is then dismissed without animation, so that the presenter is free to present the
        // next one.
        screen->lastAlert()->tapLeftButton();
        presenter->dismissViewControllerAnimated_completion(false);
        run(0.1);
    }
    // Both rounds asked and both were declined, so each history must still have its two stamps.
    EXPECT_EQ(photos->photoStampHistoryList().size(), 2u);
    EXPECT_EQ(brushes->stampList().size(), 2u);
}
