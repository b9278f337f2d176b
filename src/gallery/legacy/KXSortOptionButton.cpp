#include "gallery/legacy/KXSortOptionButton.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void KXSortOptionButton::layoutSubviews() {
    Button::layoutSubviews();
    const auto image = currentImage();
    const float imageWidth = image ? image->size().width : 0;
    const float titleWidth = titleLabel()->frame().size.width;
    const platform::graphics::EdgeInsets title{0, -imageWidth, 0, imageWidth};
    const platform::graphics::EdgeInsets arrow{0, titleWidth + 3, 0, -(titleWidth + 3)};
    // The title moves left by the image's width and the image right by the title's: the two swap.
    if (titleEdgeInsets() == title && imageEdgeInsets() == arrow) return;
    setTitleEdgeInsets(title);
    setImageEdgeInsets(arrow);
    Button::layoutSubviews();
}
