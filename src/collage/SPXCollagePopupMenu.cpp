/*
 * Builds an arrow menu from a table of rows chosen by type, places it against a tapped point and
 * turns a row tap into a delegate message. The same table drives measuring, building and tap
 * handling, so a row's index means the same in each. Built views are found again by tag. The menu
 * must be in its superview before it is shown, because the gesture recognisers to suspend are read
 * there; hiding gives them back.
 */
#include "collage/SPXCollagePopupMenu.h"

#include <algorithm>

#include "collage/SPXCollagePopupMenuButton.h"
#include "collage/SPXSkinManager+Collage.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "skin/SPXSkinManager.h"

namespace {

using platform::graphics::Rect;

constexpr int kContainerTag = 100;
constexpr int kBodyTag = 101;
constexpr int kArrowTag = 102;
// Row k has tag 103 + 2k and the divider under it 104 + 2k, so three rows use 103, 105 and 107
// with dividers 104 and 106. Other tags must stay out of that run.
constexpr int kFirstRowTag = 103;
constexpr float kRowPitch = 37;

using Skin = void (*)(const std::shared_ptr<platform::ui::Button>&);
using Message = void (SPXCollagePopupMenuDelegate::*)(SPXCollagePopupMenu&);

}  // namespace

// textKey doubles as the action name registered on the button. message points to a virtual member,
// so the call reaches the delegate's override.
struct SPXCollagePopupMenu::Row {
    const char* textKey;
    Message message;
    Skin skin;
    float leftInset;
};

// The lists are built once, on first use, and live until the program ends, so references and
// indices into them stay valid. An unknown type gets the empty list.
const std::vector<SPXCollagePopupMenu::Row>& SPXCollagePopupMenu::rows() const {
    static const Row camera{"collage_popup_camera", &SPXCollagePopupMenuDelegate::collagePopupMenuDidTapCamera,
                            &SPXSkinManager::setCollageTapMenuButtonCamera, 12};
    static const Row album{"collage_popup_album", &SPXCollagePopupMenuDelegate::collagePopupMenuDidTapAlbum,
                           &SPXSkinManager::setCollageTapMenuButtonAlbum, 12};
    static const Row reset{"collage_popup_reset", &SPXCollagePopupMenuDelegate::collagePopupMenuDidTapReset,
                           &SPXSkinManager::setCollageTapMenuButtonReset, 12};
    static const Row flip{"collage_popup_flip", &SPXCollagePopupMenuDelegate::collagePopupMenuDidTapFlip,
                          &SPXSkinManager::setCollageTapMenuButtonFlip, 12};
    static const Row crop{"collage_popup_crop", &SPXCollagePopupMenuDelegate::collagePopupMenuDidTapCrop,
                          &SPXSkinManager::setCollageTapMenuButtonCrop, 13};
    static const Row remove{"collage_popup_delete", &SPXCollagePopupMenuDelegate::collagePopupMenuDidTapDelete,
                            &SPXSkinManager::setCollageTapMenuButtonDelete, 12};
    static const Row restore{"collage_popup_restore", &SPXCollagePopupMenuDelegate::collagePopupMenuDidTapRestore,
                             &SPXSkinManager::setCollageTapMenuButtonRestore, 12};
    static const std::vector<Row> plus{camera, album, reset};
    static const std::vector<Row> blank{camera, album};
    static const std::vector<Row> grid{camera, album, flip, restore, remove};
    static const std::vector<Row> free{camera, album, flip, crop, remove};
    static const std::vector<Row> none;
    switch (modeType_) {
        case SPXCollagePopupMenuTypePlus: return plus;
        case SPXCollagePopupMenuTypeBlankPic: return blank;
        case SPXCollagePopupMenuTypeGridPic: return grid;
        case SPXCollagePopupMenuTypeFreePic: return free;
        default: return none;
    }
}

SPXCollagePopupMenu::SPXCollagePopupMenu(std::int32_t type) : View(Rect{}), modeType_(type) {}

std::shared_ptr<SPXCollagePopupMenu> SPXCollagePopupMenu::initWithType(std::int32_t type) {
    auto menu = std::make_shared<SPXCollagePopupMenu>(type);
    if (!menu->rows().empty()) {
        // This can't move into the constructor: setupViews calls shared_from_this, which needs a
        // shared_ptr to own the menu already. Measuring comes first because setupViews reads the
        // size.
        menu->setupBodyRect();
        menu->setFrame(platform::ui::Screen::mainScreen()->bounds());
        menu->setupViews();
    }
    menu->setAlpha(0);
    return menu;
}

