/*
 * Checks that releaseHeldFramebufferStorage gives back memory the driver still holds for a
 * framebuffer that was drawn into and then deleted. The amount is measured through jemalloc's
 * counters, so the test is skipped without that allocator or without OpenGL ES.
 */
#include "platform/gl/DriverMemory.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "platform/gl/GLContext.h"

using namespace platform::gl;

namespace {

// Bytes the process's allocator has handed out and not had back (jemalloc's own count).
std::size_t allocatedBytes() {
    using Control = int (*)(const char*, void*, std::size_t*, void*, std::size_t);
    // Looked up at run time, so the test also links without jemalloc. The pointer is then null,
    // which is why the test looks for mallctl before it calls this function.
    static auto control = reinterpret_cast<Control>(dlsym(RTLD_DEFAULT, "mallctl"));
    std::uint64_t epoch = 1;
    control("epoch", nullptr, nullptr, &epoch, sizeof epoch);  // refreshes the statistics
    std::size_t allocated = 0, size = sizeof allocated;
    control("stats.allocated", &allocated, &size, nullptr, 0);
    return allocated;
}

TEST(DriverMemoryTest, ADeletedFramebufferLastDrawnIntoFreesItsStorage) {
    if (auto reason = GLContext::unavailableReason()) GTEST_SKIP() << "OpenGL ES unavailable: " << *reason;
    if (!dlsym(RTLD_DEFAULT, "mallctl")) GTEST_SKIP() << "this build keeps the C library's allocator";
    auto context = GLContext::create();
    ASSERT_TRUE(context);
    ASSERT_TRUE(GLContext::setCurrentContext(context));

    // A 16 MB framebuffer, cleared (the driver now names it as the surface last drawn), deleted.
    constexpr int kSide = 2048;
    constexpr std::size_t kBytes = std::size_t{kSide} * kSide * 4;
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    glFinish();
    // Measured after the deletion, so that a later drop can only be credited to the release call.
    const std::size_t held = allocatedBytes();

    releaseHeldFramebufferStorage();
    // The min turns a grown count into a difference of 0 instead of a huge wrapped number. Of
    // 16777216 bytes at least 15099494 must come back.
    EXPECT_GE(held - std::min(held, allocatedBytes()), kBytes * 9 / 10);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "the binding is restored";
    GLContext::setCurrentContext(nullptr);
}

}  // namespace
