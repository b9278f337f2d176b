/*
 * Recolours a picture through three 256-entry curves, one per channel, read from a bundled table.
 * init spreads the table for the filter's index over a 256 by 256 texture and uploads it on the
 * processing queue; each render binds that texture beside the input picture for the shader's
 * lookups. init must therefore run before the first render.
 */
#include "filters/FilterFioroColorTableFilter.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "filters/FilterFioroUtils.h"
#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"

namespace {

// 256 entries of red, green and blue.
constexpr std::size_t kTableBytes = 768;

// Red and green share one fetch, since the texture holds the red curve along x and the green curve
// along y. Blue also runs along x and is the same in every row, so row 0 will do.
const char* const kColorTableFragmentShader = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D colorTableTexture;

void main()
{
    lowp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    lowp vec2 rg = texture2D(colorTableTexture, vec2(c.r, c.g)).rg;
    lowp float b = texture2D(colorTableTexture, vec2(c.b, 0.0)).b;
    gl_FragColor = vec4(rg, b, c.a);
}
)";

}  // namespace

FilterFioroColorTableFilter::FilterFioroColorTableFilter(int filterIndex)
    : RastelFilter(kColorTableFragmentShader), filterIndex_(filterIndex) {}

FilterFioroColorTableFilter::~FilterFioroColorTableFilter() {
    FilterFioroUtils::deleteTextures({colorTableTexture_});
}

void FilterFioroColorTableFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) colorTableTextureUniform_ = filterProgram->uniformIndex("colorTableTexture");
    });
    addColorTable(filterIndex_);
}

std::optional<std::string> FilterFioroColorTableFilter::getColorTableName(int index) {
    switch (index) {
        case 14: return "star";
        case 24: return "rose";
        case 1024: return "rose_second";
        default: return std::nullopt;
    }
}

std::vector<std::uint8_t> FilterFioroColorTableFilter::tableBytes(int index) {
    const auto name = getColorTableName(index);
    if (!name) return {};
    const std::string file = "FilterFioro.bundle/tbl/" + *name + ".tbl";
    const auto data =
        platform::foundation::FileManager::defaultManager().contentsAtPath(
            platform::foundation::Bundle::mainBundle()->resourcePath() + "/" + file);
    auto table = data ? tableFromFileBytes(*data) : std::vector<std::uint8_t>();
    if (table.empty()) platform::foundation::log("FilterFioro: colour table missing or short: " + file);
    return table;
}

std::vector<std::uint8_t> FilterFioroColorTableFilter::tableFromFileBytes(const std::vector<std::uint8_t>& file) {
    // Bytes past 768 are ignored, but a file of 767 is rejected as a whole.
    if (file.size() < kTableBytes) return {};
    return std::vector<std::uint8_t>(file.begin(), file.begin() + kTableBytes);
}

std::vector<std::uint8_t> FilterFioroColorTableFilter::curveTexels(const std::vector<std::uint8_t>& table) {
    std::vector<std::uint8_t> texels(256 * 256 * 4, 0);
    // An unnamed, missing or short table arrives here empty and leaves the texels zero, so the
    // picture draws black with its own alpha.
    if (table.size() != kTableBytes) return texels;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // For red 10 and green 200 the texel starts at byte (200 * 256 + 10) * 4 = 204840 and
            // takes table[30] and table[601].
            std::uint8_t* t = &texels[(static_cast<size_t>(y) * 256 + x) * 4];
            t[0] = table[x * 3];
            t[1] = table[y * 3 + 1];
            t[2] = table[x * 3 + 2];
            t[3] = 1;
        }
    }
    return texels;
}

std::vector<std::uint8_t> FilterFioroColorTableFilter::reverseByteArrayData(const std::vector<std::uint8_t>& data) {
    return std::vector<std::uint8_t>(data.rbegin(), data.rend());
}

void FilterFioroColorTableFilter::addColorTable(int index) {
    const std::vector<std::uint8_t> texels = curveTexels(tableBytes(index));
    // Capturing texels by reference relies on this call waiting for the queue; an asynchronous
    // step could outlive the vector.
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        glActiveTexture(GL_TEXTURE3);
        if (colorTableTexture_ == 0) {
            glGenTextures(1, &colorTableTexture_);
            glBindTexture(GL_TEXTURE_2D, colorTableTexture_);
            // The default minifying filter expects mipmaps, and none are made here, so without
            // this the texture would be incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // Clamping keeps a channel value of 1.0 on the last entry; with repeat, linear
            // sampling would mix in entry 0.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glBindTexture(GL_TEXTURE_2D, colorTableTexture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    });
}

void FilterFioroColorTableFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                                 const GLfloat* textureCoordinates) {
    if (!beginRender()) return;
    // If binding fails only the draw is skipped; endRender still closes what beginRender opened.
    if (bindInputsForDrawing(vertices, textureCoordinates)) {
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, colorTableTexture_);
        glUniform1i(colorTableTextureUniform_, 3);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    endRender();
}
