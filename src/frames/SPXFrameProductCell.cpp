/*
 * Shows one frame section as a shop row: title, marks, and one tall thumbnail followed by a line
 * of small ones. create builds a fixed set of thumbnail buttons from the screen width, and
 * cellAtIndexPath_inTableView_withEventDelegate_frameSection reuses or creates a cell, fills it,
 * then settles its new mark. Pictures come from the shared preloader pool when they are there;
 * otherwise they are requested and pooled on arrival. prepareForReuse hides the thumbnails, and
 * filling relies on that, since it touches only as many as the section has frames.
 */
#include "frames/SPXFrameProductCell.h"

#include <algorithm>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "foundation/NSDateStampDownload.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/foundation/Calendar.h"
#include "platform/graphics/Font.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableView.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

using platform::graphics::Rect;
using platform::graphics::Size;

namespace {
constexpr const char* kFrameScope = "TQURLImage/Frame";
constexpr float kGradientZ = -100;

// The gradient is kept in no member: it is found among the button's sublayers by its type, so
// other sublayers are passed over.
void colourGradient(TQURLImageButton& view, const SPXCamFrameV4& frame) {
    for (const auto& sublayer : view.layer()->sublayers())
        if (auto gradient = std::dynamic_pointer_cast<platform::ui::GradientLayer>(sublayer))
            gradient->setColors({UIColorSPXAdditions::colorWithRGB(frame.backgroundColor),
                                 UIColorSPXAdditions::colorWithRGB(frame.endBackgroundColor)});
}
}  // namespace

// Counts the whole 65 point steps left after the margins and the tall thumbnail, then adds 1 for
// the tall one. A width of 375 leaves 265, so 4 + 1 = 5; a width of 320 leaves 210, so 3 + 1 = 4.
std::int32_t SPXFrameProductCell::maxRepresentativeFramesForShopForWidth(float width) {
    return static_cast<std::int32_t>((width - 12 - 68 - 10 - 9 - 11) / 65) + 1;
}

std::int32_t SPXFrameProductCell::maxRepresentativeFramesForShop() { return maxRepresentativeFramesForShopForWidth(screenWidth()); }

SPXFrameProductCell::SPXFrameProductCell(const std::string& reuseIdentifier) : SPXShopProductCell(reuseIdentifier) {}

// The constructor alone makes no thumbnails; build must run before the cell is filled.
std::shared_ptr<SPXFrameProductCell> SPXFrameProductCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<SPXFrameProductCell>(reuseIdentifier);
    cell->build();
    return cell;
}

void SPXFrameProductCell::build() {
    buildLineHighlightAndTitle(Rect());
    for (int i = 0; i < maxRepresentativeFramesForShop(); ++i) {
        // The small thumbnails start at x = 98, in line with the title, and repeat every 65
        // points: 51 wide with a gap of 14. Both kinds end at y = 102 (11 + 91 and 64 + 38).
        const Rect frame = i == 0 ? Rect(16, 11, 68, 91) : Rect(33 + 65.0f * static_cast<float>(i), 64, 51, 38);
        auto view = std::make_shared<TQURLImageButton>(frame);
        view->setAdjustsImageWhenHighlighted(false);
        view->setUserInteractionEnabled(false);
        // Fades the thumbnail in from the opacity 0 that updateCellWithFrameList_row gives it
        // while its picture is not there.
        view->setUpdateCallback([](TQURLImageButton& button, const std::shared_ptr<platform::graphics::Image>&) {
            auto layer = button.layer();
            platform::ui::View::animateWithDuration_animations(0.5, [layer] { layer->setOpacity(1); });
            return true;
        });
        auto gradient = platform::ui::GradientLayer::layer();
        gradient->setFrame(Rect(0, 0, frame.size.width, frame.size.height));
        // Keeps the colours behind the picture. They are set later by colourGradient, once the
        // frame is known.
        gradient->setZPosition(kGradientZ);
        view->layer()->addSublayer(gradient);
        addSubview(view);
        thumbnailViewArray_.push_back(view);
    }
    buildArrowAndMarks();
}

std::shared_ptr<SPXFrameProductCell> SPXFrameProductCell::cellAtIndexPath_inTableView_withEventDelegate_frameSection(
    const platform::ui::IndexPath& indexPath, platform::ui::TableView& table, const NewMarkListener& listener,
    const std::shared_ptr<SPXCamFrameSection>& section) {
    auto cell = std::dynamic_pointer_cast<SPXFrameProductCell>(table.dequeueReusableCellWithIdentifier(kReuseIdentifier));
    if (!cell) cell = create();
    if (section) {
        cell->updateCellWithFrameSection_row(*section, indexPath.row());
        cell->updateNewMarkState_atSection_withEventDelegate(*section, indexPath.row(), listener);
    }
    return cell;
}

