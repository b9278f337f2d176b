/*
 * Exercises the shared GL context from the caller's side: which thread its queue runs blocks on,
 * what size and extension limits it reports, and when it really switches shader programs. Blocks
 * capture test locals by reference, so each check waits for a synchronous call or a thread join
 * before it reads them. The context and its cached limits belong to the whole process, so a test
 * that changes them puts them back before it ends.
 */
#include "gpu/RastelContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <thread>

#include "GpuTestSupport.h"
#include "gpu/GLProgram.h"
#include "gpu/RastelFilter.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DeviceProfile.h"

using platform::foundation::DeviceProfile;
using Size = platform::graphics::Size;

TEST(RastelContextTest, AsyncFromTheProcessingQueueRunsBeforeReturning) {
    bool onQueue = false, ranInline = false;
    RastelRunOnProcessingQueueSync([&] {
        onQueue = RastelContext::sharedContextQueue()->isCurrent();
        bool ran = false;
        RastelRunOnProcessingQueueAsync([&] { ran = true; });
        // Copied straight after the asynchronous call: had the block merely been queued behind the
        // one now running, ran would still be false here.
        ranInline = ran;
    });
    EXPECT_TRUE(onQueue);
    EXPECT_TRUE(ranInline);
    // The queue carries the context key, its value the shared context.
    void* marked = nullptr;
    RastelRunOnProcessingQueueSync([&] { marked = platform::dispatch::DispatchQueue::getSpecific(RastelContext::contextKey()); });
    EXPECT_EQ(marked, RastelContext::sharedImageProcessingContext().get());
}

TEST(RastelContextTest, NestedSynchronousCallsDoNotDeadlock) {
    int depth = 0;
    std::thread caller([&] {
        RastelRunOnProcessingQueueAsync([&] {
            RastelRunOnProcessingQueueSync([&] {
                RastelRunOnContextQueueSync(RastelContext::sharedImageProcessingContext(), [&] { depth = 3; });
            });
        });
        // The caller thread is not on the queue, so the asynchronous block may still be pending
        // when control gets here. This empty synchronous call waits its turn behind it; without it
        // the join could finish before depth is written.
        RastelRunOnProcessingQueueSync([] {});
    });
    caller.join();
    EXPECT_EQ(depth, 3);
}

TEST(RastelContextTest, AnotherContextsQueueDispatchesInsteadOfRunningInline) {
    // A block sent to the shared queue from a second context's queue must run on the shared
    // queue's thread (where its GL context lives), not on the caller's.
    auto other = std::make_shared<RastelContext>();
    // A default thread id stands for no thread, so the inequality below would also hold if the
    // inner block never ran; onSharedQueue rules that out.
    std::thread::id callerThread, blockThread;
    bool onSharedQueue = false;
    RastelRunOnContextQueueSync(other, [&] {
        callerThread = std::this_thread::get_id();
        RastelRunOnProcessingQueueSync([&] {
            blockThread = std::this_thread::get_id();
            onSharedQueue = RastelContext::sharedContextQueue()->isCurrent();
        });
    });
    EXPECT_NE(callerThread, blockThread);
    EXPECT_TRUE(onSharedQueue);
}

TEST(RastelContextTest, SizesFitWithinTheLargestTexture) {
    // The default device's largest texture side is 4096 (the driver's is at least that here).
    ASSERT_EQ(RastelContext::maximumTextureSizeForThisDevice(), 4096);
    struct Row {
        const char* note;
        Size input, expected;
    };
    // The longer side becomes 4096 and the other keeps the ratio: 5000 x 3000 scales by 4096 /
    // 5000 = 0.8192, and 3000 * 0.8192 = 2457.6.
    const Row rows[] = {
        {"wider than the texture", {5000, 3000}, {4096, 2457.6f}},
        {"taller than the texture", {3000, 5000}, {2457.6f, 4096}},
        {"one side exactly at the limit takes the scaled branch", {4096, 100}, {4096, 100}},
        {"both below", {4000, 4000}, {4000, 4000}},
        {"square above", {5000, 5000}, {4096, 4096}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        const Size fitted = RastelContext::sizeThatFitsWithinATextureForSize(row.input);
        EXPECT_NEAR(fitted.width, row.expected.width, 0.01);
        EXPECT_NEAR(fitted.height, row.expected.height, 0.01);
    }
}

TEST(RastelContextTest, TheDeviceProfileCapsTheLargestTexture) {
    DeviceProfile phone;
    phone.maxTextureSize = 2048;
    DeviceProfile::overrideForTesting(phone);
    // Earlier tests may already have read the limit, so it is dropped after the profile changes
    // and the next query takes in 2048. Then 3000 x 1500 scales by 2048 / 3000 to 2048 x 1024.
    RastelContext::resetCapabilitiesForTesting();
    EXPECT_EQ(RastelContext::maximumTextureSizeForThisDevice(), 2048);
    const Size fitted = RastelContext::sizeThatFitsWithinATextureForSize({3000, 1500});
    EXPECT_EQ(fitted, (Size{2048, 1024}));
    // The checks above use EXPECT, which carries on after a failure, so control still reaches
    // these resets and later tests see the default profile.
    DeviceProfile::resetForTesting();
    RastelContext::resetCapabilitiesForTesting();
}

TEST(RastelContextTest, ExtensionsMatchWholeNamesOnly) {
    SKIP_WITHOUT_GL();
    // Mesa lists the red-green texture extension; its prefix is no extension.
    ASSERT_TRUE(RastelContext::deviceSupportsOpenGLESExtension("GL_EXT_texture_rg"));
    EXPECT_TRUE(RastelContext::deviceSupportsRedTextures());
    // A plain substring search would find this name inside GL_EXT_texture_rg and report it as
    // supported.
    EXPECT_FALSE(RastelContext::deviceSupportsOpenGLESExtension("GL_EXT_texture"));
    EXPECT_FALSE(RastelContext::deviceSupportsOpenGLESExtension(""));
    EXPECT_GE(RastelContext::maximumTextureUnitsForThisDevice(), 8);
    EXPECT_GE(RastelContext::maximumVaryingVectorsForThisDevice(), 8);
}

TEST(RastelContextTest, ProgramsAreSharedAndSwitchedOnlyWhenTheyDiffer) {
    SKIP_WITHOUT_GL();
    auto first = RastelMake<RastelFilter>();
    auto second = RastelMake<RastelFilter>();
    ASSERT_TRUE(first->program());
    // Compares pointers: two filters built alike must hold one program object, not two equal ones.
    EXPECT_EQ(first->program(), second->program());

    auto context = RastelContext::sharedImageProcessingContext();
    // Starts at a value no program has, so the 0 expected below must come from the GL query.
    GLint current = -1;
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::setActiveShaderProgram(first->program());
        // Behind the context's back: a program switch through the context would undo this.
        glUseProgram(0);
        // The context believes this program is already active and so makes no GL call, which
        // leaves the 0 bound above in place.
        RastelContext::setActiveShaderProgram(first->program());
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        first->program()->use();  // back in step with the context
    });
    EXPECT_EQ(current, 0);
    EXPECT_EQ(context->currentShaderProgram(), first->program());
}
