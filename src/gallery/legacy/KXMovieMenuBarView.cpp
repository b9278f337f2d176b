/*
 * Fills the movie player's bottom bar in one pass: a background, then three buttons whose frames
 * come from the bar's width at that moment. Each button is dressed, placed and then wired to a
 * member function of the player, so a touch goes straight from the button to the player and the
 * bar decides nothing itself. The way back is the play button's selected state, which the player
 * sets. No layout happens later here, so the bar needs its final width before it is filled.
 */
#include "gallery/legacy/KXMovieMenuBarView.h"

#include <algorithm>
#include <cmath>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "gallery/legacy/KXMoviePlayerViewController.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/graphics/Font.h"

using platform::graphics::Rect;

// Call it once per bar: a second call would replace the three fields, but the first buttons would
// stay on screen as subviews. The bar passes weak_from_this() as the target, which is empty unless
// a shared_ptr already owns the bar, so this work cannot move into the constructor.
void KXMovieMenuBarView::initWithDelegate(const std::shared_ptr<KXMoviePlayerViewController>& player,
                                          const std::string& bundleName) {
    if (auto background = KXUtility::imageWithRetinaNamed_bundleName("action_bg", bundleName))
        setBackgroundColor(platform::graphics::Color::patternWithImage(background));
    else
        setBackgroundColor(KXUtility::colorWithHex(0x2B2B2B));
    // The player owns this bar and the bar owns its buttons, so a strong pointer in their actions
    // would close a cycle and the player's destructor would never run.
    std::weak_ptr<KXMoviePlayerViewController> weakPlayer = player;
    // The action comes as a pointer to member, so one closure shape serves all three buttons. The
    // inner closure copies weakPlayer and action, because it is called long after this function's
    // locals are gone.
    auto wire = [&](const std::shared_ptr<platform::ui::Button>& button, const char* selector,
                    void (KXMoviePlayerViewController::*action)()) {
        button->addTarget_action_forControlEvents(
            weak_from_this(), selector,
            [weakPlayer, action](platform::ui::Control&, platform::ui::Event*) {
                // The locked pointer keeps the player alive until its action returns, even when
                // that action dismisses the screen.
                if (auto target = weakPlayer.lock()) (target.get()->*action)();
            },
            platform::ui::kControlEventTouchUpInside);
        addSubview(button);
    };
    const float W = frame().size.width;
    auto font = platform::graphics::Font::boldSystemFontOfSize(12);
    // The 6-point caps keep the plate's left and top edges unstretched while its middle grows to
    // the title's width.
    auto blackBackground = [&](const std::shared_ptr<platform::ui::Button>& button) {
        button->setBackgroundImage_forState(KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(
                                                KXUtility::imageWithRetinaNamed_bundleName("black_bt", bundleName), 6, 6),
                                            platform::ui::kControlStateNormal);
        button->setBackgroundImage_forState(KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(
                                                KXUtility::imageWithRetinaNamed_bundleName("black_bt_tap", bundleName), 6, 6),
                                            platform::ui::kControlStateHighlighted);
        button->titleLabel()->setFont(font);
        button->setTitleColor_forState(platform::graphics::Color::white(1), platform::ui::kControlStateNormal);
        button->setTitleColor_forState(platform::graphics::Color::white(1).withAlpha(0.6f), platform::ui::kControlStateHighlighted);
    };

    closeButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    const std::string close = KXUtility::localizedStringForKey_bundleName("gallery_close", bundleName);
    // The extra 26 points leave 13 on each side of a centred title: a title 34 points wide gives a
    // button of 60.
    const float closeWidth = static_cast<float>(NSStringSPXAdditions::compatibleSizeWithFont(close, font).width) + 26;
    closeButton_->setFrame(Rect(7, 5, closeWidth, 42));
    closeButton_->setTitle_forState(close, platform::ui::kControlStateNormal);
    blackBackground(closeButton_);
    wire(closeButton_, "didCloseButtonTouched:", &KXMoviePlayerViewController::didCloseButtonTouched);

    playButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    // Half the button's 42 points is taken off the middle: on a bar 320 wide it runs from 139 to
    // 181.
    playButton_->setFrame(Rect(W / 2 - 21, 7, 42, 42));
    playButton_->setImage_forState(KXUtility::imageWithRetinaNamed_bundleName("action_play", bundleName),
                                   platform::ui::kControlStateNormal);
    // Both pictures are set up front, so switching between play and stop only takes a change of
    // the selected flag.
    playButton_->setImage_forState(KXUtility::imageWithRetinaNamed_bundleName("action_stop", bundleName),
                                   platform::ui::kControlStateSelected);
    wire(playButton_, "didPlayButtonTouched:", &KXMoviePlayerViewController::didPlayButtonTouched);

    // The select button: its icon before the title on a green plate, 7 points from the right edge,
    // as wide as the title with the icon, its gap and the insets (title width + 47).
    selectButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    const std::string select = KXUtility::localizedStringForKey_bundleName("gallery_select", bundleName);
    const auto selectFont = platform::graphics::Font::boldSystemFontOfSize(14);
    selectButton_->setTitle_forState(select, platform::ui::kControlStateNormal);
    const auto icon = KXUtility::imageWithRetinaNamed_bundleName("icon_select", bundleName);
    selectButton_->setImage_forState(icon, platform::ui::kControlStateNormal);
    selectButton_->setImage_forState(icon, platform::ui::kControlStateHighlighted);
    // These insets explain the 47 used below: 12 + 13 here, 3 between icon and title, and 19 for
    // the icon.
    selectButton_->setContentEdgeInsets(platform::graphics::EdgeInsets{0, 12, 0, 13});
    selectButton_->setTitleEdgeInsets(platform::graphics::EdgeInsets{0, 3, 0, 0});
    selectButton_->titleLabel()->setFont(selectFont);
    selectButton_->setTitleColor_forState(platform::graphics::Color::white(1), platform::ui::kControlStateNormal);
    selectButton_->setTitleShadowColor_forState(platform::graphics::Color::rgb(21 / 255.0, 117 / 255.0, 0),
                                                platform::ui::kControlStateNormal);
    selectButton_->titleLabel()->setShadowOffset({0, -1});
    for (const auto& [name, state] : {std::pair{"green_bt", platform::ui::kControlStateNormal},
                                      std::pair{"green_bt_tap", platform::ui::kControlStateHighlighted}})
        selectButton_->setBackgroundImage_forState(KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(
                                                       KXUtility::imageWithRetinaNamed_bundleName(name, bundleName), 8, 7),
                                                   state);
    // Tested only after both plates are set: a bundle without the normal plate still gets a green
    // button.
    if (!selectButton_->backgroundImageForState(platform::ui::kControlStateNormal))
        selectButton_->setBackgroundColor(KXUtility::colorWithHex(0x3FAE2A));
    // Title width + 47 holds a 19-point icon; the fitted size (plus the title's 3-point inset)
    // keeps the title whole beside a wider one.
    selectButton_->sizeToFit();
    // The fit counts only once title, font, icon and insets are set, hence its place after them.
    // For a title 40 wide the first term is 87; with an icon 30 wide a fitted size of 95 gives 98,
    // which wins.
    const float selectWidth =
        std::ceil(std::max(static_cast<float>(NSStringSPXAdditions::compatibleSizeWithFont(select, selectFont).width) + 47,
                           selectButton_->frame().size.width + 3));
    // Replaces the frame left by the fit. With W = 320 and a width of 98 the button starts at 215
    // and ends at 313, 7 points from the edge.
    selectButton_->setFrame(Rect(W - selectWidth - 7, 5, selectWidth, 42));
    wire(selectButton_, "didSelectedSelectButton:", &KXMoviePlayerViewController::didSelectedSelectButton);
}
