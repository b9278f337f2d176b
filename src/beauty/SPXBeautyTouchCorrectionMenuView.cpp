/*
 * Builds the touch panel's row of four tool buttons and passes their taps on to the delegate.
 * create makes the view and then fills it; each button carries its mode plus 100 as its tag, and
 * tapButton takes the 100 off again before reporting. Titles and their insets are set together in
 * updateMenuText, which can run again when the language changes. makeToolButton and titleInsets
 * also cover modes 4 and 5, which this row doesn't show.
 */
#include "beauty/SPXBeautyTouchCorrectionMenuView.h"

#include <vector>

#include "beauty/SPXSkinManager+Beauty.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "stats/TapsyTracker.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::ui::Button;

namespace {
// Indexed by mode, like kTitleKeys below, so both tables must keep the order of
// SPXBeautyTouchMode.
void (*const kToolLooks[6])(const SPXSkinManager::ButtonPtr&) = {
    SPXSkinManager::setBeautyEditTouchButtonSlimming,     SPXSkinManager::setBeautyEditTouchButtonEnlargeEyes,
    SPXSkinManager::setBeautyEditTouchButtonVolumize,     SPXSkinManager::setBeautyEditTouchButtonNoseReshaping,
    SPXSkinManager::setBeautyEditSkinCareButtonBlemishes, SPXSkinManager::setBeautyEditSkinCareButtonDarkCircle};
const char* const kTitleKeys[6] = {"beauty_touch_slimming", "beauty_touch_magnify_eyes", "beauty_touch_magnify",
                                   "beauty_touch_shrink",   "beauty_touch_smoothing",    "beauty_touch_dark_circle"};
// The touch menu's clicks, by tool; the skin-care tools record none.
const char* const kToolActions[4] = {"slimmingbutton", "enlargeeyesbutton", "volumizebutton", "nosebutton"};
}  // namespace

// Filling is a separate step because initView calls shared_from_this, which works only once the
// shared_ptr from make_shared owns the view.
std::shared_ptr<SPXBeautyTouchCorrectionMenuView> SPXBeautyTouchCorrectionMenuView::create(const Rect& frame) {
    auto view = std::make_shared<SPXBeautyTouchCorrectionMenuView>(frame);
    view->initView();
    return view;
}

const char* SPXBeautyTouchCorrectionMenuView::titleKey(int mode) { return mode >= 0 && mode < 6 ? kTitleKeys[mode] : ""; }

// Takes the menu and a plain function for the tap, so it isn't tied to this class. The mode must
// be 0..5, because it indexes kToolLooks unchecked.
SPXBeautyTouchCorrectionMenuView::ButtonPtr SPXBeautyTouchCorrectionMenuView::makeToolButton(
    const std::shared_ptr<SPXBeautyBaseMenuView>& menu, int mode, float x, void (*tap)(SPXBeautyBaseMenuView&, int)) {
    auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setFrame(Rect{x, kButtonY, kButtonWidth, kButtonHeight});
    button->setTag(100 + mode);
    button->setTitleColor_forState(Color::whiteColor(), platform::ui::kControlStateNormal);
    button->setTitleColor_forState(Color::rgb(0.45f, 0.45f, 0.45f), platform::ui::kControlStateDisabled);
    button->titleLabel()->setFont(platform::graphics::Font::systemFontOfSize(12));
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->titleLabel()->setMinimumScaleFactor(0.5f);
    button->setTitleEdgeInsets(EdgeInsets{34, 1, 0, 0});
    button->setExclusiveTouch(true);
    // The menu holds the button and the button holds its action, so a strong pointer here would
    // make a cycle and the menu would never be freed.
    std::weak_ptr<SPXBeautyBaseMenuView> weak = menu;
    const int tag = 100 + mode;
    button->addTarget_action_forControlEvents(
        std::weak_ptr<platform::foundation::Object>(menu), "tapButton:",
        [weak, tap, tag](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) tap(*self, tag);
        },
        platform::ui::kControlEventTouchUpInside);
    // The tool's picture over its title, which sits below the 34-point icon.
    kToolLooks[mode](button);
    menu->addSubview(button);
    return button;
}

