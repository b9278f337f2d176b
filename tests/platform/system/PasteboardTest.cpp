/*
 * Checks how pasteboards are found by name, count their changes, hold images and typed data, and
 * survive a reset. Boards live in state shared by the whole process, so a name made in one place
 * is found from another until it is removed or the state is reset. The fixture resets after each
 * test, and the persistence test also resets midway to stand for a new process. The last two tests
 * leave the fixture out and depend on running in the order written.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/Sandbox.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/system/Pasteboard.h"

using platform::foundation::Data;
using platform::foundation::Value;
using platform::system::Pasteboard;

namespace pasteboard_test {

class PasteboardTest : public ::testing::Test {
protected:
    // This drops the boards held in memory; a persistent board's stored copy can still be read
    // back by the next look-up, which the persistence test relies on.
    void TearDown() override { Pasteboard::resetForTesting(); }
};

// A w x h picture filled with one colour.
std::shared_ptr<platform::graphics::Image> solidImage(int w, int h, platform::graphics::Color colour) {
    // At scale 1 a point is a pixel, so the widths the tests read back equal the w passed in.
    auto context = platform::graphics::BitmapContext::createImageContext(
        {static_cast<float>(w), static_cast<float>(h)}, true, 1);
    context->setFillColor(colour);
    context->fillRect({{0, 0}, {static_cast<float>(w), static_cast<float>(h)}});
    return platform::graphics::Image::imageWithCGImage(context->makeImage(), 1);
}

}  // namespace pasteboard_test
using namespace pasteboard_test;

TEST_F(PasteboardTest, NamedPasteboardsAreFoundMadeAndRemoved) {
    // With false the call is a pure look-up: an unknown name gives null and no board is made.
    EXPECT_EQ(Pasteboard::pasteboardWithName_create("jp.vomo.edit", false), nullptr);
    auto board = Pasteboard::pasteboardWithName_create("jp.vomo.edit", true);
    ASSERT_TRUE(board);
    EXPECT_EQ(Pasteboard::pasteboardWithName_create("jp.vomo.edit", false), board);
    EXPECT_FALSE(board->isPersistent());
    EXPECT_EQ(board->changeCount(), 0);

    board->setString("hello");
    // The second write throws out the string's item, yet the count goes on from 1 to 2: it counts
    // writes, not items held.
    board->setURL(*platform::foundation::URL::URLWithString("snapora://x"));
    EXPECT_EQ(board->changeCount(), 2);
    EXPECT_FALSE(board->string()) << "a single-value write replaces the items";
    EXPECT_EQ(board->URL()->absoluteString(), "snapora://x");
    EXPECT_EQ(board->valueForPasteboardType(platform::system::kUTTypeURL), Value("snapora://x"));
    // One match is enough: the board holds no public.png, only the URL type.
    EXPECT_TRUE(board->containsPasteboardTypes({"public.png", platform::system::kUTTypeURL}));
    EXPECT_EQ(board->changeCount(), 2) << "reads change nothing";

    Pasteboard::removePasteboardWithName("jp.vomo.edit");
    // The caller's pointer stays usable after the removal, but the board behind it has been
    // emptied and its name no longer leads to it.
    EXPECT_EQ(board->numberOfItems(), 0u);
    EXPECT_EQ(Pasteboard::pasteboardWithName_create("jp.vomo.edit", false), nullptr);

    auto unique = Pasteboard::pasteboardWithUniqueName();
    EXPECT_NE(unique->name(), Pasteboard::pasteboardWithUniqueName()->name());
    EXPECT_EQ(Pasteboard::generalPasteboard(), Pasteboard::generalPasteboard());
    EXPECT_EQ(Pasteboard::pasteboardWithName_create(platform::system::kPasteboardNameGeneral, false),
              Pasteboard::generalPasteboard()) << "the general pasteboard always exists";
    EXPECT_TRUE(Pasteboard::generalPasteboard()->isPersistent());
}

TEST_F(PasteboardTest, ImagesAndTypedDataRoundTripThroughItems) {
    auto board = Pasteboard::pasteboardWithName_create("images", true);
    // The two sizes differ so that a width tells which picture came back: 3 for the first, 5 for
    // the second.
    board->setImages({solidImage(3, 2, platform::graphics::Color::rgb(1, 0, 0)), solidImage(5, 4, platform::graphics::Color::rgb(0, 0, 1))});
    ASSERT_EQ(board->numberOfItems(), 2u);
    auto images = board->images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1]->size().width, 5);
    EXPECT_EQ(board->image()->size().width, 3) << "image() reads the first item";

    // Bytes under an image type are read back as the picture they encode; other types as bytes.
    auto png = platform::graphics::imagePNGRepresentation(*solidImage(7, 7, platform::graphics::Color::rgb(0, 1, 0)));
    // Two items with one type each, raw bytes first and the PNG second. That separates image(),
    // which looks at the first item and finds none, from images(), which goes through both and
    // finds one.
    board->setItems({{{"com.example.raw", Data{1, 2, 3}}}, {{platform::system::kUTTypePNG, *png}}});
    EXPECT_EQ(board->dataForPasteboardType("com.example.raw"), (Data{1, 2, 3}));
    EXPECT_EQ(board->image(), nullptr) << "the first item holds no image";
    EXPECT_EQ(board->images().size(), 1u);

    // A dictionary is accepted but comes back as data, not as a dictionary: the value is
    // serialised when it is stored.
    EXPECT_TRUE(board->setValue_forPasteboardType(Value(platform::foundation::Dictionary{{"a", 1}}), "com.example.plist"));
    EXPECT_TRUE(board->valueForPasteboardType("com.example.plist").isData());
    // The refusal has to come before the old items are dropped, or the plist checked next would be
    // gone.
    EXPECT_FALSE(board->setValue_forPasteboardType(Value(), "com.example.null")) << "null cannot be stored";
    EXPECT_TRUE(board->dataForPasteboardType("com.example.plist")) << "a refused value leaves the contents";

    // A null image is a write of nothing: it empties the board instead of being refused as the
    // null value was.
    board->setImage(nullptr);
    EXPECT_EQ(board->numberOfItems(), 0u);
}

TEST_F(PasteboardTest, PersistentPasteboardsOutliveTheProcessAndOthersDoNot) {
    auto kept = Pasteboard::pasteboardWithName_create("kept/with slash", true);
    kept->setPersistent(true);
    // Written after persistence was turned on, so the stored copy has to follow later writes and
    // not just hold the contents of that moment.
    kept->setData_forPasteboardType(Data{9, 8}, "com.example.bytes");
    Pasteboard::generalPasteboard()->setString("general");
    Pasteboard::pasteboardWithName_create("gone", true)->setString("lost");
    // Taken before the reset, because the count is stored with the contents and must carry on from
    // the same number.
    const auto keptCount = kept->changeCount();

    Pasteboard::resetForTesting();  // as a new process would see the sandbox

    // Looked up with false, so a board can only come from the stored copy; with true a fresh empty
    // one would hide a loss.
    auto again = Pasteboard::pasteboardWithName_create("kept/with slash", false);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isPersistent());
    EXPECT_EQ(again->dataForPasteboardType("com.example.bytes"), (Data{9, 8}));
    EXPECT_EQ(again->changeCount(), keptCount);
    EXPECT_EQ(Pasteboard::generalPasteboard()->string(), "general");
    EXPECT_EQ(Pasteboard::pasteboardWithName_create("gone", false), nullptr);

    // Removal and turning persistence off both delete the stored copy.
    auto other = Pasteboard::pasteboardWithName_create("other", true);
    other->setPersistent(true);
    other->setString("x");
    Pasteboard::removePasteboardWithName("kept/with slash");
    other->setPersistent(false);
    // Without this second reset the look-ups could be answered from memory and would say nothing
    // about the stored copies.
    Pasteboard::resetForTesting();
    EXPECT_EQ(Pasteboard::pasteboardWithName_create("kept/with slash", false), nullptr);
    EXPECT_EQ(Pasteboard::pasteboardWithName_create("other", false), nullptr);
    // The name is percent-encoded into a file name, "/" as %2F and the space as %20, so a slash in
    // a name does not turn into a subfolder.
    EXPECT_FALSE(std::filesystem::exists(platform::foundation::Sandbox::current().home() +
                                         "/Library/Pasteboards/kept%2Fwith%20slash.plist"));
}

// Without the fixture's reset: the test main forgets a named pasteboard between tests, as a
// process of its own would start without it (a suite's tests share one process). The two run in
// this order in one process.
TEST(PasteboardBetweenTests, AFirstTestLeavesANamedPasteboardBehind) {
    auto board = Pasteboard::pasteboardWithName_create("left.behind", true);
    ASSERT_TRUE(board);
    board->setString("from the first test");
    // Shows that the board really is registered; otherwise the next test would pass without
    // anything having been forgotten.
    EXPECT_EQ(Pasteboard::pasteboardWithName_create("left.behind", false), board);
}

TEST(PasteboardBetweenTests, TheNextTestDoesNotFindIt) {
    EXPECT_FALSE(Pasteboard::pasteboardWithName_create("left.behind", false)) << "a named pasteboard outlived its test";
}
