/*
 * Builds a popup list of titled rows that opens below or above a section's button and reports the
 * chosen row with that section's key. The init step makes the rows, the separators and the edge
 * pieces for both directions once. Each show then picks a direction, reveals the matching edges
 * and moves the rows, which it finds by their tags. The menu must already be in its superview when
 * shown, since the room there decides the direction. Hide it before showing it for another button,
 * because hiding is what deselects the current one.
 */
#include "ui/SPXSectionMenuView.h"

#include <algorithm>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

// The pitch is 2 points more than the row height, which is exactly the room a separator takes.
constexpr float kRowPitch = 37;
constexpr float kRowHeight = 35;
constexpr float kMinimumWidth = 87;
// 12 left margin, 6 before the icon, the 14-point icon and 10 right margin.
constexpr float kTitleMargins = 42;
constexpr float kGapBelowRowTop = 22;

// A skinned piece drawn with the menu colour (key 50, or the highlight's 51) under a 10% shade.
std::shared_ptr<platform::graphics::Image> piece(const char* name, EdgeInsets caps, std::uint32_t colorKey = 50) {
    auto model = SPXSkinModel::skinModelWithImageName(std::string(name))
                     ->layerModels(std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(colorKey),
                                                                SPXSkinModel::skinModelWithColorKey(56)->alpha(0.1f)})
                     ->capInsets(caps);
    return SPXSkinManager::getImageWithSkinModel(model);
}

// Returns the greatest title width and, when asked, the full size of that title. The comparison
// includes equality so that a title of zero width still fills in the size; with no titles the size
// is left untouched.
float widestTitle(const std::vector<std::string>& titles, Size* height) {
    const auto font = SPXSkinManager::fontFromFontKey(10);
    float widest = 0;
    for (const auto& title : titles) {
        const Size size = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(title, font, Size{130, 14});
        if (size.width >= widest) {
            widest = size.width;
            if (height) *height = size;
        }
    }
    return widest;
}

}  // namespace

std::shared_ptr<SPXSectionMenuView> SPXSectionMenuView::initWithTitle_icon(std::vector<std::string> titles,
                                                                          std::vector<ImagePtr> icons) {
    auto menu = std::make_shared<SPXSectionMenuView>(std::move(titles), std::move(icons));
    // Kept out of the constructor because initView takes weak_from_this, which is empty until a
    // shared_ptr owns the menu; the rows' taps would then reach nothing.
    menu->initView();
    return menu;
}

SPXSectionMenuView::SPXSectionMenuView(std::vector<std::string> titles, std::vector<ImagePtr> icons)
    : platform::ui::View(Rect()), titles_(std::move(titles)), icons_(std::move(icons)) {}

SPXSectionMenuView::~SPXSectionMenuView() { setDelegate({}); }

// Three titles with a widest of 60 give 60 + 42 = 102 by 37 * 3 + 10 = 121. A widest of 40 would
// give 82, so the minimum of 87 applies. The extra 10 in the height is the 8 and 4 points of edge
// pieces less the 2 that the last row needs for no separator.
Size SPXSectionMenuView::getMenuSize() const {
    const float t = titles_.empty() ? 0 : widestTitle(titles_, nullptr);
    const float rows = static_cast<float>(titles_.size());
    return Size{std::max(kMinimumWidth, t + kTitleMargins), kRowPitch * rows + 10};
}

void SPXSectionMenuView::initView() {
    const Size size = getMenuSize();
    const float w = size.width;
    const float screenWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().width();
    // The right edge stays 5 points from the portrait screen's edge: a menu 102 wide on a screen
    // of 320 starts at 213. The y is provisional, as showing the menu sets it.
    setFrame(Rect(screenWidth - 5 - w, 0, w, size.height));
    setBackgroundColor(Color::clear());

    const EdgeInsets pointCaps{0, 4, 0, 25};
    const EdgeInsets edgeCaps{0, 10, 0, 10};
    sharpMenuView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, w, 8));
    sharpMenuView_->setImage(piece("list_layer_a_01", pointCaps));
    reverseFlatMenuView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, w, 4));
    reverseFlatMenuView_->setImage(piece("list_layer_b_03", edgeCaps));
    addSubview(sharpMenuView_);
    addSubview(reverseFlatMenuView_);

    Size titleSize{0, 0};
    const float t = widestTitle(titles_, &titleSize);
    const auto rowNormal = piece("list_layer", edgeCaps);
    const auto rowHighlighted = piece("list_layer", edgeCaps, 51);
    const auto separatorImage = piece("list_layer_a_02", edgeCaps);
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        // Leaves out the top edge piece's height, which depends on the direction and is added when
        // the menu is shown.
        const float y = kRowPitch * static_cast<float>(i);
        auto row = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        row->setFrame(Rect(0, y, w, kRowHeight));
        row->setBackgroundImage_forState(rowNormal, platform::ui::kControlStateNormal);
        row->setBackgroundImage_forState(rowHighlighted, platform::ui::kControlStateHighlighted);
        // The tag carries the row's index to tabBodyButton and also marks the view as a row when
        // the menu is laid out, so row tags have to stay below kSeparatorTagBase.
        row->setTag(kRowTagBase + static_cast<std::int64_t>(i));
        // A row held by a touch in flight can outlive its menu: the action reaches the menu weakly.
        std::weak_ptr<platform::foundation::Object> weak = weak_from_this();
        row->addTarget_action_forControlEvents(
            {}, "tabBodyButton:",
            [weak](platform::ui::Control& sender, platform::ui::Event*) {
                auto menu = std::static_pointer_cast<SPXSectionMenuView>(weak.lock());
                auto* button = dynamic_cast<platform::ui::Button*>(&sender);
                if (menu && button) menu->tabBodyButton(*button);
            },
            platform::ui::kControlEventTouchUpInside);
        auto label = std::make_shared<platform::ui::Label>(
            Rect(12, (kRowPitch - titleSize.height) / 2, t, titleSize.height));
        label->setBackgroundColor(Color::clear());
        SPXSkinManager::setShopProductListSectionMenuPopupTitle(label);
        label->setTextAlignment(platform::graphics::TextAlignment::Left);
        label->setText(titles_[i]);
        row->addSubview(label);
        // Centred on the pitch of 37, as the label is: (37 - 14) / 2 = 11.5. The x leaves the
        // 10-point right margin after the icon's 14.
        auto icon = std::make_shared<platform::ui::ImageView>(Rect(w - 24, 11.5f, 14, 14));
        // With fewer icons than titles, the remaining rows keep an empty icon view.
        if (i < icons_.size()) icon->setImage(icons_[i]);
        row->addSubview(icon);
        addSubview(row);
        // Separators go only between rows, so three rows get two.
        if (i + 1 < titles_.size()) {
            auto separator = std::make_shared<platform::ui::ImageView>(Rect(0, 43 + y, w, 2));
            separator->setImage(separatorImage);
            separator->setTag(kSeparatorTagBase + static_cast<std::int64_t>(i));
            addSubview(separator);
        }
    }

    const float rows = static_cast<float>(titles_.size());
    // For three rows this piece covers 117 to 121 and the pointed one below covers 113 to 121, so
    // both directions end at the same menu height.
    flatMenuView_ = std::make_shared<platform::ui::ImageView>(Rect(0, kRowPitch * rows + 6, w, 4));
    flatMenuView_->setImage(piece("list_layer_a_03", edgeCaps));
    reverseSharpMenuView_ = std::make_shared<platform::ui::ImageView>(Rect(0, kRowPitch * rows + 2, w, 8));
    reverseSharpMenuView_->setImage(piece("list_layer_b_01", pointCaps));
    addSubview(flatMenuView_);
    addSubview(reverseSharpMenuView_);
}

