// Frame animations from numbered classic images: the timeline holds, drops or repeats frames,
// missing numbers add nothing, and the view is only prepared, not started.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "skin/UIImageViewSPXAdditions.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::ui::ImageView;
namespace anim = UIImageViewSPXAdditions;

constexpr const char* kFormat = "beauty/anim_%02lu.png";

// Frame n is 2n x 2n pixels (n x n points), so a frame tells its number by its width.
void writeFrame(const std::filesystem::path& folder, int n) {
    const int w = 2 * n;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * w, 0xFF336699u);
    auto bitmap = Bitmap::createWithPixels(w, w, Bitmap::Format::ARGB32,
                                           reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                           static_cast<std::size_t>(w) * 4);
    ASSERT_TRUE(bitmap);
    auto data = platform::graphics::imagePNGRepresentation(*Image::imageWithCGImage(bitmap, 1));
    ASSERT_TRUE(data);
    char name[32];
    std::snprintf(name, sizeof name, "anim_%02d@2x.png", n);
    std::filesystem::create_directories(folder);
    snapora::testing::writeFile(folder / name, std::string(data->begin(), data->end()));
}

// Frames 1, 2, 3 and 5 exist; 4 is missing.
class UIImageViewSPXAdditionsTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        saved_ = snapora::testing::resourcesPath();
        const auto root = snapora::testing::makeTempDir("resources");
        for (int n : {1, 2, 3, 5}) writeFrame(root / "classic.bundle" / "beauty", n);
        useResources(root.string());
    }
    void TearDown() override {
        useResources(saved_.string());
        UITest::TearDown();
    }
    std::filesystem::path saved_;
    static void useResources(const std::string& folder) {
        setenv("SNAPORA_RESOURCES", folder.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        Image::clearNamedImageCache();
        SPXSkinManager::resetForTesting();
    }
};

// The frame numbers of the view's animation images.
std::vector<int> numbers(const ImageView& view) {
    std::vector<int> result;
    for (const auto& image : view.animationImages()) result.push_back(image ? static_cast<int>(image->size().width) : -1);
    return result;
}

TEST_F(UIImageViewSPXAdditionsTest, TheTimelineHoldsDropsAndRepeatsFrames) {
    struct Case {
        const char* name;
        std::uint64_t start, end;
        std::vector<std::uint64_t> timeline;
        std::uint64_t length;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"2, 0: first held twice, second dropped, third once", 1, 3, {2, 0}, 2, {1, 1, 3}},
        // 1..5 with 4 missing: the gap keeps its position, so its count 3 is not given to 5.
        {"a gap adds nothing and uses up its count", 1, 5, {1, 1, 1, 3, 2}, 5, {1, 2, 3, 5, 5}},
        {"no timeline: each frame once", 1, 5, {}, 0, {1, 2, 3, 5}},
        {"a length beyond the counts given reads only those", 1, 3, {3}, 10, {1, 1, 1, 2, 3}},
        {"a shorter length ignores the later counts", 1, 2, {0, 0}, 1, {2}},
        {"start above end", 3, 2, {}, 0, {}},
        {"only missing numbers", 4, 4, {}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageView view;
        anim::setAnimationImagesWithNameFormat_indexStart_indexEnd_duration_timeline_timelineLength(
            view, kFormat, c.start, c.end, 1.5f, c.timeline, c.length);
        EXPECT_EQ(numbers(view), c.expected);
        EXPECT_DOUBLE_EQ(view.animationDuration(), 1.5);
        EXPECT_FALSE(view.isAnimating());
        if (c.expected.empty()) {
            EXPECT_EQ(view.image(), nullptr);
        } else {
            EXPECT_EQ(view.image(), view.animationImages().front());
        }
    }
}

TEST_F(UIImageViewSPXAdditionsTest, AnEmptyResultKeepsTheStillImageAndClearsOldFrames) {
    ImageView view;
    anim::setAnimationImagesWithNameFormat_indexStart_indexEnd_duration_timeline_timelineLength(view, kFormat, 1, 2,
                                                                                              1, {}, 0);
    auto still = view.image();
    ASSERT_TRUE(still);
    anim::setAnimationImagesWithNameFormat_indexStart_indexEnd_duration_timeline_timelineLength(view, kFormat, 7, 9,
                                                                                              2, {}, 0);
    EXPECT_EQ(view.image(), still);
    EXPECT_TRUE(view.animationImages().empty());
}

TEST_F(UIImageViewSPXAdditionsTest, UnsafeFormatsAndTheLargestIndexDoNoHarm) {
    ImageView view;
    // A text conversion where a number is expected reads no memory it was not given.
    anim::setAnimationImagesWithNameFormat_indexStart_indexEnd_duration_timeline_timelineLength(
        view, "beauty/anim_%s%s%@.png", 1, 2, 1, {}, 0);
    EXPECT_TRUE(view.animationImages().empty());
    // The last index at the largest value ends the loop there instead of wrapping to 0.
    const auto last = std::numeric_limits<std::uint64_t>::max();
    anim::setAnimationImagesWithNameFormat_indexStart_indexEnd_duration_timeline_timelineLength(view, kFormat, last - 1,
                                                                                              last, 1, {}, 0);
    EXPECT_TRUE(view.animationImages().empty());
}

TEST_F(UIImageViewSPXAdditionsTest, ThePreparedAnimationPlaysItsFramesInOrder) {
    auto view = std::make_shared<ImageView>();  // its timer holds it weakly
    anim::setAnimationImagesWithNameFormat_indexStart_indexEnd_duration_timeline_timelineLength(*view, kFormat, 1, 5,
                                                                                              0.4f, {}, 0);
    view->startAnimating();
    run(0.05);  // sample in the middle of each 0.1-second frame
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        shown.push_back(static_cast<int>(view->displayedImage()->size().width));
        run(0.1);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 5}));
    view->stopAnimating();
}

}  // namespace
