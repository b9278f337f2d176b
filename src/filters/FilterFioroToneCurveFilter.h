// FilterFioroToneCurveFilter: the one-pass looks that map colours through tone curves and blend
// fixed mask images and a rotating pattern image. A look states its shader, its curve texture
// (rows of 256 texels; each channel of a row one named curve, uploaded as blue, green, red,
// alpha bytes so the shader's .r reads the red byte), its images and its pattern; this class
// makes, binds and deletes the textures:
//   unit 3  the curve texture ("curve"), or the first image when the look has no curve rows;
//   unit 4+ a second curve texture ("curve2"), then the images in order, then the pattern.
// Mask images are stretched over the frame; the pattern ("image number" = pattern id / 8 + 1,
// rotation by the look's rule) is read through "textureCoordinate2", cropped to the chain's
// pattern size and turned with the device orientation, recomputed at every render. Looks with
// kernels get "texelWidthOffset" / "texelHeightOffset" (1 / W, 1 / H of the output, exchanged
// for inputs turned a quarter) and "blurSize" 1.
// Images load on the first render; every texture is deleted on the processing queue when the
// look goes. A missing image gives a texture without pixels (one logged line).
#pragma once

#include <string>
#include <vector>

#include "filters/FilterFioroParam.h"
#include "gpu/RastelFilter.h"

class FilterFioroToneCurveFilter : public RastelFilter {
public:
    // One curve of the texture: row, channel ('r', 'g', 'b' or 'a') and the curve's name.
    struct CurveSlot {
        int row;
        char channel;
        std::string name;
    };
    struct ImageSlot {
        std::string sampler;
        std::string path;
    };
    // How a pattern id turns the pattern image.
    enum class PatternRotation { IdMod8, MirrorOnly, UprightFromImage4 };
    struct PatternSlot {
        std::string sampler;
        std::string pathFormat;  // with "%d" for the image number
        PatternRotation rotation = PatternRotation::IdMod8;
    };
    struct Look {
        std::string fragmentShader;
        int curveRows = 2;  // 0: no curve texture (the first image takes unit 3)
        std::vector<CurveSlot> curves{};
        std::vector<CurveSlot> secondCurve{};  // one row on unit 4, "curve2"
        std::vector<ImageSlot> images{};
        std::optional<PatternSlot> pattern{};
        bool kernel = false;
    };

    FilterFioroToneCurveFilter(FilterFioroRecord record, Look look);
    ~FilterFioroToneCurveFilter() override;
    void init() override;
    void initializeAttributes() override;

    // The curve texture's bytes as built (rows x 256 x 4, blue, green, red, alpha).
    static std::vector<std::uint8_t> curveBytes(int rows, const std::vector<CurveSlot>& curves);
    // Image number and rotation code of a pattern id under a rule.
    static std::pair<int, int> patternChoice(int patternId, PatternRotation rotation);

    int toneCurveHeight() const { return toneCurveHeight_; }
    const Look& look() const { return look_; }
    // After the first render: the pattern image's path and rotation code.
    const std::string& patternPath() const { return patternPath_; }
    int patternRotationMode() const { return patternRotationMode_; }
    const GLfloat* maskTopLayerVertices() const { return maskTopLayerVertices_; }

    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;

protected:
    // Called with the program current just before the draw, after the textures are bound.
    virtual void willDraw() {}

    FilterFioroRecord record_;
    Look look_;

private:
    void addToneCurve();
    GLuint bindImage(GLuint& texture, const std::string& path);

    int toneCurveHeight_ = 2;
    GLint texelWidthUniform_ = -1;
    GLint texelHeightUniform_ = -1;
    GLint toneCurveUniform_ = -1;
    GLuint toneCurveTexture_ = 0;
    GLint toneCurveUniform2_ = -1;
    GLuint toneCurveTexture2_ = 0;
    std::vector<GLint> imageUniforms_;
    std::vector<GLuint> imageTextures_;
    GLint patternUniform_ = -1;
    GLuint patternTexture_ = 0;
    GLint patternAttribute_ = -1;
    std::string patternPath_;
    int patternRotationMode_ = 0;
    GLfloat maskTopLayerVertices_[8] = {0, 0, 1, 0, 0, 1, 1, 1};
};

// The shader functions the looks share (overlay, screen, exclusion, desaturation, HSL, curve
// lookups, blur kernels); prepended to each look's fragment shader.
extern const char* const kFilterFioroShaderLibrary;
