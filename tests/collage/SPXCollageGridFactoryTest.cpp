// The layout factory: sections by slot count, random layouts by section, edits against the
// loaded layouts, reloading and resetting; and the app's own layout file held to what the
// collage relies on.
#include <gtest/gtest.h>

#include <cmath>

#include "collage/model/SPXCollageGridFactory.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "platform/foundation/RandomSource.h"
#include "support/TestSupport.h"

namespace {

using platform::ui::IndexPath;
namespace testing_support = snapora::testing;

// Layouts of 3, 2, 4 and 2 slots, in that order.
const char* const kMixed = R"({"layoutList":[
 {"id":"three","frames":[{"id":"a","polygon":["LEFT_TOP"]},{"id":"b","polygon":["LEFT_TOP"]},{"id":"c","polygon":["LEFT_TOP"]}]},
 {"id":"twoA","points":[{"id":"T","vector":"top","scalar":0.5}],"vectors":[{"id":"top","start":"LEFT_TOP","end":"RIGHT_TOP"}],
  "frames":[{"id":"a","polygon":["LEFT_TOP","T","LEFT_BOTTOM"]},{"id":"b","polygon":["T","RIGHT_TOP","RIGHT_BOTTOM"]}]},
 {"id":"four","frames":[{"id":"a","polygon":[]},{"id":"b","polygon":[]},{"id":"c","polygon":[]},{"id":"d","polygon":[]}]},
 {"id":"twoB","frames":[{"id":"a","polygon":[]},{"id":"b","polygon":[]}]}]})";

// Each call writes the layouts to a temporary directory and loads them from there, so a test may
// edit its factory's layouts without touching another test's.
std::shared_ptr<SPXCollageGridFactory> mixedFactory() {
    const auto path = testing_support::makeTempDir("layouts") / "layouts.json";
    testing_support::writeFile(path, kMixed);
    return std::make_shared<SPXCollageGridFactory>(path.string());
}

// Lists the ids in row order. The section is used as a plain index with no range check, so it must
// exist.
std::vector<std::string> sectionIds(const SPXCollageGridFactory& factory, std::int64_t section) {
    std::vector<std::string> ids;
    for (const auto& layout : factory.layoutSectionList()[static_cast<std::size_t>(section)])
        ids.push_back(layout->layoutId());
    return ids;
}

TEST(SPXCollageGridFactoryTest, SectionsFollowSlotCountInFileOrder) {
    const auto factory = mixedFactory();
    // The file has layouts of three different slot counts; the fourth section is the free layout,
    // which the factory adds in front without it being in the file.
    ASSERT_EQ(factory->numberOfSections(), 4);
    EXPECT_EQ(sectionIds(*factory, 0), (std::vector<std::string>{"free"}));
    // Sections are ordered by slot count although the file starts with the three-slot layout,
    // while layouts of equal count keep their file order.
    EXPECT_EQ(sectionIds(*factory, 1), (std::vector<std::string>{"twoA", "twoB"}));
    EXPECT_EQ(sectionIds(*factory, 2), (std::vector<std::string>{"three"}));
    EXPECT_EQ(sectionIds(*factory, 3), (std::vector<std::string>{"four"}));
    // The sections hold the working copies, not the loaded layouts.
    EXPECT_NE(factory->layoutModelAtIndexPath({1, 0}), factory->originalLayoutList()[2]);
    // A path past the last section gives null, so callers can test the result.
    EXPECT_EQ(factory->layoutModelAtIndexPath({9, 0}), nullptr);
}

TEST(SPXCollageGridFactoryTest, RandomLayoutIsChosenBySectionPosition) {
    const auto factory = mixedFactory();
    platform::foundation::seedRandomSourceForTesting(7);
    // The section is the count less one while that section exists: 2, 3 and 4 give 1, 2 and 3, and
    // 1 gives the free layout in section 0. A count of 9 is past the end and lands in the last
    // section, 3, and so does 0.
    const struct {
        std::uint32_t count;
        std::int64_t section;
    } cases[] = {{2, 1}, {3, 2}, {4, 3}, {9, 3}, {0, 3}, {1, 0}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.count);
        // The row is random, so each count is drawn several times; a single draw could be within
        // range by luck.
        for (int i = 0; i < 8; ++i) {
            const IndexPath path = factory->randomPreDefinSetIndexWithCount(row.count);
            EXPECT_EQ(path.section(), row.section);
            EXPECT_LT(path.row(), factory->numberOfLayoutInSection(row.section));
        }
    }
    // The same seed draws the same layouts.
    const auto draw = [&] {
        std::vector<std::int64_t> rows;
        // Count 2 is used because its section has two rows, which gives the draw something to
        // choose between.
        for (int i = 0; i < 16; ++i) rows.push_back(factory->randomPreDefinSetIndexWithCount(2).row());
        return rows;
    };
    // The source is seeded again before each run of sixteen, since the earlier draws have already
    // moved it on.
    platform::foundation::seedRandomSourceForTesting(42);
    const auto first = draw();
    platform::foundation::seedRandomSourceForTesting(42);
    EXPECT_EQ(draw(), first);
    EXPECT_NE(std::count(first.begin(), first.end(), 0), 16) << "both rows of the section are drawn";
}

