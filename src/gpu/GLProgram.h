#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/gl/GLTypes.h"

// GLProgram: one OpenGL ES 2 program built from a vertex and a fragment shader given as source
// text. Creation compiles and attaches both shaders (and never fails: failures are logged and the
// program then fails to link); attribute names are bound to their list positions before linking;
// a successful link deletes the shaders. Programs are made through the context's program cache
// (RastelContext), so one program serves every filter built from the same two sources; the first
// filter to find it unlinked adds its attributes and links it.
//
// Every operation calls GL and must run with the pipeline's context current, that is on the
// processing queue. Made current only through RastelContext::setActiveShaderProgram.
class GLProgram : public platform::foundation::Object {
public:
    // A GL log query (glGetShaderiv / glGetProgramiv) and log reader (glGetShaderInfoLog /
    // glGetProgramInfoLog).
    using InfoFunction = void (*)(GLuint object, GLenum name, GLint* value);
    using LogFunction = void (*)(GLuint object, GLsizei size, GLsizei* length, char* log);

    // initWithVertexShaderString:fragmentShaderString: a missing source (nullopt, as from a
    // missing file) logs "Failed to load vertex shader" and leaves that shader unmade.
    GLProgram(const std::optional<std::string>& vertexShaderString, const std::optional<std::string>& fragmentShaderString);
    // The main bundle's "<name>.fsh" (and "<name>.vsh") as the sources.
    static std::shared_ptr<GLProgram> initWithVertexShaderString_fragmentShaderFilename(
        const std::string& vertexShaderString, const std::string& fragmentShaderFilename);
    static std::shared_ptr<GLProgram> initWithVertexShaderFilename_fragmentShaderFilename(
        const std::string& vertexShaderFilename, const std::string& fragmentShaderFilename);
    // Deletes the shaders and the program (the context must be current).
    ~GLProgram() override;

    // Compiles source as a shader of type into *shader; YES when it compiled. A failed compile
    // logs "Shader compile log:\n<log>" when the log is not empty.
    bool compileShader_type_string(GLuint* shader, GLenum type, const std::optional<std::string>& shaderString);
    // Binds a name to the next free position (a name already added keeps its position).
    void addAttribute(const std::string& attributeName);
    // The position of the name in the list; 0xFFFFFFFF when it was never added.
    GLuint attributeIndex(const std::string& attributeName) const;
    // The GL uniform location, or GLuint(-1) when the linked program has no such active uniform.
    GLuint uniformIndex(const std::string& uniformName) const;
    // Links; on success deletes both shaders, sets initialized and answers YES.
    bool link();
    void use();
    // Validates and logs "Program validate log:\n<log>".
    void validate();

    std::optional<std::string> vertexShaderLog() const;
    std::optional<std::string> fragmentShaderLog() const;
    std::optional<std::string> programLog() const;
    // The info log of a GL object, or nullopt when its length is below 1.
    static std::optional<std::string> logForOpenGLObject_infoCallback_logFunc(GLuint object, InfoFunction infoFunc,
                                                                              LogFunction logFunc);

    bool initialized() const { return initialized_; }
    void setInitialized(bool initialized) { initialized_ = initialized; }
    GLuint programName() const { return program; }
    GLuint vertexShaderName() const { return vertShader; }
    GLuint fragmentShaderName() const { return fragShader; }
    const std::vector<std::string>& attributeNames() const { return attributes; }

private:
    std::vector<std::string> attributes;
    GLuint program = 0;
    GLuint vertShader = 0;
    GLuint fragShader = 0;
    bool initialized_ = false;
};
