/*
 * Fills an empty list's area with a picture and a wrapped message chosen by type. Construction has
 * two stages: the object is first owned by a shared_ptr, then init builds the subviews once. Each
 * update maps the type to an image name and a text key, measures both parts and places them as one
 * block. The positions are computed only during an update, so a later change of bounds needs
 * another one.
 */
#include "ui/SPXCategoryEmptyView.h"

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::CGFloat;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

constexpr const char* kPlainPicture = "list_empty_m.png";
constexpr const char* kShopPicture = "list_shop_empty_tobo.png";

// The type's own row of the table, or the stamps' row for any other value.
SPXCategoryEmptyType knownType(SPXCategoryEmptyType type) {
    // The enum's values have gaps (2 and 5 are unused), so a number cast to the type can match no
    // case; it then leaves the switch and becomes the stamp type.
    switch (type) {
        case SPXCategoryEmptyTypeStamp:
        case SPXCategoryEmptyTypeStampShop:
        case SPXCategoryEmptyTypeFrame:
        case SPXCategoryEmptyTypeFrameShop:
        case SPXCategoryEmptyTypeFont:
            return type;
    }
    return SPXCategoryEmptyTypeStamp;
}

}  // namespace

SPXCategoryEmptyView::SPXCategoryEmptyView(const Rect& frame) : View(frame) {}

SPXCategoryEmptyView::~SPXCategoryEmptyView() = default;

std::shared_ptr<SPXCategoryEmptyView> SPXCategoryEmptyView::create(const Rect& frame) {
    auto view = std::make_shared<SPXCategoryEmptyView>(frame);
    // Runs after make_shared because initializeView calls shared_from_this, which needs an
    // existing shared_ptr owner and so cannot work in the constructor.
    view->init();
    return view;
}

std::shared_ptr<SPXCategoryEmptyView> SPXCategoryEmptyView::create_withCategoryEmptyType(const Rect& frame,
                                                                                         SPXCategoryEmptyType type) {
    auto view = create(frame);
    view->updateViewForCategoryEmptyType(type);
    return view;
}

void SPXCategoryEmptyView::init() {
    if (initialized_) return;
    // Set before the parts are built, so a nested call to init returns at once instead of adding a
    // second set of subviews.
    initialized_ = true;
    initializeView();
}

void SPXCategoryEmptyView::initializeView() {
    SPXSkinManager::setCommonTableViewBackground(std::static_pointer_cast<View>(shared_from_this()));

    characterImageView_ = std::make_shared<platform::ui::ImageView>();
    addSubview(characterImageView_);

    messageLabel_ = std::make_shared<platform::ui::Label>();
    messageLabel_->setBackgroundColor(platform::graphics::Color::clear());
    messageLabel_->setFont(UIFontSPXAdditions::normalTextFontOfSize(kMessageFontSize));
    messageLabel_->setTextColor(UIColorSPXAdditions::colorWithRGB(0x999999));
    messageLabel_->setShadowColor(UIColorSPXAdditions::colorWithRGB(0xFFFFFF));
    messageLabel_->setShadowOffset(Size{0, 1});
    messageLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    // Zero lifts the line limit, so a long translation can wrap.
    messageLabel_->setNumberOfLines(0);
    addSubview(messageLabel_);
}

std::string SPXCategoryEmptyView::imageNameForType(SPXCategoryEmptyType type) {
    // Going through knownType first gives unknown values the same fallback here as in
    // messageKeyForType, so picture and message stay matched.
    switch (knownType(type)) {
        case SPXCategoryEmptyTypeStampShop:
        case SPXCategoryEmptyTypeFrameShop:
            return kShopPicture;
        default:
            return kPlainPicture;
    }
}

std::string SPXCategoryEmptyView::messageKeyForType(SPXCategoryEmptyType type) {
    switch (knownType(type)) {
        case SPXCategoryEmptyTypeStampShop: return "category_empty_stamp_shop";
        case SPXCategoryEmptyTypeFrame: return "No available frames";
        case SPXCategoryEmptyTypeFrameShop: return "category_empty_frame_shop";
        case SPXCategoryEmptyTypeFont: return "No available fonts";
        default: return "No available stamps";
    }
}

void SPXCategoryEmptyView::updateViewForCategoryEmptyType(SPXCategoryEmptyType type) {
    init();  // a view made with make_shared alone still gets its parts

    // 1. Picture and message of the type.
    auto picture = SPXSkinManager::classicImageWithName(imageNameForType(type));
    const std::string message = SPXLocalizedString(messageKeyForType(type));

    // 2. The picture view takes the picture's size (0 x 0 when the file is missing).
    characterImageView_->setImage(picture);
    const Size pictureSize = picture ? picture->size() : Size{0, 0};
    characterImageView_->setBounds(Rect{0, 0, pictureSize.width, pictureSize.height});

    // 3. The message wraps within three quarters of the portrait screen width.
    const CGFloat textWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width * 0.75f;
    // Height 1000 is the upper limit for measuring; only the resulting height is used, while the
    // label keeps the full textWidth so that its centred lines have a fixed box. A 320-point
    // screen gives 240.
    const Size textSize = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(
        message, messageLabel_->font(), Size{textWidth, 1000});
    messageLabel_->setText(message);
    messageLabel_->setBounds(Rect{0, 0, textWidth, textSize.height});

    // 4. The block of picture, gap and text sits with 55/95 of the free height above it.
    const Rect own = bounds();
    // For a height of 480, a picture 100 high and text 40 high, free is 480 - 150 = 330. The
    // picture's top is then at 330 * 55 / 95, about 191, and its centre at about 241. If the block
    // is taller than the view, free is negative and the block starts above the top edge.
    const CGFloat free = own.size.height - (pictureSize.height + kPictureTextGap + textSize.height);
    const CGFloat pictureCenterY = static_cast<CGFloat>(free * kTopShare) + pictureSize.height / 2;
    characterImageView_->setCenter(Point{own.size.width / 2, pictureCenterY});

    // 5. The message right under the picture.
    const CGFloat pictureBottom = characterImageView_->frame().origin.y + characterImageView_->frame().size.height;
    messageLabel_->setCenter(Point{own.size.width / 2, pictureBottom + kPictureTextGap + textSize.height / 2});
}
