/*
 * Checks how a GLProgram goes from shader sources to a linked program on a real GL context: the
 * attribute positions it hands out, the shader names it holds before and after linking, and the
 * logs a failure leaves. The tests that build a program directly do so inside onQueue, which makes
 * the shared context current first. Where log text matters, the capture is created before the
 * program or filter, so that messages from construction fall inside it. The last test goes one
 * level up, to a filter whose program cannot link.
 */
#include "gpu/GLProgram.h"

#include <gtest/gtest.h>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFilter.h"
#include "support/TestSupport.h"

using namespace gputest;

namespace {

// The one error is the undeclared undefinedColour. Tests look for that name in the compile log, so
// a rename must be made in both places.
const char* const kBrokenFragmentShader = R"(
varying highp vec2 textureCoordinate;
void main() { gl_FragColor = undefinedColour; }
)";

// Runs body on the processing queue with the shared context current.
template <class Body>
void onQueue(Body body) {
    // The call is synchronous, so body may capture the test's locals by reference. A failed ASSERT
    // inside body leaves only body, and the test goes on after onQueue.
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        body();
    });
}

}  // namespace

TEST(GLProgramTest, AttributesKeepTheirFirstPositionAndALinkDropsTheShaders) {
    SKIP_WITHOUT_GL();
    onQueue([] {
        GLProgram program(kRastelVertexShaderString, kRastelPassthroughFragmentShaderString);
        program.addAttribute("position");
        program.addAttribute("inputTextureCoordinate");
        // The repeat must neither add a third name nor move the first: position stays at 0 and
        // inputTextureCoordinate at 1.
        program.addAttribute("position");
        EXPECT_EQ(program.attributeNames().size(), 2u);
        EXPECT_EQ(program.attributeIndex("position"), 0u);
        EXPECT_EQ(program.attributeIndex("inputTextureCoordinate"), 1u);
        // An unknown attribute gives the unsigned form of -1, not 0, which is a real position.
        EXPECT_EQ(program.attributeIndex("missing"), 0xFFFFFFFFu);
        EXPECT_NE(program.vertexShaderName(), 0u);

        // A good link gives up both shaders, so their names read 0 afterwards and there is no
        // vertex log left to ask for.
        ASSERT_TRUE(program.link());
        EXPECT_TRUE(program.initialized());
        EXPECT_EQ(program.vertexShaderName(), 0u);
        EXPECT_EQ(program.fragmentShaderName(), 0u);
        EXPECT_FALSE(program.vertexShaderLog());
        EXPECT_NE(program.uniformIndex("inputImageTexture"), static_cast<GLuint>(-1));
        EXPECT_EQ(program.uniformIndex("noSuchUniform"), static_cast<GLuint>(-1));
    });
}

TEST(GLProgramTest, ACompileErrorIsLoggedAndTheLinkFailsWithLogsReadable) {
    SKIP_WITHOUT_GL();
    snapora::testing::LogCapture log;
    onQueue([] {
        GLProgram program(kRastelVertexShaderString, kBrokenFragmentShader);
        program.addAttribute("position");
        EXPECT_FALSE(program.link());
        EXPECT_FALSE(program.initialized());
        auto fragmentLog = program.fragmentShaderLog();
        ASSERT_TRUE(fragmentLog);
        EXPECT_NE(fragmentLog->find("undefinedColour"), std::string::npos);
        EXPECT_NE(program.fragmentShaderName(), 0u);  // kept for its log
    });
    EXPECT_TRUE(log.contains("Shader compile log:\n"));
    EXPECT_TRUE(log.contains("Failed to compile fragment shader"));
    // The vertex source is valid, so the failure must be blamed on the fragment stage alone.
    EXPECT_FALSE(log.contains("Failed to compile vertex shader"));
}

TEST(GLProgramTest, AMissingSourceIsReportedAsNotLoaded) {
    SKIP_WITHOUT_GL();
    snapora::testing::LogCapture log;
    onQueue([] {
        // No vertex source leaves shader name 0, and the link fails although the fragment source
        // is good. Both the load and the compile message are expected.
        GLProgram program(std::nullopt, kRastelPassthroughFragmentShaderString);
        EXPECT_EQ(program.vertexShaderName(), 0u);
        EXPECT_FALSE(program.link());
    });
    EXPECT_TRUE(log.contains("Failed to load vertex shader"));
    EXPECT_TRUE(log.contains("Failed to compile vertex shader"));
}

TEST(GLProgramTest, AFilterWhoseProgramFailsKeepsNoProgramAndStillPassesFramesOn) {
    SKIP_WITHOUT_GL();
    snapora::testing::LogCapture log;
    auto broken = RastelMake<RastelFilter>(kBrokenFragmentShader);
    EXPECT_EQ(broken->program(), nullptr);
    EXPECT_TRUE(log.contains("Program link log: "));
    EXPECT_TRUE(log.contains("Fragment shader compile log: "));
    EXPECT_TRUE(log.contains("Vertex shader compile log: "));

    // Frames still flow, as the background colour, and the input is released.
    auto source = RastelMake<TestImageSource>(makeSolid(4, 4, 200, 100, 50));
    source->addTarget(broken);
    // Opaque blue is far from the source's (200, 100, 50), so red 0 and blue 255 can only come
    // from the background and not from the input.
    broken->setBackgroundColorRed_green_blue_alpha(0, 0, 1, 1);
    auto image = captureFrame(*broken, *source);
    ASSERT_TRUE(image);
    const Pixel pixel = pixelOf(*image, 1, 1);
    EXPECT_EQ(pixel.r, 0);
    EXPECT_EQ(pixel.b, 255);
}
