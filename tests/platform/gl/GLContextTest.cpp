/*
 * Exercises GLContext against a real OpenGL ES driver: which thread may use a context, the texture
 * size limit, sharing between contexts, presenting a renderbuffer, and what happens when there is
 * no display. The fixture makes a fresh context current before a test body runs and releases it
 * afterwards, so the GL calls in the bodies have somewhere to go. The device profile and the
 * simulated lack of OpenGL ES are set through static calls, and the tests that change them put
 * them back at their end.
 */
#include "platform/gl/GLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "support/TestSupport.h"

using namespace platform::gl;
using platform::foundation::DeviceProfile;

namespace gl_context_test {

class GLContextTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT here keeps the test body from running, but TearDown still runs, so
    // it must work without a context.
    void SetUp() override {
        if (auto reason = GLContext::unavailableReason()) GTEST_SKIP() << "OpenGL ES unavailable: " << *reason;
        context_ = GLContext::create();
        ASSERT_TRUE(context_);
        ASSERT_TRUE(GLContext::setCurrentContext(context_));
    }
    void TearDown() override { GLContext::setCurrentContext(nullptr); }

    std::shared_ptr<GLContext> context_;
};

}  // namespace gl_context_test
using namespace gl_context_test;

TEST_F(GLContextTest, AContextIsCurrentOnOneThreadAtATime) {
    EXPECT_TRUE(context_->isCurrent());
    EXPECT_EQ(GLContext::currentContext(), context_);

    // Starts as true so that the false below must have come from the thread.
    bool elsewhere = true;
    snapora::testing::LogCapture log;
    std::thread([&] { elsewhere = GLContext::setCurrentContext(context_); }).join();
    EXPECT_FALSE(elsewhere);
    EXPECT_TRUE(log.contains("current on another thread"));

    // Released here, it can move to another thread (and back).
    ASSERT_TRUE(GLContext::setCurrentContext(nullptr));
    EXPECT_EQ(GLContext::currentContext(), nullptr);
    std::thread([&] {
        elsewhere = GLContext::setCurrentContext(context_) && context_->isCurrent();
        // The thread has to let go before it ends; otherwise the context would still count as
        // current there and the last call of this test would be refused.
        GLContext::setCurrentContext(nullptr);
    }).join();
    EXPECT_TRUE(elsewhere);
    EXPECT_TRUE(GLContext::setCurrentContext(context_));
}

TEST_F(GLContextTest, LargestTextureIsTheSmallerOfDriverAndDevice) {
    // The driver's limit varies by machine, so the expectations are computed from it. With a limit
    // of 16384 the three answers would be 4096, 2048 and 16384, the last because the device then
    // claims 32768.
    const int driver = context_->integerParameter(GL_MAX_TEXTURE_SIZE);
    ASSERT_GT(driver, 0);
    EXPECT_EQ(context_->maximumTextureSize(), std::min(driver, 4096));  // the default device

    DeviceProfile phone;
    phone.maxTextureSize = 2048;
    DeviceProfile::overrideForTesting(phone);
    EXPECT_EQ(context_->maximumTextureSize(), std::min(driver, 2048));
    phone.maxTextureSize = driver * 2;
    DeviceProfile::overrideForTesting(phone);
    EXPECT_EQ(context_->maximumTextureSize(), driver);
    DeviceProfile::resetForTesting();
}

TEST_F(GLContextTest, ContextsOfOneSharegroupShareTextures) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);  // a name becomes a texture object when first bound
    // Finishing the commands makes the new texture visible to the other contexts of the group.
    glFinish();

    auto sibling = GLContext::create(context_->sharegroup());
    auto stranger = GLContext::create();
    ASSERT_TRUE(sibling && stranger);
    EXPECT_EQ(sibling->sharegroup(), context_->sharegroup());

    ASSERT_TRUE(GLContext::setCurrentContext(sibling));
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(GLContext::setCurrentContext(stranger));
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(GLContextTest, PresentingReadsTheRenderbufferTopRowFirst) {
    GLuint framebuffer = 0, renderbuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &renderbuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // A width of zero is refused, and the same renderbuffer can still be given storage afterwards.
    EXPECT_FALSE(context_->renderbufferStorageFromDrawable(GL_RENDERBUFFER, 0, 3));
    ASSERT_TRUE(context_->renderbufferStorageFromDrawable(GL_RENDERBUFFER, 4, 3));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);

    // Red everywhere, then blue in the framebuffer's first row (normalised y = -1: the bottom).
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The scissor box limits glClear as well, and its origin is at the bottom left, so only the
    // lowest of the three rows turns blue.
    glScissor(0, 0, 4, 1);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    std::shared_ptr<const platform::graphics::Bitmap> shown;
    context_->setPresentHandler(renderbuffer, [&](auto bitmap) { shown = std::move(bitmap); });
    ASSERT_TRUE(context_->presentRenderbuffer(GL_RENDERBUFFER));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width(), 4);
    EXPECT_EQ(shown->height(), 3);
    // Pixels read as 0xAARRGGBB. GL's row 0 is the bottom one and must come out as bitmap row 2,
    // so the rows are flipped on the way.
    EXPECT_EQ(shown->pixelAt(0, 0), 0xFFFF0000u);  // top: red
    EXPECT_EQ(shown->pixelAt(3, 2), 0xFF0000FFu);  // bottom: blue

    // Without a bound renderbuffer there is nothing to present.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_FALSE(context_->presentRenderbuffer(GL_RENDERBUFFER));
}

// Uses no fixture, since no context is wanted. Asking twice shows that repeated failures are
// logged only once.
TEST(GLContextUnavailableTest, NoDisplayGivesNoContextAndOneLogLine) {
    snapora::testing::LogCapture log;
    GLContext::setUnavailableForTesting(std::string("simulated: no EGL here"));
    EXPECT_EQ(GLContext::unavailableReason(), "simulated: no EGL here");
    EXPECT_EQ(GLContext::create(), nullptr);
    EXPECT_EQ(GLContext::create(), nullptr);
    int lines = 0;
    for (const auto& line : log.lines()) lines += line.find("OpenGL ES is unavailable: simulated") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // Ends the simulation, so that later tests in the same process can get a context.
    GLContext::setUnavailableForTesting(std::nullopt);
}
