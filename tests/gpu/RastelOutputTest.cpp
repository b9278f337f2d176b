/*
 * Checks how a producer registers, feeds and lets go of its targets by comparing the lines a
 * recording target logs for the calls it receives. Nothing is rendered, so the framebuffer is
 * logged as nil and sizes as 0x0. The first number in a line is the texture index, and the
 * expected lists are exact, so the order of calls counts too.
 */
#include "gpu/RastelOutput.h"

#include <gtest/gtest.h>

#include "GpuTestSupport.h"

using namespace gputest;

using Calls = std::vector<std::string>;

TEST(RastelOutputTest, ATargetIsAddedOnceAtItsFirstIndex) {
    auto producer = RastelMake<RastelOutput>();
    auto target = std::make_shared<RecordingTarget>();
    producer->addTarget_atTextureLocation(target, 1);
    producer->addTarget_atTextureLocation(target, 0);
    ASSERT_EQ(producer->targets().size(), 1u);
    // The current (absent) output was handed over once, at index 1.
    EXPECT_EQ(target->calls, (Calls{"framebuffer 1 nil"}));

    // addTarget asks the target for its index.
    auto second = std::make_shared<RecordingTarget>(3);
    producer->addTarget(second);
    EXPECT_EQ(second->calls, (Calls{"framebuffer 3 nil"}));
}

TEST(RastelOutputTest, RemovingOneTargetEndsItsStreamRemovingAllDoesNot) {
    auto producer = RastelMake<RastelOutput>();
    auto one = std::make_shared<RecordingTarget>(2);
    auto two = std::make_shared<RecordingTarget>(1);
    producer->addTarget(one);
    producer->addTarget(two);
    // Drops the lines logged while adding, so the lists below hold only what removal causes.
    one->calls.clear();
    two->calls.clear();

    producer->removeTarget(one);
    EXPECT_EQ(one->calls, (Calls{"size 2 0x0", "rotation 2 0", "end"}));
    producer->removeTarget(one);  // absent: ignored
    EXPECT_EQ(one->calls.size(), 3u);

    producer->removeAllTargets();
    EXPECT_EQ(two->calls, (Calls{"size 1 0x0", "rotation 1 0"}));
    EXPECT_TRUE(producer->targets().empty());
}

TEST(RastelOutputTest, TheIgnoredTargetFollowsItsOwnAnswer) {
    auto producer = RastelMake<RastelOutput>();
    auto target = std::make_shared<RecordingTarget>();
    target->ignoreUpdates = true;
    producer->addTarget(target);
    EXPECT_EQ(producer->targetToIgnoreForUpdates(), target);

    // The flag is still true here, so only the removal can have cleared the ignored target.
    producer->removeTarget(target);
    EXPECT_EQ(producer->targetToIgnoreForUpdates(), nullptr);
    target->ignoreUpdates = false;
    producer->addTarget(target);
    EXPECT_EQ(producer->targetToIgnoreForUpdates(), nullptr);
}

TEST(RastelOutputTest, DestroyingAProducerReleasesItsTargets) {
    auto target = std::make_shared<RecordingTarget>();
    {
        auto producer = RastelMake<RastelOutput>();
        producer->addTarget(target);
        target->calls.clear();
    }
    EXPECT_EQ(target->calls, (Calls{"size 0 0x0", "rotation 0 0"}));
    // Only the local pointer is left, so the producer gave up its reference.
    EXPECT_EQ(target.use_count(), 1);
}

TEST(RastelOutputTest, RotationCodesThatTurnAQuarterSwapSides) {
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        // The odd codes 1, 3, 5 and 7 must swap, the even ones must not.
        EXPECT_EQ(RastelRotationSwapsWidthAndHeight(static_cast<RastelRotationMode>(code)), code % 2 == 1);
    }
}
