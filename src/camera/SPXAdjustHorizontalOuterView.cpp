/*
 * Sets up a static picture: the image is loaded once, in the constructor, and no later call is
 * needed.
 */
#include "camera/SPXAdjustHorizontalOuterView.h"

#include "platform/graphics/Color.h"
#include "skin/SPXSkinManager.h"

SPXAdjustHorizontalOuterView::SPXAdjustHorizontalOuterView(const platform::graphics::Rect& frame) : ImageView(frame) {
    setImage(SPXSkinManager::noCacheClassicImageWithName("take_option_inclinometer_01_bg.png"));
    setBackgroundColor(platform::graphics::Color::clear());
}
