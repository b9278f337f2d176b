/*
 * Draws once into a throwaway 1 x 1 texture framebuffer, between saving the caller's framebuffer
 * and texture bindings and putting them back.
 */
#include "platform/gl/DriverMemory.h"

#include <GLES2/gl2.h>

namespace platform::gl {

void releaseHeldFramebufferStorage() {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);

    GLuint scratchTexture = 0, scratchFramebuffer = 0;
    glGenTextures(1, &scratchTexture);
    glBindTexture(GL_TEXTURE_2D, scratchTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &scratchFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, scratchFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scratchTexture, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();

    // The caller's objects are bound again before the scratch ones are deleted, since deleting an
    // object that is still bound resets its binding to 0.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glDeleteFramebuffers(1, &scratchFramebuffer);
    glDeleteTextures(1, &scratchTexture);
}

}  // namespace platform::gl