void SPXBeautyTouchCorrectionMenuView::initView() {
    // Four tools in one row, spread by an integer gap: x 27, 100, 173 and 246 at 320 points.
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // The step between buttons is the gap plus 47, and 188 is four times 47. The cast drops the
    // fraction: at 393 points 203 / 5 = 40.6 becomes 40, which puts the buttons at x 41, 128, 215
    // and 302.
    const int gap = static_cast<int>((W - 188 - 2) / 5);
    auto self = std::static_pointer_cast<SPXBeautyBaseMenuView>(shared_from_this());
    // The tap function captures nothing, which lets it convert to the plain function pointer
    // makeToolButton takes. Its downcast holds because the menu passed in is this very view.
    for (int m = 0; m < 4; ++m)
        buttons_[m] = makeToolButton(self, m, static_cast<float>(gap + 1 + m * (gap + 47)), [](SPXBeautyBaseMenuView& menu, int tag) {
            static_cast<SPXBeautyTouchCorrectionMenuView&>(menu).tapButton(tag);
        });
    // Must follow the loop, since updateMenuText skips buttons that don't exist yet.
    updateMenuText();
}

void SPXBeautyTouchCorrectionMenuView::updateMenuText() {
    const std::string language = SPXSettings::getQBLanguageCode();
    for (int m = 0; m < 4; ++m) {
        if (!buttons_[m]) continue;
        buttons_[m]->setTitle_forState(SPXLocalizedString(kTitleKeys[m]), platform::ui::kControlStateNormal);
        // Insets depend on the language as well as the tool, so they are renewed with each title
        // and replace the ones makeToolButton set.
        buttons_[m]->setTitleEdgeInsets(titleInsets(m, language));
    }
}

void SPXBeautyTouchCorrectionMenuView::tapButton(int tag) {
    // kToolActions has four entries, so the range test keeps the index inside it. A tag outside
    // the range goes uncounted but still reaches the delegate.
    if (tag >= 100 && tag <= 103) TapsyTracker::didClickWithAreaId_action("bty_tch", kToolActions[tag - 100]);
    if (auto delegate = delegate_.lock()) delegate->beautyTouchCorrectionMenuView_didTapButton(*this, tag - 100);
}

// Negative left and right insets widen the title's area past the button's edges. Slimming with
// language key 15 gets -10 and -11, so its title has 21 points more than the button's width; a
// language not listed gets left 1 and right 0.
EdgeInsets SPXBeautyTouchCorrectionMenuView::titleInsets(int mode, const std::string& language) {
    // Skin care's two titles always spread past their buttons.
    if (mode >= 4) return EdgeInsets{39, -16, 0, -17};
    struct Spread {
        long languageKey;
        float left, right;
    };
    // Per tool, the languages whose long titles need room beyond the button; the first match wins.
    static const std::vector<Spread> kSpreads[4] = {
        {{15, -10, -11}, {11, -1, -2}},                            // slimming: ms, ru
        {{16, -2, -3}, {13, -3, -4}, {14, -1, -2}, {12, -1, -2}},  // enlarge eyes: vi, hi, it, de
        {{16, -3, -4}, {12, -3, -4}},                              // volumize: vi, de
        {{5, -16, -17}, {15, -6, -7}, {9, -1, -2}},                // nose: th, ms, pt
    };
    // Modes of 4 and up have already returned, so this test leaves 0..3, the valid indexes of
    // kSpreads. A negative mode falls through to the default insets.
    if (mode >= 0)
        for (const Spread& spread : kSpreads[mode])
            if (language == SPXUtility::languageCodeWithLanguageKey(spread.languageKey))
                return EdgeInsets{39, spread.left, 0, spread.right};
    return EdgeInsets{39, 1, 0, 0};
}
