/*
 * Moves a reusable view to the place, size and look its layout attributes give. Setters other than
 * the z position are skipped when nothing would change.
 */
#include "platform/ui/CollectionReusableView.h"

#include "platform/ui/CollectionViewLayoutAttributes.h"
#include "platform/ui/Layer.h"

namespace platform::ui {

CollectionReusableView::CollectionReusableView() = default;
CollectionReusableView::CollectionReusableView(const Rect& frame) : View(frame) {}
CollectionReusableView::~CollectionReusableView() = default;

void CollectionReusableView::applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes) {
    // The size and centre first, then the transform about that centre.
    if (!transform().isIdentity()) setTransform(AffineTransform::identity());
    // Starts from the current bounds so that only the size is replaced; the origin stays as it is.
    Rect b = bounds();
    b.size = attributes.size();
    if (!(bounds() == b)) setBounds(b);
    if (!(center() == attributes.center())) setCenter(attributes.center());
    if (!attributes.transform().isIdentity()) setTransform(attributes.transform());
    if (alpha() != attributes.alpha()) setAlpha(attributes.alpha());
    if (isHidden() != attributes.isHidden()) setHidden(attributes.isHidden());
    // The z-index becomes the layer's depth, separately from the subview order that CollectionView
    // arranges.
    layer()->setZPosition(static_cast<CGFloat>(attributes.zIndex()));
}

}  // namespace platform::ui
