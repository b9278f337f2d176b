/*
 * Slides a marker over a fixed background picture to show tilt, inside an image view that is
 * itself the needle. create() builds the child views through initView(); after that each reading
 * enters through drawInclinometerZ(), which picks one of three states: flat, tilted or out of
 * range. Only the tilted state goes on to animationInclinometerZ(), which works out the marker's
 * new frame.
 */
#include "camera/SPXAdjustHorizontalInnerView.h"

#include <cmath>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinManager.h"

namespace {

using platform::graphics::Rect;
using platform::ui::ImageView;

constexpr float kWindowRadiusSquared = 930.25f;  // 30.5 squared
constexpr float kMarkerHalfWidth = 23.5f;

// A fresh image object of a classic image's bitmap.
std::shared_ptr<platform::graphics::Image> freshClassic(const char* name) {
    auto image = SPXSkinManager::noCacheClassicImageWithName(name);
    if (!image) return nullptr;
    return platform::graphics::Image::imageWithCGImage(image->CGImage(), image->scale(), image->imageOrientation());
}

}  // namespace

// The setters and the drawing use child views that only initView() makes, so take instances from
// here, not from the constructor alone.
std::shared_ptr<SPXAdjustHorizontalInnerView> SPXAdjustHorizontalInnerView::create(const Rect& frame) {
    auto view = std::make_shared<SPXAdjustHorizontalInnerView>(frame);
    view->initView();
    return view;
}

SPXAdjustHorizontalInnerView::SPXAdjustHorizontalInnerView(const Rect& frame) : ImageView(frame) {}

void SPXAdjustHorizontalInnerView::initView() {
    inclinometerOn_ = freshClassic("take_option_inclinometer_02.png");
    inclinometerOff_ = freshClassic("take_option_inclinometer_01.png");
    mIsAdjustment_ = false;
    mIsAdjustmentZ_ = false;
    setImage(inclinometerOff_);
    setBackgroundColor(platform::graphics::Color::clear());

    const Rect b = bounds();
    const Rect centred(b.size.width / 2 - kMarkerHalfWidth, b.size.height / 2 - 6.25f, 47, 12.5f);
    inclinometerZ_ = std::make_shared<ImageView>(centred);
    inclinometerZ_->setImage(SPXSkinManager::noCacheClassicImageWithName("take_option_inclinometer_z_01_bg.png"));
    inclinometerZOn_ = std::make_shared<ImageView>(centred);
    inclinometerZOn_->setImage(SPXSkinManager::noCacheClassicImageWithName("take_option_inclinometer_z_02.png"));
    inclinometerZOff_ = std::make_shared<ImageView>(centred);
    inclinometerZOff_->setImage(SPXSkinManager::noCacheClassicImageWithName("take_option_inclinometer_z_01.png"));
    addSubview(inclinometerZ_);
    addSubview(inclinometerZOn_);
    addSubview(inclinometerZOff_);
    platform::ui::Layer::Actions actions;
    for (const char* key : {"frame", "position", "bounds"}) actions[key] = nullptr;
    inclinometerZOff_->layer()->setActions(std::move(actions));
    inclinometerZOn_->setHidden(true);
    inclinometerZOff_->setHidden(true);
    prevInclinometerZOffFrame_ = centred;
}

void SPXAdjustHorizontalInnerView::setIsAdjustment(bool adjustment) {
    mIsAdjustment_ = adjustment;
    setImage(adjustment ? inclinometerOn_ : inclinometerOff_);
}

void SPXAdjustHorizontalInnerView::setIsAdjustmentZ(bool adjustment) {
    mIsAdjustmentZ_ = adjustment;
    inclinometerZOn_->setHidden(!adjustment);
    inclinometerZOff_->setHidden(adjustment);
}

// A z of 0.01 gives 0.9 and counts as flat, 0.2 gives 18 and moves the marker, 0.5 gives 45 and
// hides both.
void SPXAdjustHorizontalInnerView::drawInclinometerZ(double z) {
    const float t = static_cast<float>(z * 90);
    if (std::fabs(t) <= 1.5f) {
        setIsAdjustmentZ(true);
        prevInclinometerZOffFrame_ = inclinometerZOn_->frame();
        inclinometerZOff_->setFrame(prevInclinometerZOffFrame_);
        return;
    }
    // Shows the moving marker again, so it has to run before the out-of-range branch hides both.
    setIsAdjustmentZ(false);
    if (std::fabs(t) <= 30) {
        animationInclinometerZ(t);
    } else {
        inclinometerZOn_->setHidden(true);
        inclinometerZOff_->setHidden(true);
    }
}

void SPXAdjustHorizontalInnerView::animationInclinometerZ(float tilt) {
    // Each move is measured from the flat marker's frame, not from the last position, so
    // successive tilts do not add up.
    Rect r = inclinometerZOn_->frame();
    // Half the window's chord at this height. A tilt of 27 gives sqrt(930.25 - 729), about 14.2,
    // so the marker moves in by 9.3 and is 28.4 wide; at 18 it is 24.6 and the full 47 stays.
    // Callers must keep the tilt within 30.5, or the root has a negative argument.
    const float b = std::sqrt(kWindowRadiusSquared - tilt * tilt);
    if (b < kMarkerHalfWidth) {
        r.origin.x += kMarkerHalfWidth - b;
        r.size.width = 2 * b;
    }
    r.origin.y -= tilt;
    prevInclinometerZOffFrame_ = r;
    auto marker = inclinometerZOff_;
    View::animateWithDuration_animations(0.1, [marker, r] { marker->setFrame(r); });
}