// Puts the origin back to zero, so a placed body must be placed again afterwards. Two rows with
// short texts measure 120 by 85; a 90-point text widens that to 146.
void SPXCollagePopupMenu::setupBodyRect() {
    float width = 120;
    for (const auto& row : rows()) {
        auto scratch = std::make_shared<platform::ui::Label>(Rect{});
        scratch->setFont(SPXSkinManager::fontFromFontKey(10));
        scratch->setText(SPXLocalizedString(row.textKey));
        scratch->sizeToFit();
        // The label gets the body width less 50, so adding 56 leaves the widest text 6 points of
        // slack.
        width = std::max(width, scratch->bounds().size.width + 56);
    }
    const auto n = static_cast<float>(rows().size());
    bodyRect_ = {0, 0, width, kRowPitch * n + 11};
    // Does nothing on the first call, when no container exists yet.
    updateWidths();
}

void SPXCollagePopupMenu::setupViews() {
    const float w = bodyRect_.size.width;
    auto container = std::make_shared<platform::ui::View>(bodyRect_);
    container->setTag(kContainerTag);
    addSubview(container);

    auto body = std::make_shared<platform::ui::ImageView>(Rect{0, 0, w, bodyRect_.size.height});
    body->setTag(kBodyTag);
    SPXSkinManager::setCollageTapMenuBody(body);
    container->addSubview(body);

    arrowImage_ = std::make_shared<platform::ui::ImageView>(
        modeType_ == SPXCollagePopupMenuTypePlus ? Rect{90, -7, 20, 13} : Rect{50, -9, 20, 13});
    arrowImage_->setTag(kArrowTag);
    SPXSkinManager::setCollageTapMenuPickerTop(arrowImage_);
    container->addSubview(arrowImage_);

    // The buttons belong to the menu and hold the handler, so a strong capture would keep the menu
    // alive in a cycle.
    std::weak_ptr<SPXCollagePopupMenu> weak = std::static_pointer_cast<SPXCollagePopupMenu>(shared_from_this());
    const auto& list = rows();
    for (std::size_t k = 0; k < list.size(); ++k) {
        // Rows start at 5, 42, 79 and so on. A 35-point row ends at 40 + 37k, where the 2-point
        // divider fills the gap to the next row.
        const float y = 5 + kRowPitch * static_cast<float>(k);
        const bool last = k + 1 == list.size();
        auto button = SPXCollagePopupMenuButton::create(Rect{3, y, w - 6, last ? 34.0f : 35.0f});
        button->setTag(kFirstRowTag + 2 * static_cast<int>(k));
        button->menuText()->setText(SPXLocalizedString(list[k].textKey));
        button->menuText()->setFrame({37, 10, w - 50, 15});
        button->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Left);
        button->setContentEdgeInsets({0, list[k].leftInset, 0, 0});
        button->addTarget_action_forControlEvents(
            shared_from_this(), list[k].textKey,
            [weak, k](platform::ui::Control&, platform::ui::Event*) {
                if (auto menu = weak.lock()) menu->handleRow(k);
            },
            platform::ui::kControlEventTouchUpInside);
        list[k].skin(button);
        container->addSubview(button);
        if (last) continue;
        auto divider = std::make_shared<platform::ui::ImageView>(Rect{3, 40 + kRowPitch * static_cast<float>(k), w - 6, 2});
        divider->setTag(kFirstRowTag + 1 + 2 * static_cast<int>(k));
        SPXSkinManager::setCollageTapMenuLine(divider);
        container->addSubview(divider);
    }
}

// Changes widths only and keeps origins and heights, which works because the type, and so the row
// count, is fixed once the menu is built.
void SPXCollagePopupMenu::updateWidths() {
    const auto container = viewWithTag(kContainerTag);
    if (!container) return;
    const float w = bodyRect_.size.width;
    const auto resize = [](const std::shared_ptr<platform::ui::View>& view, float width) {
        if (!view) return;
        Rect frame = view->frame();
        frame.size.width = width;
        view->setFrame(frame);
    };
    resize(container, w);
    resize(container->viewWithTag(kBodyTag), w);
    for (std::size_t k = 0; k < rows().size(); ++k) {
        const auto button = std::dynamic_pointer_cast<SPXCollagePopupMenuButton>(
            container->viewWithTag(kFirstRowTag + 2 * static_cast<int>(k)));
        resize(button, w - 6);
        if (button) resize(button->menuText(), w - 50);
        resize(container->viewWithTag(kFirstRowTag + 1 + 2 * static_cast<int>(k)), w - 6);
    }
}

