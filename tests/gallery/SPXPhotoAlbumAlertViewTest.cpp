// The photo-access guide: the highlighted phrase between its markers, the centred layout, and no
// close mark or return without a calling app.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "gallery/SPXPhotoAlbumAlertView.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ViewTestSupport.h"
#include "support/TestSupport.h"

namespace {

using Guide = SPXPhotoAlbumAlertView;

TEST(SPXPhotoAlbumAlertView, PhraseBetweenMarkersIsHighlighted) {
    struct Case {
        std::string marked, text;
        std::optional<std::pair<std::size_t, std::size_t>> range;
    };
    const std::vector<Case> cases = {
        {"Open <Settings> now", "Open Settings now", std::make_pair(5u, 8u)},
        {"no markers", "no markers", std::nullopt},
        {"close > before < open", "close  before  open", std::nullopt},
        {"only <open", "only open", std::nullopt},
        {"<設定>で", "設定で", std::make_pair(0u, 2u)},
        {"Open <Settings > Privacy> now", "Open Settings  Privacy now", std::make_pair(5u, 9u)},
    };
    for (const auto& c : cases) {
        auto result = Guide::highlightedText(c.marked);
        EXPECT_EQ(result.text, c.text) << c.marked;
        EXPECT_EQ(result.range, c.range) << c.marked;
    }
}

// The phrase runs from the first "<" to the first ">", and every marker is dropped: a table whose
// phrase held another ">" (a path such as Settings > Privacy) would lose that character and
// highlight only the first step.
TEST(SPXPhotoAlbumAlertView, EveryLanguageMarksItsPhraseWithOnePairOfMarkers) {
    namespace fs = std::filesystem;
    const fs::path strings = snapora::testing::resourcesPath() / "snaporacore.bundle" / "strings";
    int tables = 0;
    for (const auto& entry : fs::directory_iterator(strings)) {
        const fs::path file = entry.path() / "Localizable.strings";
        if (!fs::exists(file)) continue;
        auto table = platform::foundation::Bundle::parseStringsTable(snapora::testing::readFile(file));
        ASSERT_TRUE(table) << file;
        const auto text = table->find("Photo Album Alert Message Body2-2");
        if (text == table->end()) continue;
        ++tables;
        const std::string& marked = text->second;
        EXPECT_EQ(std::count(marked.begin(), marked.end(), '<'), 1) << file;
        EXPECT_EQ(std::count(marked.begin(), marked.end(), '>'), 1) << file;
        EXPECT_LT(marked.find('<'), marked.find('>')) << file;
    }
    EXPECT_GT(tables, 0);
}

class SPXPhotoAlbumAlertViewTest : public viewtest::UITest {};

TEST_F(SPXPhotoAlbumAlertViewTest, BuiltCentredWithoutCloseMarkWhenNoAppCalled) {
    auto guide = Guide::create({0, 0, 320, 568});
    window->addSubview(guide);
    guide->checkCloseImageVisibility();
    EXPECT_TRUE(guide->closeImageView()->isHidden());
    EXPECT_EQ(guide->closeImageView()->frame(), platform::graphics::Rect(320 - 15 - 32, 15, 32, 32));
    const auto title = guide->titleLabel()->frame();
    EXPECT_FLOAT_EQ(title.origin.x, (320 - 256) / 2.0f);
    EXPECT_FLOAT_EQ(title.size.width, 256);
    EXPECT_FALSE(guide->titleLabel()->text().empty());
    EXPECT_EQ(guide->secondBodyLabel()->text().find('<'), std::string::npos);
    EXPECT_FALSE(guide->secondBodyLabel()->attributedColorRuns().empty());
    // The block is centred: as much room above the album picture as below the last text.
    const auto last = guide->secondBodyLabel()->frame();
    const float top = title.origin.y - 80;
    EXPECT_NEAR(top, 568 - (last.origin.y + last.size.height), 0.5);
    // Without a calling app a touch does nothing (and nothing crashes).
    platform::ui::EventInjector::tap({160, 300}, window);
    run(0.5);
    EXPECT_EQ(guide->superview(), window);
}

}  // namespace
