// RastelTransformFilter: draws its input through a 2-D affine or 3-D transform. The frame's quad,
// in units of half the frame width and centred (or from the top-left corner), is moved by the
// transform and mapped to the frame by an orthographic matrix that keeps the aspect ratio (or,
// with ignoreAspectRatio, maps the unit square).
#pragma once

#include "gpu/RastelFilter.h"
#include "platform/ui/Transform3D.h"

class RastelTransformFilter : public RastelFilter {
public:
    using Transform3D = platform::ui::Transform3D;

    RastelTransformFilter();
    void init() override;

    Transform3D transform3D() const { return transform3D_; }
    void setTransform3D(const Transform3D& newValue);
    platform::graphics::AffineTransform affineTransform() const { return transform3D_.affineTransform(); }
    void setAffineTransform(const platform::graphics::AffineTransform& newValue);
    bool ignoreAspectRatio() const { return ignoreAspectRatio_; }
    void setIgnoreAspectRatio(bool newValue);
    bool anchorTopLeft() const { return anchorTopLeft_; }
    void setAnchorTopLeft(bool newValue);
    const GPUMatrix4x4& orthographicMatrix() const { return orthographicMatrix_; }

    // Fills matrix with the projection of the box (k 4 and translations -1 when anchored at the
    // top left, else 2 and the box's centre).
    void loadOrthoMatrix_left_right_bottom_top_near_far(GPUMatrix4x4* matrix, float left, float right, float bottom,
                                                        float top, float near, float far) const;
    static void convert3DTransform_toMatrix(const Transform3D& transform, GPUMatrix4x4* matrix);

    void setupFilterForSize(CGSize filterFrameSize) override;
    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override;

private:
    GLint transformMatrixUniform = -1, orthographicMatrixUniform = -1;
    GPUMatrix4x4 orthographicMatrix_;
    bool ignoreAspectRatio_ = false;
    bool anchorTopLeft_ = false;
    Transform3D transform3D_;
};
