/*
 * Lays out one thumbnail cell: image, name, spinner and corner marks. init() creates the subviews
 * once, and the setters then change their content as the cell is reused for other rows. The
 * delicate part is the name, whose font and frame depend on the language, the measured text and
 * the current bounds; updateTitleLabel() works them out again on each layout and each label effect
 * change. The title should therefore be set before either of these runs.
 */
#include "filters/SPXFilterSelectionContentView.h"

#include <algorithm>
#include <cmath>

#include "filters/SPXSkinManager+Filter.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXSettings.h"
#include "platform/dispatch/BlockOperation.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Font;
using platform::graphics::Rect;
using platform::ui::ImageView;

namespace {

constexpr float kThumbnailInset = 3;
// Measured width above which a name is set smaller. It serves both the long languages, measured in
// bold 8, and the others, measured in the skin's font.
constexpr float kLongTitleWidth = 50;
// The narrowest slot a strip gives a thumbnail is 50 points (a tall photo's); a name no wider than
// that less a 2-point gap never touches its neighbours' names.
constexpr float kNameRoom = kLongTitleWidth - 2;
// Lower bound of the shrinking loop, so that a very long name still ends it.
constexpr float kSmallestNameSize = 4;

}  // namespace

std::shared_ptr<SPXFilterSelectionContentView> SPXFilterSelectionContentView::create(const Rect& frame) {
    auto view = std::make_shared<SPXFilterSelectionContentView>(frame);
    view->init();
    return view;
}

SPXFilterSelectionContentView::SPXFilterSelectionContentView(const Rect& frame) : View(frame) {}

void SPXFilterSelectionContentView::init() {
    const Rect b = bounds();
    backgroundImageView_ = std::make_shared<ImageView>(b);
    addSubview(backgroundImageView_);
    imageView_ = std::make_shared<ImageView>(b);
    imageView_->layer()->setMasksToBounds(true);
    addSubview(imageView_);
    layoutThumbnail();

    titleLabel_ = std::make_shared<platform::ui::Label>(Rect(0, b.height() + 10, b.width(), 14));
    titleLabel_->setBackgroundColor(platform::graphics::Color::clear());
    titleLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    SPXSkinManager::setEditFXScrollThumbnailLabel(titleLabel_);
    if (isLongLengthLanguage()) titleLabel_->setFont(Font::boldSystemFontOfSize(8));
    addSubview(titleLabel_);

    activity_ = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::White);
    activity_->setCenter(backgroundImageView_->center());
    addSubview(activity_);

    mNewMarkView_ = std::make_shared<ImageView>(Rect(3, 3, 21, 21));
    mNewMarkView_->setHidden(true);
    SPXSkinManager::setCommonTableViewNewmarkCell(mNewMarkView_);
    addSubview(mNewMarkView_);

    mRandomMarkView_ = std::make_shared<ImageView>(Rect(0, 0, 17, 17));
    mRandomMarkView_->setImage(SPXSkinManager::classicImageWithName(std::string_view("effect_filter_random_icon.png")));
    mRandomMarkView_->setHidden(true);
    addSubview(mRandomMarkView_);

    orboIconView_ = std::make_shared<ImageView>(Rect(0, 0, 24, 24));
    orboIconView_->setImage(
        SPXSkinManager::classicImageWithName(std::string_view("take_filter_orbo_icon_skin_flat.png")));
    orboIconView_->setHidden(true);
    addSubview(orboIconView_);
}

// The image view fills the bounds; its layer sits 3 points in, so the thumbnail keeps a margin.
void SPXFilterSelectionContentView::layoutThumbnail() {
    const Rect b = bounds();
    backgroundImageView_->setFrame(b);
    imageView_->setFrame(b);
    // The inset goes on after the view's own frame, so that it is the last word on the layer.
    // Bounds of 60 x 80 give a layer of 54 x 74 at (3, 3).
    imageView_->layer()->setFrame(b.insetBy(kThumbnailInset, kThumbnailInset));
}

std::string SPXFilterSelectionContentView::title() const { return titleLabel_->text(); }

void SPXFilterSelectionContentView::setTitle(const std::string& title) {
    titleLabel_->setText(title);
    titleLabel_->setHidden(title.empty());
    // In the long languages updateTitleLabel() starts from the width found here. An empty title
    // skips the fitting and leaves the hidden label's frame as it was.
    if (!title.empty()) titleLabel_->sizeToFit();
}

void SPXFilterSelectionContentView::setShowLoading(bool showLoading) {
    // Cells are configured again and again, so an unchanged state returns early and leaves a
    // running spinner alone.
    if (showLoading_ == showLoading) return;
    showLoading_ = showLoading;
    if (showLoading)
        activity_->startAnimating();
    else
        activity_->stopAnimating();
    backgroundImageView_->setHidden(showLoading);
    imageView_->setHidden(showLoading);
}