void SPXFrameProductCell::updateCellWithFrameSection_row(const SPXCamFrameSection& section, std::int64_t row) {
    const float A = screenWidth() - 108 - 5 - 9 - 11;
    const std::string name = section.name.value_or("");
    // A name that does not fit at bold 15 takes bold 13 on up to two lines.
    const auto bold15 = platform::graphics::Font::boldSystemFontOfSize(15);
    Size size = NSStringSPXAdditions::compatibleSizeWithFont(name, bold15);
    // The common style goes on first, so the smaller font set for a long name has the last word.
    SPXSkinManager::setShopProductListCellTitleLabel(titleLabel_);
    if (size.width > A) {
        const auto bold13 = platform::graphics::Font::boldSystemFontOfSize(13);
        titleLabel_->setFont(bold13);
        size = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(name, bold13, Size(A, 150));
    }
    titleLabel_->setFrame(Rect(98, 13, A, size.height));
    titleLabel_->setText(name);
    // Measured again with the final font, so the label shrinks to its text and is never wider than
    // A, which is 242 on a 375 point screen.
    const Size fit = titleLabel_->sizeThatFits(Size(A, 150));
    titleLabel_->setFrame(Rect(98, 13, std::min(fit.width, A), std::min(fit.height, 150.0f)));

    updateLimitedMarkAndArrow(section.downloadableDate);

    std::vector<std::shared_ptr<SPXCamFrameV4>> frames;
    if (section.representativeFrameListForShop) {
        const auto& all = *section.representativeFrameListForShop;
        const auto count = std::min<std::size_t>(all.size(), static_cast<std::size_t>(maxRepresentativeFramesForShop()));
        frames.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
    }
    updateCellWithFrameList_row(frames, row);
}

void SPXFrameProductCell::updateCellWithFrameList_row(const std::vector<std::shared_ptr<SPXCamFrameV4>>& frames, std::int64_t) {
    // Capped by the buttons actually built, so the index stays inside the array whatever the
    // caller passes.
    const std::size_t count = std::min(frames.size(), thumbnailViewArray_.size());
    auto preloader = SPXRemoteDecoPreLoader::sharedPreLoader();
    for (std::size_t i = 0; i < count; ++i) {
        const auto& view = thumbnailViewArray_[i];
        const auto& frame = frames[i];
        view->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
        view->setBackgroundImage_forState(nullptr, platform::ui::kControlStateNormal);
        if (!frame || !frame->name) continue;
        const auto url = i == 0 ? frame->combineVerticalMediumURL() : frame->combineHorizontalSmallURL();
        const std::string key = url ? url->absoluteString() : std::string();
        auto image = std::dynamic_pointer_cast<TQURLImage>(preloader->objectFromPool(key));
        if (!image) {
            std::weak_ptr<TQURLImageButton> weakView = view;
            // A failed load is not pooled, so a later fill asks again. The button is held weakly
            // because it is given the image that carries this completion, and a strong pointer
            // could form a cycle.
            image = TQURLImage::imageWithURL_retry_completion_scope(
                url, 0,
                [key, weakView, frame](const std::shared_ptr<TQURLImage>& loaded, int status) {
                    if (status == TQURLImage::kStatusFailed) return;
                    SPXRemoteDecoPreLoader::sharedPreLoader()->insertToPool_withURL(loaded, key);
                    if (auto target = weakView.lock()) colourGradient(*target, *frame);
                },
                std::string(kFrameScope));
        }
        // A picture already at hand shows at once without the fade; any other waits at opacity 0
        // for the button's callback.
        if (image && image->image()) {
            view->layer()->setOpacity(1);
            view->setImage_forState(image->image(), platform::ui::kControlStateNormal);
            colourGradient(*view, *frame);
        } else {
            view->layer()->setOpacity(0);
            view->setURLImage_placeholderImage(image, nullptr);
        }
    }
}

void SPXFrameProductCell::updateNewMarkState_atSection_withEventDelegate(const SPXCamFrameSection& section, std::int64_t row,
                                                                         const NewMarkListener& listener) {
    // Hidden first, so a section without a new mark date leaves no mark from the row shown before.
    // A mark counts as seen only if the stored date equals the section's, so a changed date makes
    // it new again.
    newmark_->setHidden(true);
    if (!section.newmarkDate) return;
    const auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(section.sectionId);
    const bool seen = state->sectionNewMarkDate && *state->sectionNewMarkDate == *section.newmarkDate;
    showNewMarkWhileNew(*section.newmarkDate, seen, state->downloadStatus == SPXSectionDownloadStatusDownloaded,
                        SPXDecoClock::now(), row, listener);
}

// Every thumbnail is cleared, not just those last used: when a row of five frames is reused for a
// section of two, the other three must stay invisible.
void SPXFrameProductCell::prepareForReuse() {
    platform::ui::TableViewCell::prepareForReuse();
    for (const auto& view : thumbnailViewArray_) {
        view->layer()->setOpacity(0);
        view->setURLImage(nullptr);
        view->setImage_forState(nullptr, platform::ui::kControlStateNormal);
        view->setBackgroundImage_forState(nullptr, platform::ui::kControlStateNormal);
    }
}
