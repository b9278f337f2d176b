// The stamp list rows: the row size and gaps on the phone widths, which buttons a fill shows,
// the download row's button and highlight, and who hears a long press.
#include <gtest/gtest.h>

#include "catalogue/SPXCamStampModels.h"
#include "decorations/SPXPostRepresentativeStampCell.h"
#include "decorations/SPXPostStampCell.h"
#include "decorations/SPXPostStampHistoryCell.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/LongPressGestureRecognizer.h"

using platform::ui::TableViewCellStyle;

namespace {

// Passing std::nullopt gives a stamp without a name, the case in which a fill leaves a button
// hidden. Every stamp made here shares one section id, so the tests tell stamps apart by pointer.
std::shared_ptr<SPXCamStampV2> stamp(std::optional<std::string> name) {
    auto made = std::make_shared<SPXCamStampV2>();
    made->name = std::move(name);
    made->sectionId = 7;
    return made;
}

// Counts each callback separately, so a press that arrived as a tap or a cover tap would show in
// the wrong counter. answersLongPress can be flipped during a test, which lets one listener play
// both kinds of delegate.
struct Listener : SPXPrimeTableViewCellDelegate {
    bool answersLongPress = false;
    int taps = 0, covers = 0, presses = 0;
    void primeTableViewCell_didTapButton(SPXPrimeTableViewCell&, platform::ui::Button&) override { ++taps; }
    void primeTableViewCell_didTapCoverButton(SPXPrimeTableViewCell&, platform::ui::Button&) override { ++covers; }
    bool respondsToLongPress() const override { return answersLongPress; }
    void primeTableViewCell_didLongPressButton_gesture(SPXPrimeTableViewCell&, platform::ui::Button&,
                                                       platform::ui::GestureRecognizer&) override {
        ++presses;
    }
};

}  // namespace

TEST(SPXStampListRowsTest, RowSizeAndGapsFollowTheScreenWidth) {
    struct Row {
        const char* name;
        float width;
        int n;
        float gapA;
        // The expected gaps come from (width - 2 * 20 - n * 65) / (n - 1), with side margins of 20
        // and buttons 65 wide: (320 - 40 - 260) / 3 = 6.6667, (375 - 40 - 260) / 3 = 25 and (414 -
        // 40 - 325) / 4 = 12.25. Both rules agree as long as n is the count that fits.
        float gapB;
    } rows[] = {
        {"320 points", 320, 4, 6.6667f, 6.6667f},
        {"375 points", 375, 4, 25.0f, 25.0f},
        {"414 points", 414, 5, 12.25f, 12.25f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SPXCamStampModels::maxRepresentativeStampsForWidth(row.width), row.n);
        EXPECT_NEAR(SPXPostStampCell::gapForRuleAWithWidth(row.width, row.n), row.gapA, 1e-3);
        EXPECT_NEAR(SPXPostStampCell::gapForRuleBWithWidth(row.width, row.n), row.gapB, 1e-3);
    }
    // Rule A caps the count by what fits; rule B does not (a row of 5 on 320 points overlaps).
    EXPECT_NEAR(SPXPostStampCell::gapForRuleAWithWidth(320, 5), 6.6667f, 1e-3);
    // Five buttons need 325 points and 280 are free, so the gap is (280 - 325) / 4 = -11.25.
    EXPECT_NEAR(SPXPostStampCell::gapForRuleBWithWidth(320, 5), -11.25f, 1e-3);
}

TEST(SPXStampListRowsTest, RowsOnThe320PointScreenPlaceTheirButtons) {
    // An ASSERT, because every position and count below is worked out for 320 points and four
    // buttons to a row.
    ASSERT_EQ(SPXPostStampCell::maxRepresentativeStamps(), 4) << "the default device is 320 points wide";
    auto pack = SPXPostStampCell::create(TableViewCellStyle::Subtitle, "pack");
    ASSERT_EQ(pack->buttonArray().size(), 4u);
    EXPECT_FLOAT_EQ(pack->buttonArray()[0]->frame().origin.x, 20);
    EXPECT_NEAR(pack->buttonArray()[1]->frame().origin.x, 20 + 65 + 6.6667f, 1e-3);
    EXPECT_FLOAT_EQ(pack->buttonArray()[0]->frame().origin.y, 5);
    // Tags count from 1 while the array counts from 0, so the button at index 2 carries tag 3.
    EXPECT_EQ(pack->buttonArray()[2]->tag(), 3);

    auto history = SPXPostStampHistoryCell::createRow<SPXPostStampHistoryPhotoCell>(TableViewCellStyle::Subtitle, "h");
    ASSERT_EQ(history->buttonArray().size(), 4u);
    EXPECT_FLOAT_EQ(history->buttonArray()[0]->frame().origin.y, 10);

    auto download = SPXPostRepresentativeStampCell::create(TableViewCellStyle::Default, "d");
    ASSERT_EQ(download->buttonArray().size(), 4u) << "three thumbnails and the download button";
    EXPECT_EQ(download->buttonArray().back(), download->downloadButton());
    // The download button takes the fourth slot: 20 + 3 * (65 + 6.6667) = 235, which leaves the
    // same margin of 20 on the right.
    EXPECT_FLOAT_EQ(download->downloadButton()->frame().origin.x, 235);
    EXPECT_TRUE(download->downloadButton()->isHidden());
    // This row has no cover or fade view at all, so both pointers are null here. A pack row does
    // have a cover button, which it hides while the pack is open.
    EXPECT_FALSE(download->coverButton());
    EXPECT_FALSE(download->fadeImageView());
}

