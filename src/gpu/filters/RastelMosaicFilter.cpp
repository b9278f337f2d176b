/*
 * Rebuilds an image out of small pictures taken from a tile set. setTileSet loads the set and
 * feeds it in as a picture source, and the image to be rebuilt arrives as the second input. For
 * each output pixel the shader finds its cell, turns the cell's darkness into a tile index and
 * reads the matching point of that tile. The setters keep the values and send them as uniforms.
 */
#include "gpu/filters/RastelMosaicFilter.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelPicture.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"

namespace {

const char* const kMosaicFragmentShaderString = R"(
precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform vec2 inputTileSize;
uniform vec2 displayTileSize;
uniform float numTiles;
uniform int colorOn;

void main()
{
    vec2 xy = textureCoordinate;
    xy = xy - mod(xy, displayTileSize);
    vec4 lumcoeff = vec4(0.299, 0.587, 0.114, 0.0);
    vec4 inputColor = texture2D(inputImageTexture2, xy);
    float lum = dot(inputColor, lumcoeff);
    lum = 1.0 - lum;
    float stepsize = 1.0 / numTiles;
    float lumStep = (lum - mod(lum, stepsize)) / stepsize;
    float rowStep = 1.0 / inputTileSize.x;
    float x = mod(lumStep, rowStep);
    float y = floor(lumStep / rowStep);
    vec2 startCoord = vec2(float(x) * inputTileSize.x, float(y) * inputTileSize.y);
    vec2 finalCoord = startCoord + ((textureCoordinate - xy) * (inputTileSize / displayTileSize));
    vec4 color = texture2D(inputImageTexture, finalCoord);
    if (colorOn == 1) {
        color = color * inputColor;
    }
    gl_FragColor = color;
}
)";

RastelFilter::CGSize clampedSize(RastelFilter::CGSize size) {
    return {std::clamp(size.width, 0.0f, 1.0f), std::clamp(size.height, 0.0f, 1.0f)};
}

}  // namespace

RastelMosaicFilter::RastelMosaicFilter() : RastelTwoInputFilter(kMosaicFragmentShaderString) {}

void RastelMosaicFilter::init() {
    RastelTwoInputFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        inputTileSizeUniform = static_cast<GLint>(filterProgram->uniformIndex("inputTileSize"));
        displayTileSizeUniform = static_cast<GLint>(filterProgram->uniformIndex("displayTileSize"));
        numTilesUniform = static_cast<GLint>(filterProgram->uniformIndex("numTiles"));
        colorOnUniform = static_cast<GLint>(filterProgram->uniformIndex("colorOn"));
    });
    // The defaults belong together: cells of 0.025 divide the image 40 x 40, and tiles of 0.125
    // make an 8 x 8 set, which matches the 64 tiles. Change inputTileSize and numTiles as a pair.
    setDisplayTileSize({0.025f, 0.025f});
    setInputTileSize({0.125f, 0.125f});
    setNumTiles(64.0f);
    setColorOn(true);
}

void RastelMosaicFilter::setInputTileSize(CGSize newValue) {
    inputTileSize_ = clampedSize(newValue);
    setSize_forUniform_program(inputTileSize_, inputTileSizeUniform, filterProgram);
}

void RastelMosaicFilter::setDisplayTileSize(CGSize newValue) {
    displayTileSize_ = clampedSize(newValue);
    setSize_forUniform_program(displayTileSize_, displayTileSizeUniform, filterProgram);
}

// The shader divides by this value, so it must be above zero; it is not limited here.
void RastelMosaicFilter::setNumTiles(float newValue) {
    numTiles_ = newValue;
    setFloat_forUniformName(newValue, "numTiles");
}

void RastelMosaicFilter::setColorOn(bool newValue) {
    colorOn_ = newValue;
    // Kept through program switches like the other uniforms (a direct call would be lost when the
    // program serves another filter in between).
    setInteger_forUniform_program(newValue ? 1 : 0, colorOnUniform, filterProgram);
}

// An unreadable file also drops the picture held from an earlier call.
void RastelMosaicFilter::setTileSet(const std::string& tileSet) {
    auto image = platform::graphics::Image::imageWithContentsOfFile(tileSet);
    if (!image) {
        platform::foundation::log("RastelMosaicFilter: the tile set " + tileSet + " cannot be read");
        pic.reset();
        return;
    }
    pic = RastelPicture::initWithImage_smoothlyScaleOutput(image, true);
    if (!pic) return;
    // shared_from_this needs the filter to be owned by a shared_ptr already. The target is
    // attached before processImage so that the picture has a receiver when it is processed; the
    // pic member keeps the source alive after this call.
    pic->addTarget(std::static_pointer_cast<RastelMosaicFilter>(shared_from_this()));
    pic->processImage();
}
