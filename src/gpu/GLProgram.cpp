/*
 * Compiles a pair of shader sources, links them into one program and answers name lookups for
 * attributes and uniforms. The order matters: the constructor compiles and attaches, addAttribute
 * must come before link, and uniformIndex is useful only after it. The attribute list is the
 * shared record, since a name's position in it is also the location bound in GL.
 */
#include "gpu/GLProgram.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"

using platform::foundation::log;

namespace {

// A main-bundle resource as UTF-8 text; nullopt when missing.
std::optional<std::string> bundleText(const std::string& name, const char* type) {
    auto path = platform::foundation::Bundle::mainBundle()->pathForResource(name, type);
    if (!path) return std::nullopt;
    auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(*path);
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

}  // namespace

GLProgram::GLProgram(const std::optional<std::string>& vertexShaderString,
                     const std::optional<std::string>& fragmentShaderString) {
    program = glCreateProgram();
    if (!compileShader_type_string(&vertShader, GL_VERTEX_SHADER, vertexShaderString)) {
        log("Failed to compile vertex shader");
    }
    if (!compileShader_type_string(&fragShader, GL_FRAGMENT_SHADER, fragmentShaderString)) {
        log("Failed to compile fragment shader");
    }
    // Attached whatever the results: creation never fails; a broken program fails to link.
    glAttachShader(program, vertShader);
    glAttachShader(program, fragShader);
}

std::shared_ptr<GLProgram> GLProgram::initWithVertexShaderString_fragmentShaderFilename(
    const std::string& vertexShaderString, const std::string& fragmentShaderFilename) {
    return std::make_shared<GLProgram>(vertexShaderString, bundleText(fragmentShaderFilename, "fsh"));
}

std::shared_ptr<GLProgram> GLProgram::initWithVertexShaderFilename_fragmentShaderFilename(
    const std::string& vertexShaderFilename, const std::string& fragmentShaderFilename) {
    return std::make_shared<GLProgram>(bundleText(vertexShaderFilename, "vsh"), bundleText(fragmentShaderFilename, "fsh"));
}

GLProgram::~GLProgram() {
    // After a successful link both shader names are 0 and only the program is left to delete; a
    // program that never linked still owns its shaders.
    if (vertShader) glDeleteShader(vertShader);
    if (fragShader) glDeleteShader(fragShader);
    if (program) glDeleteProgram(program);
}

// A missing source leaves *shader as it was, 0 when called from the constructor. A failed compile
// still stores the new name, so its log can be read later and the destructor can free it.
bool GLProgram::compileShader_type_string(GLuint* shader, GLenum type, const std::optional<std::string>& shaderString) {
    if (!shaderString) {
        log("Failed to load vertex shader");
        return false;
    }
    *shader = glCreateShader(type);
    const char* source = shaderString->c_str();
    // The null length array tells GL to read up to the terminating zero, which c_str() supplies.
    glShaderSource(*shader, 1, &source, nullptr);
    glCompileShader(*shader);

    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        GLint logLength = 0;
        // The length counts the terminating zero: a log of "bad" reports 4, the read then writes 3
        // characters, and the resize drops the zero.
        glGetShaderiv(*shader, GL_INFO_LOG_LENGTH, &logLength);
        if (logLength > 0) {
            std::string text(static_cast<std::size_t>(logLength), '\0');
            glGetShaderInfoLog(*shader, logLength, &logLength, text.data());
            text.resize(static_cast<std::size_t>(std::max(logLength, 0)));
            log("Shader compile log:\n" + text);
        }
    }
    return status == GL_TRUE;
}

void GLProgram::addAttribute(const std::string& attributeName) {
    // Adding a name twice would give it a second location, so filters sharing the program can
    // repeat their names freely.
    if (std::find(attributes.begin(), attributes.end(), attributeName) != attributes.end()) return;
    attributes.push_back(attributeName);
    // The first name gets location 0, the second 1. GL applies a binding only at the next link, so
    // names added later have no effect on a linked program.
    glBindAttribLocation(program, static_cast<GLuint>(attributes.size() - 1), attributeName.c_str());
}

GLuint GLProgram::attributeIndex(const std::string& attributeName) const {
    auto it = std::find(attributes.begin(), attributes.end(), attributeName);
    if (it == attributes.end()) return 0xFFFFFFFFu;
    return static_cast<GLuint>(it - attributes.begin());
}

GLuint GLProgram::uniformIndex(const std::string& uniformName) const {
    // GL's -1 becomes 0xFFFFFFFF here. Callers that cast back to GLint get -1 again, a location
    // that glUniform calls silently ignore.
    return static_cast<GLuint>(glGetUniformLocation(program, uniformName.c_str()));
}

bool GLProgram::link() {
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    // A failed link keeps the shaders, so their logs can still be read.
    if (status == GL_FALSE) return false;
    // GL only marks an attached shader for deletion, and the linked program goes on working.
    // Zeroing the name keeps the destructor from deleting it again.
    if (vertShader) {
        glDeleteShader(vertShader);
        vertShader = 0;
    }
    if (fragShader) {
        glDeleteShader(fragShader);
        fragShader = 0;
    }
    initialized_ = true;
    return true;
}

void GLProgram::use() { glUseProgram(program); }

void GLProgram::validate() {
    // Validation tests the program against the current GL state, so the answer holds only for the
    // state at the time of the call.
    glValidateProgram(program);
    if (auto text = programLog()) log("Program validate log:\n" + *text);
}

std::optional<std::string> GLProgram::vertexShaderLog() const {
    return logForOpenGLObject_infoCallback_logFunc(vertShader, glGetShaderiv, glGetShaderInfoLog);
}

std::optional<std::string> GLProgram::fragmentShaderLog() const {
    return logForOpenGLObject_infoCallback_logFunc(fragShader, glGetShaderiv, glGetShaderInfoLog);
}

std::optional<std::string> GLProgram::programLog() const {
    return logForOpenGLObject_infoCallback_logFunc(program, glGetProgramiv, glGetProgramInfoLog);
}

std::optional<std::string> GLProgram::logForOpenGLObject_infoCallback_logFunc(GLuint object, InfoFunction infoFunc,
                                                                             LogFunction logFunc) {
    // Starts at 0 because a query on an invalid name, such as a shader name zeroed by link, writes
    // nothing; the result is then nullopt.
    GLint logLength = 0;
    infoFunc(object, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength < 1) return std::nullopt;
    std::string text(static_cast<std::size_t>(logLength), '\0');
    GLsizei written = 0;
    logFunc(object, logLength, &written, text.data());
    // The log ends with its terminating zero; keep the characters written.
    text.resize(static_cast<std::size_t>(std::clamp<GLsizei>(written, 0, logLength)));
    return text;
}
