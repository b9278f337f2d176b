/*
 * Creates the whole view tree of a row once, then refills it as the table reuses the cell. The
 * factory makes the cell and builds its views; each update stores the font and language, picks a
 * cached or a faded preview, and sets the new mark and the download button from the font. A tap on
 * the button reads back the stored pair and passes it to the weakly held delegate, so an update
 * has to come before a tap can name a font. The fold cover, the fade and the last line start
 * hidden and are switched from outside by the table.
 */
#include "decorations/text/SPXPostManualFontCell.h"

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXDecoClock.h"
#include "decorations/text/SPXSkinManager+Text.h"
#include "foundation/NSDateSPXAdditions.h"
#include "foundation/SPXUtility.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Color;
using platform::graphics::Rect;

// Use this rather than the constructor: the constructor makes no subviews, and methods such as
// showLastLine and setHighlighted_animated dereference them without a check.
std::shared_ptr<SPXPostManualFontCell> SPXPostManualFontCell::initWithStyle_reuseIdentifier(platform::ui::TableViewCellStyle style,
                                                                 std::string reuseIdentifier) {
    auto cell = std::make_shared<SPXPostManualFontCell>(style, std::move(reuseIdentifier));
    cell->buildViews();
    return cell;
}

SPXPostManualFontCell::SPXPostManualFontCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {}

void SPXPostManualFontCell::buildViews() {
    const float w = SPXUtility::screenWidth();
    // The built-in selection look is off because highlightView_ stands in for it.
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(Color::clear());

    highlightView_ = std::make_shared<platform::ui::View>(Rect(0, 0, w, kRowHeight));
    highlightView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(69).value_or(Color::clear()));
    highlightView_->setHidden(true);
    firstLineView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, w, 0.5f));
    SPXSkinManager::setEditTextTableViewLineView(firstLineView_);
    fontNewMark_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 21, 21));
    SPXSkinManager::setCommonTableViewNewmarkCell(fontNewMark_);
    // The preview ends where the download button starts: at a width of 320 it runs from 10 to 277,
    // and the button from 277 to 320. Vertically, 13 + 39 + 13 fills the row height of 65.
    fontNameView_ = std::make_shared<TQURLImageButton>(Rect(10, 13, w - 53, 39));
    fontNameView_->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Left);
    fontNameView_->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    // The preview is a button only for its image loading; with interaction off it takes no touches
    // of its own.
    fontNameView_->setUserInteractionEnabled(false);
    downloadButton_ = std::make_shared<platform::ui::Button>(Rect(w - 43, 0, 43, kRowHeight));
    downloadButton_->setOpaque(false);
    downloadButton_->setShowsTouchWhenHighlighted(true);
    SPXSkinManager::setEditTextTableViewButtonDownload(downloadButton_);
    // The handler holds a plain this, so it must not run after the cell is gone; the cell owns the
    // button.
    downloadButton_->addTarget_action_forControlEvents(
        {}, "handleDownloadButton:",
        [this](platform::ui::Control&, platform::ui::Event*) { handleDownloadButton(); },
        platform::ui::kControlEventTouchUpInside);
    // At y 64 the line lies inside the last point of the 65-point row.
    lineView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 64, w, 0.5f));
    SPXSkinManager::setEditTextTableViewLineView(lineView_);
    lineView_->setHidden(true);
    fadeImageView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, w, 52));
    SPXSkinManager::setCommonFoldedSectionBackground(fadeImageView_);
    fadeImageView_->setHidden(true);
    // The bounds here are only a starting size; the table sets the frame again each time it fills
    // the row.
    coverButton_ = std::make_shared<platform::ui::Button>(bounds());
    coverButton_->setHidden(true);
    coverButton_->setExclusiveTouch(true);
    // The order of adding is the stacking order. The highlight must lie below the content, and the
    // cover button must come last so that it takes the touches of a folded row.
    addSubview(highlightView_);
    addSubview(firstLineView_);
    addSubview(fontNameView_);
    addSubview(fontNewMark_);
    addSubview(downloadButton_);
    addSubview(lineView_);
    addSubview(fadeImageView_);
    addSubview(coverButton_);
}

SPXPostManualFontCell::~SPXPostManualFontCell() { delegate_.reset(); }

void SPXPostManualFontCell::updateCellWithStampList_language(const std::shared_ptr<SPXCamFont>& font,
                                                            const std::string& languageCode) {
    if (!font) return;
    camFont_ = font;
    languageCode_ = languageCode;
    auto preview = TQURLImage::imageWithURL_scope(font->previewURL(0), std::string("TQURLImage/Font"));
    // A reused cell may still carry the fading callback and a partly faded alpha from an earlier
    // font, so this branch clears the callback before it sets the image and puts the alpha back to
    // 1.
    if (preview && preview->image()) {
        // Cached: shown at once, without the fade.
        fontNameView_->setUpdateCallback(nullptr);
        fontNameView_->setURLImage(preview);
        fontNameView_->setAlpha(1);
        if (auto indicator = fontNameView_->indicator()) indicator->setHidden(true);
    } else {
        // The callback is in place before the URL image is set, and it sets the loaded image
        // itself while the button is at alpha 0, so the picture is not seen before the fade.
        fontNameView_->setUpdateCallback([](TQURLImageButton& button, const std::shared_ptr<platform::graphics::Image>& image) {
            button.setAlpha(0);
            button.setImage_forState(image, platform::ui::kControlStateNormal);
            platform::ui::View::animateWithDuration_animations(0.5, [&button] { button.setAlpha(1); });
            return false;
        });
        fontNameView_->setURLImage(preview);
    }
    fontNewMark_->setHidden(!isNewMarkPending(*font));
    downloadButton_->setEnabled(!font->isDownloading);
}

// Both date limits are inclusive, since the comparisons that reject are strict. The last test
// compares dates rather than a seen flag, so a font given a different new-mark date becomes
// pending again.
bool SPXPostManualFontCell::isNewMarkPending(const SPXCamFont& font) {
    if (!font.newmarkDate) return false;
    const auto now = SPXDecoClock::now();
    if (now < *font.newmarkDate) return false;
    if (now > NSDateSPXAdditions::addDaysMidnight(*font.newmarkDate, 14)) return false;
    return font.lastCheckedNewMarkDate != *font.newmarkDate;
}

void SPXPostManualFontCell::showLastLine() { lineView_->setHidden(false); }

void SPXPostManualFontCell::removeLastLine() { lineView_->setHidden(true); }

void SPXPostManualFontCell::handleDownloadButton() {
    // This only hides the view; the date is recorded as seen by the table, so a refill in between
    // could show the mark again.
    fontNewMark_->setHidden(true);
    // The delegate is weak, so without a living delegate the tap does nothing more.
    if (auto delegate = delegate_.lock()) delegate->handleDownloadButton_LanguageCode(camFont_, languageCode_);
}

void SPXPostManualFontCell::setHighlighted_animated(bool highlighted, bool animated) {
    platform::ui::TableViewCell::setHighlighted_animated(highlighted, animated);
    highlightView_->setHidden(!highlighted);
}