TEST(SPXStampListRowsTest, APackRowShowsOnlyNamedStampsAndMapsButtonsBack) {
    auto row = SPXPostStampCell::create(TableViewCellStyle::Subtitle, "pack");
    const auto first = stamp("a");
    const auto nameless = stamp(std::nullopt);
    EXPECT_FLOAT_EQ(row->updateCellWithStampArray_isCheckBackground({first, nameless}, true), 70);
    // The buttons are taken once and looked at again after the second fill, so the checks depend
    // on a row keeping its buttons from fill to fill.
    const auto& buttons = row->buttonArray();
    EXPECT_FALSE(buttons[0]->isHidden());
    EXPECT_TRUE(buttons[1]->isHidden()) << "a stamp without a name";
    EXPECT_TRUE(buttons[2]->isHidden());
    EXPECT_TRUE(buttons[3]->isHidden());
    EXPECT_EQ(row->stampFromButton(*buttons[0]), first);
    // A button beyond the filled stamps maps to null and not to a stale or neighbouring stamp.
    EXPECT_EQ(row->stampFromButton(*buttons[3]), nullptr);

    // A second fill with fewer stamps hides what the first one showed.
    row->updateCellWithStampArray_isCheckBackground({}, false);
    EXPECT_TRUE(buttons[0]->isHidden());
}

TEST(SPXStampListRowsTest, TheDownloadRowGreysWhilePressedAndRestoresItsColour) {
    auto row = SPXPostRepresentativeStampCell::create(TableViewCellStyle::Default, "d");
    const auto base = UIColorSPXAdditions::colorWithRGB(0x123456);
    // The colour is put straight on the view, so the row can restore it only by remembering what
    // it found there at touch down. Any colour other than the pressed grey would serve.
    row->cellBackgroundView()->setBackgroundColor(base);
    row->changeTouchDownButtonDown(*row->downloadButton());
    EXPECT_EQ(row->cellBackgroundView()->backgroundColor(), UIColorSPXAdditions::colorWithRGB(0xDFDFDF));
    row->changeTouchDownButtonNormal(*row->downloadButton());
    EXPECT_EQ(row->cellBackgroundView()->backgroundColor(), base);

    // The fill stops at the first stamp without a name: nothing loads, the download button stays hidden.
    row->updateCellWithStampList({stamp(std::nullopt), stamp("b")});
    EXPECT_TRUE(row->downloadButton()->isHidden());
}

TEST(SPXStampListRowsTest, LongPressesReachOnlyDelegatesThatAnswerThem) {
    auto row = SPXPostStampCell::create(TableViewCellStyle::Subtitle, "pack");
    auto listener = std::make_shared<Listener>();
    row->setDelegate(listener);
    // The press is taken from the button itself, which proves that the row attached it; the cast
    // yields null if the first recogniser is of another kind.
    auto press = std::dynamic_pointer_cast<platform::ui::LongPressGestureRecognizer>(row->buttonArray()[0]->gestureRecognizers().front());
    ASSERT_TRUE(press);
    EXPECT_DOUBLE_EQ(press->minimumPressDuration(), 0.3);
    // The handler is called directly and no time passes, so the 0.3 seconds are checked as a
    // setting and not waited for.
    row->handleLongPressGesture(*press);
    EXPECT_EQ(listener->presses, 0);
    // The flag changes after setDelegate, so the second press gets through only if the row asks
    // its delegate at each press instead of keeping an earlier answer.
    listener->answersLongPress = true;
    row->handleLongPressGesture(*press);
    EXPECT_EQ(listener->presses, 1);

    row->tapCellButton(*row->buttonArray()[1]);
    row->tapCoverButton(*row->coverButton());
    EXPECT_EQ(listener->taps, 1);
    EXPECT_EQ(listener->covers, 1);
}
