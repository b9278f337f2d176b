#include "decorations/text/SPXTextInputViewController.h"

#include <algorithm>

#include "decorations/text/SPXTextStampMaker.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "foundation/UINavigationItemSPXAdditions.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextView.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"

using platform::foundation::TextRange;
using platform::graphics::Rect;
using platform::ui::Button;

namespace {

constexpr float kBarHeight = 39;
constexpr float kNavigationHeight = 44;
constexpr float kKeyboardHeight = 216;

// The text with the UTF-16 range replaced.
std::string replacing(const std::string& text, TextRange range, const std::string& replacement) {
    std::u16string units = platform::foundation::utf16FromUTF8(text);
    const std::size_t from = std::min(range.location, units.size());
    const std::size_t length = std::min(range.length, units.size() - from);
    units.replace(from, length, platform::foundation::utf16FromUTF8(replacement));
    return platform::foundation::utf8FromUTF16(units);
}

}  // namespace

std::shared_ptr<SPXTextInputViewController> SPXTextInputViewController::create() {
    return std::make_shared<SPXTextInputViewController>();
}

void SPXTextInputViewController::loadView() {
    setView(std::make_shared<platform::ui::View>(SPXUtility::screenBoundsFixedToPortraitOrientation()));
}

void SPXTextInputViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<SPXTextInputViewController>(shared_from_this());
    std::weak_ptr<SPXTextInputViewController> weak = self;
    view()->setBackgroundColor(platform::graphics::Color::whiteColor());
    if (auto navigation = navigationController()) SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());

    auto& item = *navigationItem();
    auto title = std::make_shared<platform::ui::Label>(Rect(0, 0, 120, 32));
    title->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    title->setText(SPXLocalizedString("Text"));
    SPXSkinManager::setCommonNavigationTitleLabel(title);
    item.setTitleView(title);
    UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action(
        item, weak, "tapCancelButton", [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapCancelButton();
        });
    okButton_ = UINavigationItemSPXAdditions::addRightNextButtonWithTarget_action(
        item, weak, "tapOkButton", [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapOkButton();
        });
    okButton_->setTag(kOkButtonTag);
    okButton_->setEnabled(false);

    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float width = screen.width();
    const float fieldHeight = screen.height() - kNavigationHeight - kBarHeight - kKeyboardHeight;
    textView_ = std::make_shared<platform::ui::TextView>(Rect(0, 0, width, fieldHeight));
    textView_->setDelegate(std::weak_ptr<platform::ui::TextViewDelegate>(self));
    textView_->setTextColor(platform::graphics::Color::rgbHex(0x333333));
    view()->addSubview(textView_);

    // The bar under the field: minus and plus for the size.
    auto bar = std::make_shared<platform::ui::View>(Rect(0, fieldHeight, width, kBarHeight));
    view()->addSubview(bar);
    auto sizeButton = [&](std::int64_t tag, float x, const char* label) {
        auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame(Rect(x, 5, 29, 29));
        button->setTag(tag);
        button->setTitle_forState(std::string(label), platform::ui::kControlStateNormal);
        SPXSkinManager::setCommonNavigationStringButtonNormal(button);
        button->addTarget_action_forControlEvents(
            weak, "tapFontSizeButton:",
            [weak, tag](platform::ui::Control&, platform::ui::Event*) {
                if (auto screen = weak.lock()) screen->tapFontSizeButton(tag);
            },
            platform::ui::kControlEventTouchUpInside);
        bar->addSubview(button);
        return button;
    };
    minusButton_ = sizeButton(kMinusButtonTag, 15, "-");
    plusButton_ = sizeButton(kPlusButtonTag, 15 + 29 + 14, "+");

    const auto stored = SPXSettings::getTextFontSize();
    fontSize_ = stored == 0 ? 24.0f : std::clamp(static_cast<float>(stored), kMinFontSize, kMaxFontSize);
    minusButton_->setEnabled(fontSize_ > kMinFontSize);
    plusButton_->setEnabled(fontSize_ < kMaxFontSize);
    applyFont();
}

void SPXTextInputViewController::viewDidAppear(bool animated) {
    SPXBaseViewController::viewDidAppear(animated);
    // Typing starts at once: the field takes the keyboard when the screen is shown.
    if (textView_) textView_->becomeFirstResponder();
}

void SPXTextInputViewController::applyFont() {
    if (textView_) textView_->setFont(UIFontSPXAdditions::normalNumberFontOfSize(fontSize_));
}

void SPXTextInputViewController::tapFontSizeButton(std::int64_t tag) {
    if (tag == kPlusButtonTag) {
        fontSize_ = std::min(kMaxFontSize, fontSize_ + 2);
    } else if (tag == kMinusButtonTag) {
        fontSize_ = std::max(kMinFontSize, fontSize_ - 2);
    } else {
        return;
    }
    if (minusButton_) minusButton_->setEnabled(fontSize_ > kMinFontSize);
    if (plusButton_) plusButton_->setEnabled(fontSize_ < kMaxFontSize);
    applyFont();
    // A larger size may leave the text over the line limit: keep its first lines.
    if (textView_ && lineCountOf(textView_->text()) > kMaxLines) textView_->setText(cuttingLineText(textView_->text()));
    SPXSettings::setTextFontSize_isSync(static_cast<std::int64_t>(fontSize_), true);
}

