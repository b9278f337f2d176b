/*
 * Computes the spacing of stamp rows, fills a row's buttons with thumbnails, and maps a tapped
 * button back to its stamp. Geometry is set in the constructor, before create runs the shared cell
 * setup. Filling stores the list in stamps_ and passes each named stamp to showThumbnail, which
 * takes the image from the preloader's pool or starts a load that adds it there. stampFromButton
 * relies on button index and list index being the same.
 */
#include "decorations/SPXPostStampCell.h"

#include <algorithm>
#include <cmath>

#include "catalogue/SPXCamStampModels.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"

using platform::ui::Button;

namespace {
constexpr float kThumbnail = 65;
constexpr const char* kStampScope = "TQURLImage/Stamp";
float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
}  // namespace

std::shared_ptr<platform::graphics::Image> SPXStampBackgroundColorImage(const SPXCamStampV2& stamp) {
    // A null result is a valid background: set on a button, it means no picture behind the
    // thumbnail.
    if (!stamp.hasBackgroundColorImage()) return nullptr;
    return UIImageSPXAdditions::colorSquareImage(UIColorSPXAdditions::colorWithRGB(stamp.backgroundColor));
}

int SPXPostStampCell::maxRepresentativeStamps() { return SPXCamStampModels::maxRepresentativeStamps(); }

float SPXPostStampCell::gapForRuleAWithWidth(float screenWidth, int rowSize) {
    const float a = screenWidth - 40;
    // Counts only the buttons that fit whole. With five to a row, a width of 375 gives A = 335, n
    // = 5 and a gap of 10 / 4 = 2.5; a width of 320 gives A = 280, n = 4 and a gap of 20 / 3,
    // about 6.7. One button or none answers 0, which avoids dividing by zero.
    const int n = static_cast<int>(std::floor(std::min(a / kThumbnail, static_cast<float>(rowSize))));
    return n > 1 ? (a - kThumbnail * static_cast<float>(n)) / static_cast<float>(n - 1) : 0;
}

float SPXPostStampCell::gapForRuleBWithWidth(float screenWidth, int rowSize) {
    const float a = screenWidth - 40;
    // Keeps the full row size even when it does not fit, so the gap can be negative: five buttons
    // at width 320 give (280 - 325) / 4 = -11.25, and they overlap.
    return rowSize > 1 ? (a - kThumbnail * static_cast<float>(rowSize)) / static_cast<float>(rowSize - 1) : 0;
}

std::shared_ptr<SPXPostStampCell> SPXPostStampCell::create(platform::ui::TableViewCellStyle style,
                                                           std::string reuseIdentifier) {
    auto row = std::make_shared<SPXPostStampCell>(style, std::move(reuseIdentifier));
    row->setupCellView();
    return row;
}

SPXPostStampCell::SPXPostStampCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : SPXPrimeTableViewCell(style, std::move(reuseIdentifier)) {
    setupStampGeometry(5, true);
}

void SPXPostStampCell::setupStampGeometry(float top, bool ruleA) {
    const int n = maxRepresentativeStamps();
    maxRepresentativeButtonCount = n;
    cellInsets = platform::ui::EdgeInsets{top, 20, 0, 0};
    buttonSize = platform::graphics::Size(kThumbnail, kThumbnail);
    gapOfbuttons = ruleA ? gapForRuleAWithWidth(portraitWidth(), n) : gapForRuleBWithWidth(portraitWidth(), n);
    fadeImageViewHeight = 70;
    coverButtonHeight = 70;
}

void SPXPostStampCell::showThumbnail(const std::shared_ptr<TQURLImageButton>& button,
                                     const std::shared_ptr<SPXCamStampV2>& stamp,
                                     const std::shared_ptr<platform::graphics::Image>& background,
                                     const std::function<void()>& onLoaded) {
    button->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    const auto url = stamp->thumbnailURL();
    const std::string key = url ? url->absoluteString() : std::string();
    auto preloader = SPXRemoteDecoPreLoader::sharedPreLoader();
    auto urlImage = std::dynamic_pointer_cast<TQURLImage>(preloader->objectFromPool(key));
    // A pooled image needs no load, so the background can go on immediately. Otherwise it waits
    // for the completion, which keeps a bare coloured square from standing in for a picture that
    // is still loading.
    if (urlImage) {
        button->setBackgroundImage_forState(background, platform::ui::kControlStateNormal);
    } else {
        // The load can outlast both the row and the stamp list, so neither is kept alive by it.
        std::weak_ptr<TQURLImageButton> weakButton = button;
        std::weak_ptr<SPXCamStampV2> weakStamp = stamp;
        urlImage = TQURLImage::imageWithURL_retry_completion_scope(
            url, 0,
            [weakButton, weakStamp, key, background, onLoaded](const std::shared_ptr<TQURLImage>& image, int status) {
                auto loadedStamp = weakStamp.lock();
                // A failed load or a released stamp ends here, with nothing pooled and onLoaded
                // not called. A released button does not: the image is still pooled for later rows
                // and onLoaded still runs.
                if (status == TQURLImage::kStatusFailed || !loadedStamp) return;
                SPXRemoteDecoPreLoader::sharedPreLoader()->insertToPool_withURL(image, key);
                if (auto target = weakButton.lock())
                    target->setBackgroundImage_forState(background, platform::ui::kControlStateNormal);
                if (onLoaded) onLoaded();
            },
            std::string(kStampScope));
    }
    // Covers a pooled image as well as a newly requested one that already has its picture. Setting
    // the opacity to 1 shows it without a fade.
    if (urlImage && urlImage->image()) {
        button->layer()->setOpacity(1);
        button->setImage_forState(urlImage->image(), platform::ui::kControlStateNormal);
        button->setBackgroundImage_forState(background, platform::ui::kControlStateNormal);
        if (onLoaded) onLoaded();
    } else {
        button->setURLImage_placeholderImage(urlImage, nullptr);
    }
}

float SPXPostStampCell::updateCellWithStampArray_isCheckBackground(const StampList& stamps, bool isCheckBackground) {
    // Keeps the whole list, including entries without a name or beyond the last button, so that
    // indexes still match in stampFromButton.
    stamps_ = stamps;
    for (std::size_t i = 0; i < buttonArray_.size(); ++i) {
        auto button = std::dynamic_pointer_cast<TQURLImageButton>(buttonArray_[i]);
        if (!button) continue;
        button->setHidden(true);
        button->setBackgroundImage_forState(nullptr, platform::ui::kControlStateNormal);
        // Skips the slot instead of closing the gap. With three stamps and a nameless second one,
        // buttons 0 and 2 show and button 1 stays hidden.
        if (i >= stamps.size() || !stamps[i] || !stamps[i]->name) continue;
        const auto background = isCheckBackground ? SPXStampBackgroundColorImage(*stamps[i]) : nullptr;
        showThumbnail(button, stamps[i], background, nullptr);
        button->setHidden(false);
    }
    return 70;
}

std::shared_ptr<SPXCamStampV2> SPXPostStampCell::stampFromButton(const Button& button) const {
    const int index = indexOfButton(button);
    // A negative index, or a button past the end of the current list, has no stamp.
    if (index < 0 || static_cast<std::size_t>(index) >= stamps_.size()) return nullptr;
    return stamps_[static_cast<std::size_t>(index)];
}