std::vector<std::shared_ptr<platform::ui::Button>> SPXCollagePopupMenu::rowButtons() {
    std::vector<std::shared_ptr<platform::ui::Button>> buttons;
    const auto container = viewWithTag(kContainerTag);
    for (std::size_t k = 0; container && k < rows().size(); ++k)
        if (auto button = std::dynamic_pointer_cast<platform::ui::Button>(
                container->viewWithTag(kFirstRowTag + 2 * static_cast<int>(k))))
            buttons.push_back(button);
    return buttons;
}

void SPXCollagePopupMenu::show_parent_animated(Point point, const std::shared_ptr<platform::ui::View>& parent,
                                               bool animated) {
    if (const auto superview = this->superview()) {
        for (const auto& recognizer : superview->gestureRecognizers()) {
            // Recognisers that are already off are left out, so hide won't enable one the menu
            // didn't disable. A second show before a hide also keeps the first list intact for the
            // same reason.
            if (!recognizer->isEnabled()) continue;
            enabledGestureRecognizers_.push_back(recognizer);
            recognizer->setEnabled(false);
        }
    }
    adjustFrame_parent(point, parent);
    if (parent) parent->bringSubviewToFront(std::static_pointer_cast<platform::ui::View>(shared_from_this()));
    if (!animated) {
        setAlpha(1);
        return;
    }
    setAlpha(0);
    std::weak_ptr<SPXCollagePopupMenu> weak = std::static_pointer_cast<SPXCollagePopupMenu>(shared_from_this());
    View::animateWithDuration_animations(0.3, [weak] {
        if (auto menu = weak.lock()) menu->setAlpha(1);
    });
}

void SPXCollagePopupMenu::hide(bool animated) {
    // Recognisers come back at once, without waiting for the fade; any destroyed in the meantime
    // are skipped.
    for (const auto& weak : enabledGestureRecognizers_)
        if (auto recognizer = weak.lock()) recognizer->setEnabled(true);
    // Without this, a repeated hide would enable recognisers that other code has switched off
    // since.
    enabledGestureRecognizers_.clear();
    if (!animated) {
        setAlpha(0);
        return;
    }
    std::weak_ptr<SPXCollagePopupMenu> weak = std::static_pointer_cast<SPXCollagePopupMenu>(shared_from_this());
    View::animateWithDuration_animations(0.3, [weak] {
        if (auto menu = weak.lock()) menu->setAlpha(0);
    });
}

bool SPXCollagePopupMenu::isShow() const { return alpha() == 1.0f; }