TEST(SPXCollageGridFactoryTest, EditsReloadAndReset) {
    const auto factory = mixedFactory();
    for (std::int64_t s = 0; s < factory->numberOfSections(); ++s)
        for (std::int64_t r = 0; r < factory->numberOfLayoutInSection(s); ++r)
            EXPECT_TRUE(factory->isEqualToOriginal({s, r}));

    // The factory hands out its working objects, so changing a point on them is an edit of the
    // factory's layout and shows in isEqualToOriginal.
    const auto edited = factory->layoutModelAtIndexPath({1, 0});
    const auto other = factory->layoutModelAtIndexPath({1, 1});
    edited->point("T")->setScalar(0.3f);
    // This layout names no points in the file, yet it has LEFT_TOP: the canvas corners come with
    // every layout and moving one counts as an edit.
    other->point("LEFT_TOP")->setPointRatio({0.1f, 0});
    EXPECT_FALSE(factory->isEqualToOriginal({1, 0}));
    EXPECT_FALSE(factory->isEqualToOriginal({1, 1}));
    EXPECT_TRUE(factory->isEqualToOriginal({2, 0}));

    // Reloading puts a new copy in the section's place and leaves the old object alone, so a
    // pointer taken earlier still shows the edited layout.
    factory->reloadGridPreDefineSet({1, 0});
    const auto fresh = factory->layoutModelAtIndexPath({1, 0});
    EXPECT_NE(fresh, edited);
    EXPECT_TRUE(factory->isEqualToOriginal({1, 0}));
    EXPECT_FALSE(factory->isEqualToOriginal({1, 1})) << "another layout keeps its edit";
    // The flat list is in file order after the free layout: free, three, twoA, so index 2 is the
    // layout at {1, 0}. Reloading does not update it.
    EXPECT_EQ(factory->layoutList()[2], edited) << "the flat list keeps the edited object";

    // Resetting replaces the layouts in every section, including the one just reloaded, so none of
    // the three objects held here may turn up again.
    factory->resetGridFactory();
    for (const auto& section : factory->layoutSectionList())
        for (const auto& layout : section) {
            EXPECT_NE(layout, edited);
            EXPECT_NE(layout, other);
            EXPECT_NE(layout, fresh);
        }
    EXPECT_TRUE(factory->isEqualToOriginal({1, 1}));
}

// Three ways of having no layouts are tried: no path, a path to a file that does not exist, and a
// file that is not JSON. None may throw or leave the factory empty.
TEST(SPXCollageGridFactoryTest, MissingOrBrokenFileGivesTheFreeLayoutAlone) {
    const auto dir = testing_support::makeTempDir("broken");
    testing_support::writeFile(dir / "text.json", "this is { not json");
    for (const std::optional<std::string>& path :
         {std::optional<std::string>(), std::optional<std::string>((dir / "absent.json").string()),
          std::optional<std::string>((dir / "text.json").string())}) {
        // The capture is made anew for each case and before the factory, so every failure has to
        // log a line of its own.
        testing_support::LogCapture log;
        SPXCollageGridFactory factory(path);
        ASSERT_EQ(factory.numberOfSections(), 1);
        EXPECT_EQ(factory.layoutModelAtIndexPath({0, 0})->layoutId(), "free");
        EXPECT_FALSE(log.lines().empty());
        // Four photos would ask for section 3, but only section 0 is there, so the draw falls back
        // to the free layout.
        EXPECT_EQ(factory.randomPreDefinSetIndexWithCount(4), IndexPath(0, 0));
    }
}