void SPXSectionMenuView::showSectionMenuView_key_button(const Rect& rect, std::uint32_t key,
                                                        const std::shared_ptr<platform::ui::Button>& button) {
    key_ = key;
    sectionButton_ = button;
    if (sectionButton_) sectionButton_->setSelected(true);

    const Rect frame = this->frame();
    const float h = frame.height();
    const auto parent = superview();
    // Without a superview the height counts as 0, so for an ordinary y the menu opens upward.
    const float parentHeight = parent ? parent->bounds().height() : 0;
    const float y = rect.minY();
    // The rect is taken in the superview's coordinates, and only its top is used. In a superview
    // 400 high with a menu of 121, a y of 250 gives 393, within 401, so the menu opens down from
    // 272. A y of 300 gives 443, so it opens up from 300 - 121 + 10 = 189 and ends at 310, 10
    // points below the rect's top.
    opensDownward_ = y + kGapBelowRowTop + h <= parentHeight + 1;
    setFrame(Rect(frame.minX(), opensDownward_ ? y + kGapBelowRowTop : y - h + 10, frame.width(), h));
    sharpMenuView_->setHidden(!opensDownward_);
    flatMenuView_->setHidden(!opensDownward_);
    reverseFlatMenuView_->setHidden(opensDownward_);
    reverseSharpMenuView_->setHidden(opensDownward_);

    const auto separatorImage =
        piece(opensDownward_ ? "list_layer_a_02" : "list_layer_b_02", EdgeInsets{0, 10, 0, 10});
    // The rows start under the visible top edge, 8 points high when opening down and 4 when
    // opening up. The first separator follows one row height later, at 8 + 35 = 43 or 4 + 35 = 39.
    const float rowTop = opensDownward_ ? 8 : 4;
    const float separatorTop = opensDownward_ ? 43 : 39;
    // Rows are counted in subview order, which is the order initView added them, while separators
    // take their index from the tag. The edge pieces match neither branch and keep their frames.
    int row = 0;
    for (const auto& subview : subviews()) {
        const std::int64_t tag = subview->tag();
        if (tag >= kRowTagBase && tag < kSeparatorTagBase) {
            const Rect f = subview->frame();
            subview->setFrame(Rect(f.minX(), kRowPitch * static_cast<float>(row) + rowTop, f.width(), f.height()));
            ++row;
        } else if (tag >= kSeparatorTagBase) {
            const Rect f = subview->frame();
            const float i = static_cast<float>(tag - kSeparatorTagBase);
            subview->setFrame(Rect(f.minX(), kRowPitch * i + separatorTop, f.width(), f.height()));
            if (auto image = std::dynamic_pointer_cast<platform::ui::ImageView>(subview)) image->setImage(separatorImage);
        }
    }
    setHidden(false);
    // Views added to the superview after the menu would otherwise cover it.
    if (parent) parent->bringSubviewToFront(std::static_pointer_cast<platform::ui::View>(shared_from_this()));
}

// The key and the button are kept; only the visibility and the button's selected state change.
void SPXSectionMenuView::hideSectionMenuView() {
    setHidden(true);
    if (sectionButton_) sectionButton_->setSelected(false);
}

// Reports the choice but leaves the menu open, so closing it is up to the delegate. The key is the
// one given to the latest show, which lets one menu serve many sections.
void SPXSectionMenuView::tabBodyButton(platform::ui::Button& button) {
    const std::int64_t index = button.tag() - kRowTagBase;
    if (index < 0) return;
    if (auto d = delegate()) d->didSelectRow_atIndex_withKey(this, static_cast<std::uint32_t>(index), key_);
}