void SPXFilterSelectionContentView::setLabelEffect(std::uint32_t effect) {
    // The effect is not stored here; whoever owns the cell has to pass it again when the cell is
    // reused.
    titleLabel_->layer()->setMasksToBounds(effect != 1);
    updateTitleLabel();
}

bool SPXFilterSelectionContentView::isLongLengthLanguage() {
    const std::string code = SPXSettings::getQBLanguageCode();
    // The codes are compared whole, so a code with a region suffix would not count as long.
    return code == "ja" || code == "es" || code == "pt" || code == "de" || code == "it";
}

void SPXFilterSelectionContentView::updateTitleLabel() {
    const Rect b = bounds();
    // Read before any font change or sizeToFit() below, since the long-language branches place the
    // name by the width it had on entry.
    const float w = titleLabel_->frame().width();
    auto place = [&](float width) {
        // Truncating before halving keeps x on whole or half points: bounds of 60 and a name of
        // 45.5 give 14.5, cut to 14, so x is 7.
        titleLabel_->setFrame(Rect(std::trunc(b.width() - width) * 0.5f, b.height() - 2, width, 14));
    };
    if (!isLongLengthLanguage()) {
        // Puts the skin's font back first; otherwise a reused cell would measure and shrink from
        // the smaller font of its previous name.
        SPXSkinManager::setEditFXScrollThumbnailLabel(titleLabel_);
        // A name wider than the strip's narrowest slot in the skin's font (a French "Conte de
        // fées", a Thai sunrise) would run into its neighbours' names: like the long languages'
        // wide names it is set smaller, here in steps of half a point until it fits.
        const auto skinFont = titleLabel_->font();
        const auto measure = [this](const std::shared_ptr<const Font>& font) {
            return static_cast<float>(NSStringSPXAdditions::compatibleSizeWithFont(title(), font).width);
        };
        if (skinFont && measure(skinFont) > kLongTitleWidth) {
            auto font = skinFont;
            // The condition measures the font chosen last, while size is the next candidate. From
            // 10 points the loop tries 9.5, 9 and so on, stopping at the first font that measures
            // 48 or less, or after 4. A name of 49 never gets here, as shrinking starts above 50.
            for (float size = skinFont->pointSize() - 0.5f; size >= kSmallestNameSize && measure(font) > kNameRoom;
                 size -= 0.5f)
                font = skinFont->fontWithSize(size);
            titleLabel_->setFont(font);
            // The cap matters when the name is too wide even in the smallest font: the frame still
            // stays within 48 points.
            place(std::min(std::ceil(measure(font)), kNameRoom));
            return;
        }
        // Its width in the skin's font again: a reused cell's label may still be as wide as a
        // smaller name it showed before.
        titleLabel_->sizeToFit();
        place(titleLabel_->frame().width());
        return;
    }
    const auto eight = Font::boldSystemFontOfSize(8);
    const float measured = static_cast<float>(NSStringSPXAdditions::compatibleSizeWithFont(title(), eight).width);
    if (measured > kLongTitleWidth && SPXSettings::getQBLanguageCode() != "es") {
        titleLabel_->setFont(Font::boldSystemFontOfSize(6));
        place(w);
    } else {
        titleLabel_->setFont(eight);
        place(w);
        // The origin comes from place() and the size from sizeToFit(), so both frames are read and
        // then joined.
        const Rect placed = titleLabel_->frame();
        titleLabel_->sizeToFit();
        const Rect fitted = titleLabel_->frame();
        titleLabel_->setFrame(Rect(placed.minX(), placed.minY(), fitted.width(), fitted.height()));
    }
}

void SPXFilterSelectionContentView::layoutSubviews() {
    // The thumbnail goes first because the spinner is centred on the background image view below.
    layoutThumbnail();
    updateTitleLabel();
    const Rect b = bounds();
    // In bounds of 60 x 80 the random mark lands at (40, 60) and the badge at (34, 54). The new
    // mark is left out, as its place in the top left corner does not depend on the bounds.
    mRandomMarkView_->setFrame(Rect(b.width() - 3 - 17, b.height() - 3 - 17, mRandomMarkView_->frame().width(),
                                    mRandomMarkView_->frame().height()));
    activity_->setCenter(backgroundImageView_->center());
    orboIconView_->setFrame(Rect(b.width() - 24 - 2, b.height() - 24 - 2, orboIconView_->frame().width(),
                                 orboIconView_->frame().height()));
}
