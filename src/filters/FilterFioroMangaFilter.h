// The "Manga" look: its passes from structure tensors to the screen-tone drawing.
#pragma once

#include <memory>

#include "filters/FilterFioroParam.h"
#include "gpu/RastelFilterGroup.h"
#include "gpu/RastelTwoInputFilter.h"

// FilterFioroMangaFDoG0Filter: the Manga look's last pass. Grey from the unfiltered picture's red
// channel picks black (below 32/255), dense hatching (below 60), light hatching (below 80) or
// white; times the edge drawing; mixed over the picture by "opacity" (1: the drawing alone). The
// hatching texture (480 x 640; one dark texel in three in the top half, in five in the bottom
// half, along diagonals) is generated on the first render.
class FilterFioroMangaFDoG0Filter : public RastelTwoInputFilter {
public:
    FilterFioroMangaFDoG0Filter();
    ~FilterFioroMangaFDoG0Filter() override;
    void init() override;
    // The hatching texture's RGBA bytes.
    static std::vector<std::uint8_t> lineTextureBytes();

protected:
    bool bindInputsForDrawing(const GLfloat* vertices, const GLfloat* textureCoordinates) override;

private:
    GLint lineImageUniformLocation_ = -1;
    GLuint lineImageTexture_ = 0;
};

// FilterFioroMangaFilter: the "Manga" look (54): structure tensors, their smoothing, the edge
// tangent, a flow-aligned bilateral of the Lab lightness, a flow difference of Gaussians and its
// smoothing along the flow, composited with screen tones. Step lengths scale with the target
// size (max(W, H) / 2560, at least 0.1). The chain's pattern id 0 mixes 70 % drawing over the
// picture; any other shows the drawing alone.
class FilterFioroMangaFilter : public RastelFilterGroup {
public:
    FilterFioroMangaFilter(FilterFioroRecord record, CGSize targetSize);
    void init() override;
    static float blurSizeForTargetSize(CGSize targetSize);

private:
    FilterFioroRecord record_;
    CGSize targetSize_;
};
