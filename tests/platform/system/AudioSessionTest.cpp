// The shared audio session: known categories only, the active flag and the preferred rate.
#include "platform/system/AudioSession.h"

#include <gtest/gtest.h>

using namespace platform::system;

TEST(AudioSessionTest, KeepsKnownCategoriesAndRefusesOthers) {
    auto& session = AudioSession::sharedInstance();
    // The session is shared by the whole process, so the default category checked next is certain
    // only after a reset.
    session.resetForTesting();
    EXPECT_EQ(session.category(), kAudioSessionCategorySoloAmbient);
    EXPECT_TRUE(session.setCategory(kAudioSessionCategoryAmbient));
    EXPECT_FALSE(session.setCategory("AVAudioSessionCategoryLoud"));
    // A refused name leaves the last accepted category in place; it does not fall back to the
    // default.
    EXPECT_EQ(session.category(), kAudioSessionCategoryAmbient);
    EXPECT_TRUE(session.setActive(true));
    EXPECT_TRUE(session.isActive());
    // A rate of zero is refused through the return value.
    EXPECT_FALSE(session.setPreferredSampleRate(0));
    EXPECT_TRUE(session.setPreferredSampleRate(48000));
    EXPECT_EQ(session.preferredSampleRate(), 48000);
    session.resetForTesting();
    EXPECT_FALSE(session.isActive());
}
