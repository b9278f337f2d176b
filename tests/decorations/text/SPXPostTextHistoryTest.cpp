// The text history: used fonts with their map, made stamps with ids, thumbnails and limits,
// and what a relaunch reads back.
#include "catalogue/SPXPostTextHistory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "support/TestSupport.h"

using platform::foundation::UserDefaults;
using platform::graphics::Bitmap;
using platform::graphics::Image;

namespace {

namespace fs = std::filesystem;

// A single opaque colour at scale 1, so that the given width and height are pixels as well as
// points.
std::shared_ptr<Image> opaqueImage(int width, int height) {
    return Image::imageWithCGImage(Bitmap::createFilled(width, height, 0xFF336699), 1);
}

// The tests work on one history and check what was saved through a second one made with the same
// user hash. That second object shares no memory with the first, so its contents come from
// storage.
class PostTextHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { history_.setUserHash("snapora"); }
    std::unique_ptr<SPXPostTextHistory> relaunched() const {
        auto again = std::make_unique<SPXPostTextHistory>();
        again->setUserHash("snapora");
        return again;
    }
    // Adds a stamp of 300 by 100 with the text "Hello". A missing id fails the test but is
    // returned as 0, so the rest of the test still runs. The default id -1 means a font without a
    // catalogue id.
    std::int64_t add(const std::string& font = "Lobster", std::int64_t fontId = -1,
                     std::optional<std::string> url = std::nullopt) {
        auto id = history_.addStampImage_fontText_fontName_fontId_fontURL_fontSize(opaqueImage(300, 100), "Hello", font,
                                                                                  fontId, url, 24);
        EXPECT_TRUE(id);
        return id.value_or(0);
    }
    SPXPostTextHistory history_;
};

// The last id handed out is kept in the user defaults and not in the history files, and the ids
// count up from 600001 when none was saved.
TEST_F(PostTextHistoryTest, FirstStampIs600001WithAnAspectFillThumbnail) {
    const auto first = add("Lobster", 42, std::string("http://fonts/42.otf"));
    EXPECT_EQ(first, 600001);
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(SPXPostTextHistory::kLastTextStampIDKey), 600001);
    // A thumbnail is named after its stamp's id with "_s" behind it, without an extension.
    const fs::path thumbnail = fs::path(history_.historyDirectory()) / "600001_s";
    ASSERT_TRUE(fs::exists(thumbnail));
    auto image = history_.stampThumbnail(600001);
    ASSERT_TRUE(image);
    // 300 x 100 at scale 1: the shorter side becomes 110 pixels, nothing cropped.
    EXPECT_EQ(image->CGImage()->width(), 330);
    EXPECT_EQ(image->CGImage()->height(), 110);

    auto meta = history_.stampMetaInfo(600001);
    ASSERT_TRUE(meta);
    EXPECT_EQ((*meta)["FontText"].stringValue(), "Hello");
    EXPECT_EQ((*meta)["FontName"].stringValue(), "Lobster");
    EXPECT_FLOAT_EQ((*meta)["FontSize"].floatValue(), 24);
    EXPECT_EQ((*meta)["FontId"].integerValue(), 42);
    EXPECT_EQ((*meta)["FontURL"].stringValue(), "http://fonts/42.otf");

    const auto second = add("DejaVu Sans");
    EXPECT_EQ(second, 600002);
    // The id -1 is not stored as a number: the entry reads as null, which keeps such a font apart
    // from a catalogue font.
    EXPECT_TRUE((*history_.stampMetaInfo(second))["FontId"].isNull());
    auto again = relaunched();
    // The newest stamp comes first, and that order is saved as well.
    EXPECT_EQ(again->stampList(), (std::vector<std::int64_t>{600002, 600001}));
    EXPECT_EQ((*again->stampMetaInfo(600001))["FontName"].stringValue(), "Lobster");
}

// The ids run from 600001 to 600100 while the list fills up. The next stamp, 600101, pushes out
// 600001, so 600002 becomes the last one.
TEST_F(PostTextHistoryTest, TheHundredAndFirstStampQueuesTheOldestThumbnail) {
    for (int i = 0; i < 100; ++i) add();
    EXPECT_TRUE(history_.oldStampListForTesting().empty());
    add();
    EXPECT_EQ(history_.stampList().size(), 100u);
    EXPECT_EQ(history_.stampList().back(), 600002);
    EXPECT_EQ(history_.oldStampListForTesting(), (std::vector<std::int64_t>{600001}));
    const fs::path oldest = fs::path(history_.historyDirectory()) / "600001_s";
    // Falling off the list merely queues the thumbnail. The file stays until the clean-up runs, so
    // code that still shows the old image can read it up to then.
    EXPECT_TRUE(fs::exists(oldest));
    history_.removeOldImage();
    EXPECT_FALSE(fs::exists(oldest));
    EXPECT_TRUE(history_.oldStampListForTesting().empty());
}