// Measures again, then prefers the body above the point, next below it, and beside it when neither
// fits or the point is near a side edge. The direction names the body edge carrying the arrow, so
// Bottom means the body is above the point.
void SPXCollagePopupMenu::adjustFrame_parent(Point point, const std::shared_ptr<platform::ui::View>& parent) {
    if (rows().empty()) return;
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float sw = screen.size.width;
    // The fit test below the point and the vertical clamp treat the bottom 160 points as
    // unavailable; a body above the point is not held to this.
    const float lowest = screen.size.height - 160;
    setupBodyRect();
    const float w = bodyRect_.size.width;
    const float h = bodyRect_.size.height;
    const float x = point.x, y = point.y;
    arrowDirection_ = SPXCollagePopupArrowDirectionNone;

    std::int32_t direction;
    // An arrow centred 33 points from the screen edge starts 20 points into a body at its 3-point
    // margin (33 - 10 - 3). Any closer, and the body goes beside the point instead.
    const auto sideOr = [&](std::int32_t vertical) {
        if (x < 33) return static_cast<std::int32_t>(SPXCollagePopupArrowDirectionLeft);
        if (x > sw - 33) return static_cast<std::int32_t>(SPXCollagePopupArrowDirectionRight);
        return vertical;
    };
    // With two rows h is 85, so y must exceed 103 for the body to go above. On a 480-point screen
    // a point at y 90 goes below, since 320 - 90 = 230 exceeds 103.
    if (y > h + 18)
        direction = sideOr(SPXCollagePopupArrowDirectionBottom);
    else if (lowest - y > h + 18)
        direction = sideOr(SPXCollagePopupArrowDirectionTop);
    else
        direction = x > w + 18 ? SPXCollagePopupArrowDirectionRight : SPXCollagePopupArrowDirectionLeft;
    arrowDirection_ = direction;

    const auto container = viewWithTag(kContainerTag);
    // This type drops the direction picked above: the body hangs 9 points below the point against
    // the left or right margin, and the arrow does not follow x. Its centre lands at 3 + 51 + 10 =
    // 64 on the left, or 24 points from the right screen edge.
    if (modeType_ == SPXCollagePopupMenuTypePlus) {
        arrowDirection_ = SPXCollagePopupArrowDirectionTop;
        const bool left = x < 160;
        bodyRect_ = {left ? 3.0f : sw - w - 3, y + 9, w, h};
        if (arrowImage_) {
            Rect arrow = arrowImage_->frame();
            arrow.origin.x = left ? 51.0f : w - 31;
            arrowImage_->setFrame(arrow);
        }
        if (container) container->setFrame(bodyRect_);
        return;
    }

    // With sw 320 and w 120, a point at x 40 asks for -20 and gets 3, while x 280 asks for 220 and
    // gets 197.
    const auto across = [&](float v) { return v < 3 ? 3.0f : (v > sw - w - 3 ? sw - w - 3 : v); };
    const auto down = [&](float v) { return v < 3 ? 3.0f : (v + h + 3 > lowest ? lowest - h - 3 : v); };
    float bx = 0, by = 0;
    switch (direction) {
        case SPXCollagePopupArrowDirectionTop:
            SPXSkinManager::setCollageTapMenuPickerTop(arrowImage_);
            bx = across(x - w / 2), by = y + 9;
            break;
        case SPXCollagePopupArrowDirectionBottom:
            SPXSkinManager::setCollageTapMenuPickerBottom(arrowImage_);
            bx = across(x - w / 2), by = y - h - 4.5f;
            break;
        case SPXCollagePopupArrowDirectionLeft:
            SPXSkinManager::setCollageTapMenuPickerLeft(arrowImage_);
            bx = x + 9, by = down(y - h / 2);
            break;
        default:
            SPXSkinManager::setCollageTapMenuPickerRight(arrowImage_);
            bx = x - w - 9, by = down(y - h / 2);
            break;
    }
    bodyRect_ = {bx, by, w, h};
    if (container) container->setFrame(bodyRect_);

    // The arrow is a child of the container, so the body's origin is subtracted from the point.
    // For x 40 and a body at 3 the arrow starts at 27, which puts its centre back at 40 in the
    // menu.
    const Point local = parent ? convertPoint_fromView(point, parent.get()) : point;
    Rect arrow;
    if (direction == SPXCollagePopupArrowDirectionTop || direction == SPXCollagePopupArrowDirectionBottom) {
        arrow = {local.x - 10 - bx, direction == SPXCollagePopupArrowDirectionTop ? -7.0f : h - 7, 20, 13};
    } else {
        float cy = local.y;
        // Keeps the 19-point arrow away from the body's ends. A point this near the top has its
        // body clamped to y 3, so the arrow starts 7 points down (19.5 - 9.5 - 3); at the other
        // end it stops 10 points short.
        if (cy < 19.5f)
            cy = 19.5f;
        else if (cy > by + h - 19.5f)
            cy = by + h - 19.5f;
        arrow = {direction == SPXCollagePopupArrowDirectionLeft ? -8.0f : w - 6, cy - 9.5f - by, 14, 19};
    }
    if (arrowImage_) arrowImage_->setFrame(arrow);
}

// The delegate is called before the menu closes, so during the call the superview's recognisers
// are still off. The menu closes even when no delegate is left.
void SPXCollagePopupMenu::handleRow(std::size_t index) {
    const auto& list = rows();
    if (index < list.size())
        if (auto target = delegate()) (target.get()->*list[index].message)(*this);
    hide(false);
}

// The isShow test keeps a touch on a hidden menu from starting another fade.
void SPXCollagePopupMenu::touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    (void)touches, (void)event;
    if (isShow()) hide(true);
}

void SPXCollagePopupMenu::touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    (void)touches, (void)event;
    if (isShow()) hide(true);
}
