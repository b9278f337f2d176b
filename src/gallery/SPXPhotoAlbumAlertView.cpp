/*
 * Builds and lays out the photo-access guide once, then reacts to the app's callback URL. create()
 * runs build(), which measures the texts, centres them with the album picture as one block and
 * leaves the close mark hidden. The second body text passes through highlightedText first, which
 * strips the markers and yields the range to colour. Later, checkCloseImageVisibility and the
 * touch handler both ask AppDelegate for the callback URL at the time of the call.
 */
#include "gallery/SPXPhotoAlbumAlertView.h"

#include "app/AppDelegate.h"
#include "foundation/NSURLSPXAdditions.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Application.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace {

// Counts UTF-16 units in UTF-8 text by reading the lead byte of each character, so the text must
// start on a character boundary. A four-byte character needs a surrogate pair and counts 2;
// shorter ones count 1. Characters of 1, 2 and 4 bytes make 7 bytes but 4 units.
std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t bytes = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units += bytes == 4 ? 2 : 1;
        i += bytes;
    }
    return units;
}

// The frame stays empty because build() sets it after measuring the text. A colour key the skin
// can't resolve falls back to black.
std::shared_ptr<platform::ui::Label> textLabel(const std::string& text, std::uint32_t fontKey, std::uint32_t colorKey) {
    auto label = std::make_shared<platform::ui::Label>(Rect(0, 0, 0, 0));
    label->setText(text);
    label->setNumberOfLines(0);
    label->setLineBreakMode(platform::graphics::LineBreakMode::WordWrapping);
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setFont(SPXSkinManager::fontFromFontKey(fontKey));
    label->setTextColor(SPXSkinManager::colorFromColorKey(colorKey).value_or(Color::black()));
    label->setBackgroundColor(Color::clear());
    return label;
}

}  // namespace

// Use this and not the constructor alone: until build() has run, closeImageView_ is null and
// checkCloseImageVisibility would dereference it.
std::shared_ptr<SPXPhotoAlbumAlertView> SPXPhotoAlbumAlertView::create(const Rect& frame) {
    auto view = std::make_shared<SPXPhotoAlbumAlertView>(frame);
    view->build();
    return view;
}

// Markers are dropped from the text even when they form no pair; the range is set only if the
// first "<" comes before the first ">". For "ab<cd>e" the text is "abcde" and the range is
// location 2, length 2.
SPXPhotoAlbumAlertView::Highlight SPXPhotoAlbumAlertView::highlightedText(const std::string& marked) {
    Highlight result;
    for (char c : marked)
        if (c != '<' && c != '>') result.text += c;
    const auto open = marked.find('<');
    const auto close = marked.find('>');
    if (open == std::string::npos || close == std::string::npos || close < open) return result;
    // No marker can stand before the first "<" here, so this offset in the marked string is also
    // right for the stripped text.
    const std::size_t location = utf16Length(std::string_view(marked).substr(0, open));
    const std::size_t length = utf16Length(std::string_view(marked).substr(open + 1, close - open - 1));
    if (length <= utf16Length(result.text)) result.range = std::make_pair(location, length);
    return result;
}

void SPXPhotoAlbumAlertView::build() {
    const auto screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float W = screen.size.width, Hs = screen.size.height, B = 0.8f * W;
    setBackgroundColor(SPXSkinManager::colorFromColorKey(30).value_or(Color::whiteColor()));

    auto logo = std::make_shared<platform::ui::ImageView>(Rect(15, 15, 45, 45));
    logo->setImage(SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("alert_privacy_img_logo")));
    addSubview(logo);
    // The y of 0 is provisional; the real position needs the text heights measured below.
    auto album = std::make_shared<platform::ui::ImageView>(Rect((W - 60) / 2, 0, 60, 60));
    album->setImage(
        SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("alert_privacy_img_album")->color(34)));
    addSubview(album);

    titleLabel_ = textLabel(SPXLocalizedString("Photo Album Alert Message Title"), 40, 57);
    body1Label_ = textLabel(SPXLocalizedString("Photo Album Alert Message Body1"), 13, 61);
    const auto highlight = highlightedText(SPXLocalizedString("Photo Album Alert Message Body2-2"));
    body2Label_ = textLabel(highlight.text, 13, 61);
    // Without a range the label keeps the plain text that textLabel gave it.
    if (highlight.range) {
        platform::graphics::TextColorRun run;
        run.location = highlight.range->first;
        run.length = highlight.range->second;
        run.color = SPXSkinManager::colorFromColorKey(10).value_or(Color::rgb(0.2f, 0.6f, 1));
        body2Label_->setAttributedText(highlight.text, {run});
    }
    const float hT = std::min(titleLabel_->sizeThatFits({B, Hs}).height, Hs);
    const float h1 = std::min(body1Label_->sizeThatFits({B, Hs}).height, Hs);
    // Measured narrower than the width B it is laid out with, so the height allows for at least as
    // many lines as will be drawn.
    const float h2 = body2Label_->sizeThatFits({0.75f * W, 10000}).height;
    // The 80 is the 60-point picture plus a 20-point gap, and 24 separates title and body. On a
    // 568-point screen with heights 40, 60 and 64 the block is 268 tall, so it starts at 150 and
    // the title at 230.
    const float top = (Hs - (hT + 80 + 24 + h1 + h2)) / 2;
    const float x = (W - B) / 2;
    album->setFrame(Rect((W - 60) / 2, top, 60, 60));
    titleLabel_->setFrame(Rect(x, top + 80, B, hT));
    body1Label_->setFrame(Rect(x, top + 80 + hT + 24, B, h1));
    body2Label_->setFrame(Rect(x, top + 80 + hT + 24 + h1, B, h2));
    addSubview(titleLabel_);
    addSubview(body1Label_);
    addSubview(body2Label_);

    closeImageView_ = std::make_shared<platform::ui::ImageView>(Rect(W - 15 - 32, 15, 32, 32));
    closeImageView_->setImage(
        SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("edit_icon_close")->color(57)));
    closeImageView_->setHidden(true);
    addSubview(closeImageView_);
}

// Needs build() to have run. The mark appears when the callback URL is the messenger's and its
// scheme can be opened; having no callback URL hides it.
void SPXPhotoAlbumAlertView::checkCloseImageVisibility() {
    auto app = AppDelegate::shared();
    const auto callback = app ? app->callbackURL() : std::nullopt;
    if (!callback) {
        closeImageView_->setHidden(true);
        return;
    }
    auto vomo = platform::foundation::URL::URLWithString("vomo://");
    if (NSURLSPXAdditions::isCalledFromVomo(*callback) && vomo &&
        platform::ui::Application::sharedApplication().canOpenURL(*vomo))
        closeImageView_->setHidden(false);
}

void SPXPhotoAlbumAlertView::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    (void)touches, (void)event;
    // The touch position is not looked at, and the close mark need not be visible for this to
    // work.
    auto app = AppDelegate::shared();
    if (app && app->callbackURL()) app->cancelAndBackToFamilyApp();
}
