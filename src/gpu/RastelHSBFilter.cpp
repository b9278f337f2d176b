#include "gpu/RastelHSBFilter.h"

#include <cmath>

namespace {

using Matrix = RastelHSBFilter::Matrix;

// Luminance weights of the saturation and hue steps.
constexpr float kRLum = 0.3f;
constexpr float kGLum = 0.59f;
constexpr float kBLum = 0.11f;

Matrix identityMatrix() {
    Matrix m{};
    for (int i = 0; i < 4; ++i) m[i][i] = 1.0f;
    return m;
}

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix result{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[row][k] * b[k][column];
            result[row][column] = sum;
        }
    }
    return result;
}

// A rotation about the red axis by its cosine and sine.
Matrix xRotation(float cosine, float sine) {
    Matrix m = identityMatrix();
    m[1][1] = cosine;
    m[1][2] = sine;
    m[2][1] = -sine;
    m[2][2] = cosine;
    return m;
}

// A rotation about the green axis.
Matrix yRotation(float cosine, float sine) {
    Matrix m = identityMatrix();
    m[0][0] = cosine;
    m[0][2] = -sine;
    m[2][0] = sine;
    m[2][2] = cosine;
    return m;
}

// A rotation about the blue axis.
Matrix zRotation(float cosine, float sine) {
    Matrix m = identityMatrix();
    m[0][0] = cosine;
    m[0][1] = sine;
    m[1][0] = -sine;
    m[1][1] = cosine;
    return m;
}

Matrix zShear(float dx, float dy) {
    Matrix m = identityMatrix();
    m[0][2] = dx;
    m[1][2] = dy;
    return m;
}

}  // namespace

void RastelHSBFilter::init() {
    RastelColorMatrixFilter::init();
    reset();
}

void RastelHSBFilter::reset() {
    matrix_ = identityMatrix();
    _updateColorMatrix();
}

void RastelHSBFilter::rotateHue(float h) {
    // Turn the grey axis onto the blue axis ...
    Matrix hue = identityMatrix();
    hue = multiply(hue, xRotation(0.70710677f, 0.70710677f));
    hue = multiply(hue, yRotation(0.8164966f, -0.57735026f));
    // ... shear so the luminance of a colour stays where it is ...
    const float lx = kRLum * hue[0][0] + kGLum * hue[1][0] + kBLum * hue[2][0] + hue[3][0];
    const float ly = kRLum * hue[0][1] + kGLum * hue[1][1] + kBLum * hue[2][1] + hue[3][1];
    const float lz = kRLum * hue[0][2] + kGLum * hue[1][2] + kBLum * hue[2][2] + hue[3][2];
    const float zsx = lx / lz;
    const float zsy = ly / lz;
    hue = multiply(hue, zShear(zsx, zsy));
    // ... rotate about it, and undo the shear and the turns.
    const float angle = h * static_cast<float>(M_PI) / 180.0f;
    hue = multiply(hue, zRotation(std::cos(angle), std::sin(angle)));
    hue = multiply(hue, zShear(-zsx, -zsy));
    hue = multiply(hue, yRotation(0.8164966f, 0.57735026f));
    hue = multiply(hue, xRotation(0.70710677f, -0.70710677f));
    matrix_ = multiply(matrix_, hue);
    _updateColorMatrix();
}

void RastelHSBFilter::adjustSaturation(float s) {
    const float sr = (1.0f - s) * kRLum;
    const float sg = (1.0f - s) * kGLum;
    const float sb = (1.0f - s) * kBLum;
    const Matrix step = {{{sr + s, sr, sr, 0.0f},  //
                          {sg, sg + s, sg, 0.0f},
                          {sb, sb, sb + s, 0.0f},
                          {0.0f, 0.0f, 0.0f, 1.0f}}};
    matrix_ = multiply(matrix_, step);
    _updateColorMatrix();
}

void RastelHSBFilter::adjustBrightness(float b) {
    Matrix step = identityMatrix();
    step[0][0] = step[1][1] = step[2][2] = b;
    matrix_ = multiply(matrix_, step);
    _updateColorMatrix();
}

void RastelHSBFilter::_updateColorMatrix() {
    // Row i of the colour matrix is column i of matrix, so the shader computes c x matrix.
    auto column = [this](int i) { return GPUVector4{matrix_[0][i], matrix_[1][i], matrix_[2][i], matrix_[3][i]}; };
    setColorMatrix(GPUMatrix4x4{column(0), column(1), column(2), column(3)});
}
