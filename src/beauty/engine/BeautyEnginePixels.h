// BeautyEnginePixels: the pixel routines the engine's effects share: blends with a 0..255
// opacity (a factor of 1/256), a region-limited bilateral filter, StackBlur, a box filter, the
// Gaussian face mask, the skin-colour mask, a high-pass, a small resize for brush stamps, the
// eye sharpening, a rectangle copy, a quadratic Bezier sampler and a vector's angle.
// They touch bytes 0-2 of a pixel and leave byte 3 (alpha) unless said otherwise; they keep no
// state between calls. Tests: tests/beauty/BeautyEnginePixelsTest.cpp
#pragma once

#include <cstdint>
#include <functional>

// Runs fn(rowBegin, rowEnd) over [begin, end) split across a few threads when the work is large
// (cells = rows x columns); each row is worked on by exactly one call, so results are the same as
// one pass in order whenever rows do not depend on each other.
void BeautyEngineParallelRows(int begin, int end, long cells, const std::function<void(int, int)>& fn);

// The view of an image that helpers and effects pass around; it does not own its pixels.
struct BeautyEngineImageView {
    std::int32_t bytesPerPixel;
    std::int32_t width;
    std::int32_t height;
    std::int32_t bytesPerRow;
    std::uint8_t* pixels;
};

struct BeautyEnginePoint {
    int x;
    int y;
};

void BeautyEngineBlendNormal(int* v0, int* v1, int* v2, int t0, int t1, int t2, int opacity);
void BeautyEngineBlendScreen(int* v0, int* v1, int* v2, int t0, int t1, int t2, int opacity);
void BeautyEngineBlendSoftLight(int* v0, int* v1, int* v2, int t0, int t1, int t2, int opacity);

// Filters the rectangle from corner (x0, y0) to (x1, y1) less twice the half-size (image
// coordinates), copies every other pixel as it is. Returns 1.
int BeautyEngineBilateralFilter(const std::uint8_t* source, std::uint8_t* destination, int width, int height,
                                int bytesPerRow, int bytesPerPixel, int verticalHalf, int horizontalHalf,
                                double spatialSigma, double rangeSigma, const BeautyEnginePoint corners[2],
                                int pointCount);
// Radius 1..254; 0 or less does nothing. Source and destination may be the same buffer.
void BeautyEngineStackBlur(std::uint8_t* destination, const std::uint8_t* source, int width, int height, int ignored,
                           int bytesPerRow, int radius);
void BeautyEngineBoxFilter(std::uint8_t* destination, const std::uint8_t* source, int width, int height,
                           int destinationBytesPerRow, int sourceBytesPerRow, int size);
// Radii and centre in units where the image spans -1..1; a radius of 0 gives an all-zero mask.
void BeautyEngineGaussianMask(const BeautyEngineImageView& mask, float radiusY, float radiusX, float centreY,
                              float centreX);
void BeautyEngineSkinMask(const std::uint8_t* source, std::uint8_t* mask, int width, int height, int bytesPerRow,
                          int sampleX, int sampleY, int sampleWidth, int sampleHeight);
void BeautyEngineHighPass(const BeautyEngineImageView& source, const BeautyEngineImageView& destination, int width,
                          int height, int bytesPerRow);
void BeautyEngineResizeGray(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceBytesPerRow,
                            std::uint8_t* destination, int destinationWidth, int destinationHeight,
                            int destinationBytesPerRow);
void BeautyEngineSharpenRect(const BeautyEngineImageView& image, const BeautyEngineImageView& work, int x0, int y0,
                             int x1, int y1, float blurRadius, float amount, int threshold, int reuseBlur);
void BeautyEngineCopyRect(const BeautyEngineImageView& from, const BeautyEngineImageView& to, int x0, int y0, int x1,
                          int y1);
// Writes count points into `points`, spaced `stride` bytes apart (x then y as ints).
void BeautyEngineBezierPoints(void* points, int stride, const int xs[3], const int ys[3], int count, int order);
double BeautyEngineVectorAngle(int x1, int y1, int x2, int y2);