int SPXTextInputViewController::lineCountOf(const std::string& text) const {
    if (text.empty()) return 0;
    platform::graphics::TextAttributes attributes;
    attributes.font = UIFontSPXAdditions::normalNumberFontOfSize(fontSize_);
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().width() - 10;
    return platform::graphics::StringDrawing::numberOfLines(text, width, attributes);
}

std::string SPXTextInputViewController::cuttingLineText(const std::string& text) const {
    const auto characters = platform::foundation::composedCharacterSequences(text);
    auto prefix = [&](std::size_t count) {
        std::string joined;
        for (std::size_t k = 0; k < count; ++k) joined += characters[k];
        return joined;
    };
    // The line count grows with the prefix: search for the longest prefix within the limit.
    std::size_t low = 0, high = characters.size();
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (lineCountOf(prefix(middle)) <= kMaxLines)
            low = middle;
        else
            high = middle - 1;
    }
    std::string cut = prefix(low);
    // A final newline would open an eleventh line.
    while (!cut.empty() && cut.back() == '\n' && lineCountOf(cut) > kMaxLines) cut.pop_back();
    return cut;
}

std::string SPXTextInputViewController::wrappedText(const std::string& text) const {
    std::string result;
    std::size_t from = 0;
    while (true) {
        const std::size_t end = text.find('\n', from);
        const std::string paragraph = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        std::string line;
        for (const std::string& character : platform::foundation::composedCharacterSequences(paragraph)) {
            const std::string candidate = line + character;
            if (line.empty() || lineCountOf(candidate) <= 1) {
                line = candidate;
                continue;
            }
            // Break after the last space when there is one (the word moves down whole), else
            // between characters; a space at the break is dropped as the field hides it.
            const std::size_t space = line.rfind(' ');
            if (space != std::string::npos && space > 0) {
                result += line.substr(0, space) + "\n";
                line = line.substr(space + 1);
            } else {
                result += line + "\n";
                line.clear();
            }
            if (character != " ") line += character;
        }
        result += line;
        if (end == std::string::npos) break;
        result += "\n";
        from = end + 1;
    }
    return result;
}

void SPXTextInputViewController::updateOkButton(const std::string& text) {
    if (okButton_) okButton_->setEnabled(!platform::foundation::stringByTrimmingWhitespaceAndNewlines(text).empty());
}

bool SPXTextInputViewController::textView_shouldChangeTextInRange_replacementText(platform::ui::TextView& field,
                                                                                TextRange range,
                                                                                const std::string& text) {
    const std::string current = field.text();
    const std::string next = replacing(current, range, text);
    updateOkButton(next);
    const int nextLines = lineCountOf(next);
    if (next.size() < current.size() || nextLines <= kMaxLines) return true;
    // Over the limit: a typed newline or character is refused; a longer insertion (a paste) is
    // cut to the lines that fit.
    if (text != "\n" && platform::foundation::composedCharacterSequences(text).size() > 1) {
        field.setText(cuttingLineText(next));
        updateOkButton(field.text());
    }
    return false;
}

void SPXTextInputViewController::textViewDidChange(platform::ui::TextView& field) { updateOkButton(field.text()); }

void SPXTextInputViewController::tapOkButton() {
    if (!textView_) return;
    const std::string text = textView_->text();
    if (platform::foundation::stringByTrimmingWhitespaceAndNewlines(text).empty()) return;
    TapsyTracker::didClickWithAreaId_action("cmr_txt", "next");
    unwrappedString_ = text;
    textView_->setText(wrappedText(text));
    picker_ = SPXPostTextTableViewController::create();
    picker_->setDelegate(std::weak_ptr<SPXPostTextTableViewControllerDelegate>(
        std::static_pointer_cast<SPXTextInputViewController>(shared_from_this())));
    if (auto navigation = navigationController()) navigation->pushViewController_animated(picker_, true);
}

void SPXTextInputViewController::postTextTableViewControllerDidCancel() {
    // Back from the picker: the field shows the text as typed again.
    if (textView_ && !unwrappedString_.empty()) textView_->setText(unwrappedString_);
}

void SPXTextInputViewController::postTextTableViewController_fontId_fontURL(const std::string& fontName,
                                                                           std::int64_t fontId,
                                                                           const std::optional<std::string>& fontURL) {
    if (!textView_) return;
    auto maker = SPXTextStampMaker::getSPXTextStampMakerWithText_fontName_fontSize(textView_->text(), fontName, fontSize_);
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (fontId == -1 && !fontURL)
        delegate->textInputViewControllerDidFinish(maker);
    else
        delegate->textInputViewControllerDidFinish_fontId_fontURL(maker, fontId, fontURL);
}

void SPXTextInputViewController::tapCancelButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_txt", "close");
    if (textView_) textView_->resignFirstResponder();
    auto navigation = navigationController();
    auto presenter = navigation ? navigation->presentingViewController() : presentingViewController();
    if (presenter) presenter->dismissViewControllerAnimated_completion(true);
}