// Twice the signed area of a polygon of ratios.
double polygonArea(const std::vector<platform::graphics::Point>& points) {
    // Sums the cross product of each edge's end points, then drops the sign and halves, so the
    // winding does not matter. The unit square adds 0 + 1 + 1 + 0 = 2 and gives 1; an empty list
    // gives 0.
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& a = points[i];
        // The remainder takes the last corner back to the first, which closes the polygon.
        const auto& b = points[(i + 1) % points.size()];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(sum) / 2;
}

TEST(SPXCollageGridFactoryTest, TheAppsLayoutFileServesEveryPhotoCount) {
    // Capturing starts before the factory loads, so the check at the end covers both the loading
    // and every layout applied below.
    testing_support::LogCapture log;
    const auto factory = std::make_shared<SPXCollageGridFactory>();
    // Free first, then one section for every count 2 to 9, so section position and count agree.
    ASSERT_EQ(factory->numberOfSections(), 9);
    EXPECT_EQ(factory->layoutModelAtIndexPath({0, 0})->layoutId(), "free");
    for (std::int64_t s = 1; s < 9; ++s) {
        // At least two layouts for each count leave a random draw a real choice.
        ASSERT_GE(factory->numberOfLayoutInSection(s), 2) << "section " << s;
        EXPECT_EQ(factory->layoutModelAtIndexPath({s, 0})->frameCount(), static_cast<std::size_t>(s + 1));
    }
    // The default layout: two slots split by a divider the user may drag.
    const auto first = factory->layoutModelAtIndexPath({1, 0});
    EXPECT_FALSE(first->moveButtonDic().empty());

    SPXCollagePropertyManager manager;
    manager.setGridFactory(factory);
    // On a 1 x 1 canvas the outlines come out in the same units as the point ratios, so the
    // samples below need no scaling.
    manager.setCollageCanvasSize({1, 1});
    for (std::int64_t s = 1; s < 9; ++s) {
        for (std::int64_t r = 0; r < factory->numberOfLayoutInSection(s); ++r) {
            manager.setLayoutPreDefineSetAtIndex({s, r});
            const auto& layout = manager.layoutModel();
            SCOPED_TRACE(layout->layoutId());
            for (const auto& [id, vector] : layout->vectorDic()) {
                EXPECT_TRUE(layout->point(vector->start()) && layout->point(vector->end())) << id;
            }
            for (const auto& [id, point] : layout->pointDic()) {
                // An empty line id means the point is not tied to a line; only ids that are set
                // must name a vector of the same layout.
                if (!point->attachedLineId().empty()) { EXPECT_TRUE(layout->vectorDic().count(point->attachedLineId())); }
                if (!point->crossLineId().empty()) { EXPECT_TRUE(layout->vectorDic().count(point->crossLineId())); }
            }
            // The slots tile the unit square: areas add up to 1 and every sample lies in one slot.
            double area = 0;
            std::vector<platform::graphics::Path> outlines;
            for (const auto& frameId : layout->frameIdList()) {
                std::vector<platform::graphics::Point> corners;
                for (const auto& id : layout->frame(frameId)->polygonList()) {
                    // The corner is checked before its ratio is read, and a missing one ends the
                    // test here.
                    ASSERT_TRUE(layout->point(id)) << frameId << " names " << id;
                    corners.push_back(layout->pointRatio(id));
                }
                area += polygonArea(corners);
                outlines.push_back(manager.newPathOfFrame(frameId));
            }
            // The area alone could hide an overlap that makes up for a gap elsewhere; the samples
            // below catch that.
            EXPECT_NEAR(area, 1.0, 1e-4);
            for (int i = 0; i < 23; ++i)
                for (int j = 0; j < 23; ++j) {
                    // Without the small offsets, i = 11 would give 11.5 / 23 = 0.5, right on a
                    // divider in the middle. They differ in x and y so that samples with i equal
                    // to j also stay off the diagonal. The largest value is about 0.979, still
                    // inside the square.
                    const platform::graphics::Point sample{(i + 0.5f) / 23.0f + 0.0011f, (j + 0.5f) / 23.0f + 0.0007f};
                    int holders = 0;
                    for (const auto& outline : outlines) holders += outline.containsPoint(sample);
                    // No holder means a gap between slots and two mean an overlap.
                    EXPECT_EQ(holders, 1) << sample.x << ", " << sample.y;
                }
        }
    }
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("depends on itself"), std::string::npos) << line;
}

}  // namespace
