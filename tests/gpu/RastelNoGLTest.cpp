// The pipeline on a machine without OpenGL ES: one log line, no crash, clear failures.
#include <gtest/gtest.h>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFilter.h"
#include "gpu/RastelFramebufferCache.h"
#include "support/TestSupport.h"

using namespace gputest;

// The shared processing context asks for GL once; one made by an earlier test in the process
// is set aside before and after, so this test sees a machine without GL and later tests see GL.
class RastelWithoutGLTest : public ::testing::Test {
protected:
    void SetUp() override { RastelContext::resetForTesting(); }
    void TearDown() override {
        platform::gl::GLContext::setUnavailableForTesting(std::nullopt);
        RastelContext::resetForTesting();
    }
};

TEST_F(RastelWithoutGLTest, EveryStepFailsCleanlyAfterOneLogLine) {
    snapora::testing::LogCapture log;
    platform::gl::GLContext::setUnavailableForTesting(std::string("simulated: no EGL display"));

    auto filter = RastelMake<RastelFilter>();
    EXPECT_EQ(filter->program(), nullptr);
    EXPECT_EQ(RastelContext::sharedImageProcessingContext()->context(), nullptr);
    EXPECT_EQ(RastelContext::sharedImageProcessingContext()->coreVideoTextureCache(), nullptr);
    // Sizes still fit the device's largest texture.
    EXPECT_EQ(RastelContext::maximumTextureSizeForThisDevice(), 4096);
    EXPECT_FALSE(RastelContext::deviceSupportsRedTextures());

    auto target = std::make_shared<RecordingTarget>();
    filter->addTarget(target);
    auto input = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_onlyTexture({4, 4}, false);
    filter->useNextFrameForImageCapture();
    RastelRunOnProcessingQueueSync([&] {
        filter->setInputSize_atIndex({4, 4}, 0);
        filter->setInputFramebuffer_atIndex(input, 0);
        filter->newFrameReadyAtTime_atIndex(MediaTime::make(1, 30), 0);
    });
    EXPECT_EQ(filter->newCGImageFromCurrentlyProcessedOutput(), nullptr);
    EXPECT_EQ(target->calls.back(), "frame 0 1/30");

    int unavailableLines = 0;
    for (const auto& line : log.lines()) unavailableLines += line.find("OpenGL ES is unavailable") != std::string::npos;
    EXPECT_EQ(unavailableLines, 1);
    EXPECT_FALSE(log.contains("Program link log"));
    platform::gl::GLContext::setUnavailableForTesting(std::nullopt);
}
