/*
 * Drives a filter group and checks that it behaves as one filter towards its source and targets.
 * Input given to the group is handed on to its initial filters, passes along the links between
 * members, and leaves through the terminal filter, which also holds the targets added to the
 * group. Recording targets log each call as text, so the tests can compare what was forwarded and
 * in which order. Direct calls to the group run inside a synchronous block on the processing
 * queue, so the logs are complete when they are compared.
 */
#include "gpu/RastelFilterGroup.h"

#include <gtest/gtest.h>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"

using namespace gputest;
using Size = platform::graphics::Size;
using Calls = std::vector<std::string>;

namespace rastel_filter_group_test {

// Alpha passes unchanged; a colour byte of 40 comes out as 255 - 40 = 215.
const char* const kInvertShader = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
void main() { lowp vec4 c = texture2D(inputImageTexture, textureCoordinate); gl_FragColor = vec4(1.0 - c.rgb, c.a); }
)";

const char* const kSwapRedBlueShader = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
void main() { gl_FragColor = texture2D(inputImageTexture, textureCoordinate).bgra; }
)";

// A group of two stages: invert, then swap red and blue.
class InvertThenSwapGroup : public RastelFilterGroup {
public:
    void init() override {
        auto invert = RastelMake<RastelFilter>(kInvertShader);
        auto swap = RastelMake<RastelFilter>(kSwapRedBlueShader);
        addFilter(invert);
        addFilter(swap);
        // The two stages are joined explicitly here. The two calls below name the ends: where the
        // group's input enters and where its output leaves.
        invert->addTarget(swap);
        setInitialFilters({invert});
        setTerminalFilter(swap);
    }
};

class RastelFilterGroupTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

}  // namespace rastel_filter_group_test
using namespace rastel_filter_group_test;

TEST_F(RastelFilterGroupTest, ChainsItsFiltersAndShowsTheTerminalOutput) {
    // Unequal sides make a result with exchanged axes fail the width check.
    auto card = makeTestCard(5, 3);
    auto source = RastelMake<TestImageSource>(card);
    auto group = RastelMake<InvertThenSwapGroup>();
    source->addTarget(group);
    auto target = std::make_shared<RecordingTarget>();
    group->addTarget(target);

    // The request has to come before the frame, because a capture that was not asked for answers
    // null.
    group->useNextFrameForImageCapture();
    source->processFrame(MediaTime::make(3, 30));
    auto image = group->newCGImageFromCurrentlyProcessedOutput();
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), 5);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // For example, input (10, 20, 30) inverts to (245, 235, 225) and swaps to (225, 235,
            // 245), so red is 255 - 30.
            const Pixel in = pixelOf(*card, x, y), out = pixelOf(*image, x, y);
            // Inverted, then red and blue exchanged; 1 for the 8-bit round trip.
            EXPECT_NEAR(out.r, 255 - in.b, 1);
            EXPECT_NEAR(out.g, 255 - in.g, 1);
            EXPECT_NEAR(out.b, 255 - in.r, 1);
        }
    }
    // The target hangs on the terminal filter, not on the group.
    EXPECT_TRUE(group->targets().empty());
    EXPECT_EQ(group->terminalFilter()->targets().size(), 1u);
    // The time arrives as 3/30, not reduced to 1/10: value and scale are both kept.
    EXPECT_EQ(target->calls.back(), "frame 0 3/30");
}

TEST_F(RastelFilterGroupTest, TheIgnoredInitialFilterGetsEverythingButFrames) {
    auto group = RastelMake<RastelFilterGroup>();
    auto a = std::make_shared<RecordingTarget>();
    auto b = std::make_shared<RecordingTarget>();
    group->setInitialFilters({a, b});
    // The ignored filter stays an initial filter, so it still takes rotation, size and
    // framebuffer.
    group->setInputFilterToIgnoreForUpdates(b);
    auto input = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_onlyTexture({4, 4}, false);

    RastelRunOnProcessingQueueSync([&] {
        group->setInputRotation_atIndex(kRastelRotate180, 0);
        // Differs from the framebuffer's 4x4 on purpose: the logs must show 4x2, the size passed
        // in.
        group->setInputSize_atIndex({4, 2}, 0);
        group->setInputFramebuffer_atIndex(input, 0);
        // The fetch's lock and one per initial filter: the group takes none itself.
        EXPECT_EQ(input->referenceCount(), 3u);
        group->newFrameReadyAtTime_atIndex(MediaTime::make(1, 30), 0);
        group->endProcessing();
        // A repeated end is swallowed: each log below holds a single "end".
        group->endProcessing();
    });
    EXPECT_EQ(a->calls, (Calls{"rotation 0 2", "size 0 4x2", "framebuffer 0", "frame 0 1/30", "end"}));
    EXPECT_EQ(b->calls, (Calls{"rotation 0 2", "size 0 4x2", "framebuffer 0", "end"}));
}

TEST_F(RastelFilterGroupTest, ForcedSizesReachEveryMember) {
    auto group = RastelMake<RastelFilterGroup>();
    std::vector<std::shared_ptr<RastelFilter>> members;
    for (int i = 0; i < 3; ++i) {
        members.push_back(RastelMake<RastelFilter>());
        group->addFilter(members.back());
    }
    group->setInitialFilters({members[0]});
    group->setTerminalFilter(members[2]);
    EXPECT_EQ(group->filterCount(), 3u);
    EXPECT_EQ(group->filterAtIndex(1), members[1]);
    // One past the last index answers null.
    EXPECT_EQ(group->filterAtIndex(3), nullptr);

    // The middle member is neither initial nor terminal, so it shows that the size goes to the
    // members added, not just to the two ends.
    group->forceProcessingAtSize({30, 20});
    for (const auto& member : members) {
        Size size;
        RastelRunOnProcessingQueueSync([&] { size = member->sizeOfFBO(); });
        EXPECT_EQ(size, (Size{30, 20}));
    }
}

TEST_F(RastelFilterGroupTest, DestroyingTheGroupDetachesTheTerminalFiltersTargets) {
    auto terminal = RastelMake<RastelFilter>();
    auto target = std::make_shared<RecordingTarget>();
    {
        // The group lives in this scope alone, while the local pointer keeps the terminal filter
        // alive to be inspected afterwards.
        auto group = RastelMake<RastelFilterGroup>();
        group->addFilter(terminal);
        group->setInitialFilters({terminal});
        group->setTerminalFilter(terminal);
        group->addTarget(target);
        EXPECT_EQ(terminal->targets().size(), 1u);
    }
    EXPECT_TRUE(terminal->targets().empty());
    // The last thing a detached target hears is its rotation going back to 0.
    EXPECT_EQ(target->calls.back(), "rotation 0 0");
}