TEST_F(PostTextHistoryTest, ReorderingAndRemovingStamps) {
    // The stamps are made in the order a, b, c, so the list starts as c, b, a. Using a again moves
    // it to the front without touching the order of the others.
    const auto a = add("A"), b = add("B"), c = add("A");
    history_.updateStampHistory(a);
    EXPECT_EQ(history_.stampList(), (std::vector<std::int64_t>{a, c, b}));
    EXPECT_EQ((*history_.stampMetaInfo(a))["FontName"].stringValue(), "A");
    history_.updateStampHistory(999);  // not listed: order unchanged
    EXPECT_EQ(history_.stampList(), (std::vector<std::int64_t>{a, c, b}));
    // Removing an unknown id changes nothing, as the count shows.
    history_.removeStamp(999);
    EXPECT_EQ(history_.stampList().size(), 3u);

    // The font's name is looked up in the stamps' details, so a and c go together although b was
    // made between them.
    history_.removeFontStamp("A");
    EXPECT_EQ(history_.stampList(), (std::vector<std::int64_t>{b}));
    EXPECT_EQ((*history_.stampMetaInfo(b))["FontName"].stringValue(), "B");
    EXPECT_FALSE(history_.stampMetaInfo(a));
    // The removed stamps' thumbnails wait for the clean-up.
    const fs::path removed = fs::path(history_.historyDirectory()) / (std::to_string(a) + "_s");
    EXPECT_TRUE(fs::exists(removed));
    // Deletes the thumbnails whose stamps are no longer listed. The file of b has to stay, since b
    // still is.
    history_.removeStampsDeletedFromHistory();
    EXPECT_FALSE(fs::exists(removed));
    EXPECT_TRUE(fs::exists(fs::path(history_.historyDirectory()) / (std::to_string(b) + "_s")));
    EXPECT_EQ(relaunched()->stampList(), (std::vector<std::int64_t>{b}));
}

// Eleven fonts go in, font0 to font10, newest first. The limit of ten drops font0, which leaves
// font1 at the end.
TEST_F(PostTextHistoryTest, UsedFontsKeepTenAndTheirMapEntriesGoWithThem) {
    for (int i = 0; i < 11; ++i) history_.addFont_englishFont_fontId_fontURL("font" + std::to_string(i), "Font" + std::to_string(i), -1, std::nullopt);
    auto fonts = history_.fontList();
    ASSERT_EQ(fonts.size(), 10u);
    EXPECT_EQ(fonts.front(), "font10");
    EXPECT_EQ(fonts.back(), "font1");

    // One font under two display names, a localised one and its English one. Both list entries
    // belong to the English name "Lobster", which also starts the map's keys for the id and the
    // URL.
    history_.addFont_englishFont_fontId_fontURL("ロブスター", "Lobster", 7, std::string("http://f/7.otf"));
    history_.addFont_englishFont_fontId_fontURL("Lobster", "Lobster", 7, std::string("http://f/7.otf"));
    EXPECT_EQ(history_.fontMapList().at("Lobster_fontId").integerValue(), 7);
    // Removing by the English name has to take both display names and the font's map entries. An
    // entry left in the map would still give the id of a font that is gone.
    history_.removeFontWithEnglishName("Lobster");
    fonts = history_.fontList();
    EXPECT_EQ(std::count(fonts.begin(), fonts.end(), "Lobster"), 0);
    EXPECT_EQ(std::count(fonts.begin(), fonts.end(), "ロブスター"), 0);
    const auto map = history_.fontMapList();
    EXPECT_EQ(map.count("Lobster_fontId"), 0u);
    EXPECT_EQ(map.count("Lobster_fontURL"), 0u);
    EXPECT_EQ(map.count("ロブスター"), 0u);
    EXPECT_EQ(relaunched()->fontList(), fonts);

    history_.removeFontHistory();
    EXPECT_TRUE(relaunched()->fontList().empty());
}

TEST_F(PostTextHistoryTest, UnreadableArchivesReadAsEmptyAndAreReplaced) {
    // Real entries are saved first. Empty lists after the relaunch then come from the unreadable
    // files and not from a history that never had anything.
    add();
    history_.addFont_englishFont_fontId_fontURL("Lobster", "Lobster", -1, std::nullopt);
    const fs::path folder = history_.historyDirectory();
    snapora::testing::writeFile(folder / "text_stamp_new_history.dat", "not an archive");
    snapora::testing::writeFile(folder / "text_history.dat", "garbage");
    auto again = relaunched();
    EXPECT_TRUE(again->stampList().empty());
    EXPECT_TRUE(again->fontList().empty());
    // The next save writes over the damaged file, and a further relaunch reads the new font alone.
    // The "Lobster" saved before the damage does not come back.
    again->addFont_englishFont_fontId_fontURL("Comfortaa", "Comfortaa", -1, std::nullopt);
    EXPECT_EQ(relaunched()->fontList(), (std::vector<std::string>{"Comfortaa"}));
}

}  // namespace
