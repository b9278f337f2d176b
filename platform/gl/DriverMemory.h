// platform::gl::releaseHeldFramebufferStorage: lets the GL driver free the storage of textures
// that were deleted while its drawing state still named them.
// Why: Mesa keeps a reference to the surface it last drew into (and cleared) until something
// else is drawn into; a framebuffer texture deleted at that point keeps its storage. For a
// 12-megapixel still that is a 36-48 MB block that stays allocated until the next still's first
// clear, after that still has already made its own framebuffers: one block more at the peak, and
// memory faulted in anew, since the allocator cannot hand the freed block to the new one. A clear
// of a 1 x 1 scratch framebuffer and a flush move the driver's reference to the scratch one.
// Needs a current context on the calling thread; the bound framebuffer and texture are restored.
// Costs a 1 x 1 clear.
// Tests: tests/platform/gl/DriverMemoryTest.cpp
#pragma once

namespace platform::gl {

void releaseHeldFramebufferStorage();

}  // namespace platform::gl
