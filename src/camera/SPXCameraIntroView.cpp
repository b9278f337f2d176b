/*
 * Builds the intro's pages inside a paging scroll view and drives them from its scroll callbacks.
 * Building happens in two steps: make creates the intro and its scroll view, then startIntroView
 * adds the dots and pages, reading the positions and height set in between. From then on, control
 * follows the scroll offset: a drag beginning on page one or two closes its spotlight, and a
 * settled offset picks the page to mark and animate. Icon animations report back through
 * completions, which open the spotlight. Callbacks that need the intro hold it weakly, so a late
 * one does nothing once it is gone.
 */
#include "camera/SPXCameraIntroView.h"

#include <cmath>

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Path.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::View;

namespace {

constexpr float kIconSize = 30;
constexpr float kIconGap = 8;
constexpr float kSheetAlpha = 0.9f;

// Stays the same when the device turns. Scroll offsets are compared with multiples of this width
// while pages are laid out by the frame's width, so the intro's frame has to be as wide as the
// portrait screen.
float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

// The first page dot carries the same tag value as the row. The two don't clash because this
// search starts from a page, and the dots live in their own container outside the pages.
std::shared_ptr<View> iconRow(const std::shared_ptr<View>& page) {
    return page ? page->viewWithTag(SPXCameraIntroView::kIconRowTag) : nullptr;
}

}  // namespace

SPXCameraIntroView::SPXCameraIntroView(const Rect& frame) : View(frame) {
    const auto portrait = SPXUtility::screenBoundsFixedToPortraitOrientation().size;
    screenCenter_ = {portrait.width / 2, portrait.height / 2};
}

// The scroll view is attached here and not in the constructor because its delegate is a weak
// pointer to the intro, which needs a shared_ptr that already owns it. The page-building code
// relies on both, so an intro constructed directly has no scroll view to add pages to.
std::shared_ptr<SPXCameraIntroView> SPXCameraIntroView::make(const Rect& frame) {
    auto intro = std::make_shared<SPXCameraIntroView>(frame);
    auto scroll = std::make_shared<platform::ui::ScrollView>(frame);
    scroll->setDelegate(std::weak_ptr<platform::ui::ScrollViewDelegate>(intro));
    scroll->setShowsHorizontalScrollIndicator(false);
    // Equal limits pin the zoom at 1, so content offsets stay plain multiples of the page width.
    scroll->setMinimumZoomScale(1);
    scroll->setMaximumZoomScale(1);
    scroll->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
    scroll->setPagingEnabled(true);
    scroll->setBounces(false);
    // Pinching does nothing here; the recogniser only keeps the pinch from the camera below.
    scroll->addGestureRecognizer(std::make_shared<platform::ui::PinchGestureRecognizer>());
    // Room for three built pages and an empty fourth. With a 320-point frame the content is 1280
    // wide and the last resting offset is 960, the value that ends the intro.
    scroll->setContentSize({frame.size.width * 4, frame.size.height});
    intro->mainScrollView_ = scroll;
    intro->addSubview(scroll);
    return intro;
}

// The text and the maximum width must be set before this call, since the closing sizeToFit
// measures them. In the Korean wide-screen case no font is set, so the label keeps the one it has.
void SPXCameraIntroView::setupTitleLabel(platform::ui::Label& label) {
    label.setBackgroundColor(Color::clear());
    label.setTextAlignment(platform::graphics::TextAlignment::Center);
    label.setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    label.setNumberOfLines(0);
    label.setMinimumScaleFactor(0);
    label.setTextColor(UIColorSPXAdditions::colorWithRGB(0xFFFFFF));
    const bool korean = SPXSettings::getQBLanguageCode() == "ko";
    if (korean && portraitWidth() > 320) {
        label.setAdjustsFontSizeToFitWidth(true);
    } else {
        label.setFont(platform::graphics::Font::systemFontOfSize(korean ? 19 : 20));
        label.setAdjustsFontSizeToFitWidth(false);
    }
    label.sizeToFit();
}

// Builds one page, adds it to the scroll view and returns it with its icons still transparent;
// startScalingIconAnimation_completionBlock reveals them. An empty icon list selects a single
// fixed picture instead of a row. The bottom menu height and the intro's frame are read here once,
// so later changes don't move a page already built.
std::shared_ptr<View> SPXCameraIntroView::makePage(int index, std::uint32_t rgb, const char* titleKey,
                                                   const std::vector<std::string>& icons, bool fullSheet) {
    const float W = frame().size.width, H = frame().size.height, P = portraitWidth();
    auto page = std::make_shared<View>(Rect(W * static_cast<float>(index), 0, W, H));
    auto sheetColor = UIColorSPXAdditions::colorWithRGB(rgb).withAlpha(kSheetAlpha);
    if (fullSheet) {
        page->setBackgroundColor(sheetColor);
    } else {
        // The page itself stays clear and a shorter sheet carries the colour, leaving a strip as
        // high as the bottom menu uncovered at the lower edge.
        page->setBackgroundColor(Color::clear());
        auto sheet = std::make_shared<View>(Rect(0, 0, W, H - bottomMenuHeight_));
        sheet->setBackgroundColor(sheetColor);
        page->addSubview(sheet);
    }

    auto title = std::make_shared<platform::ui::Label>(Rect(0, 0, P - 40, 200));
    title->setText(SPXLocalizedString(titleKey));
    setupTitleLabel(*title);
    const Rect t = title->frame();
    // The label was just shrunk to its text, so it is centred by its new width. Its top is fixed
    // 70 points above the screen centre, and longer titles grow downwards without moving the icon
    // row.
    title->setFrame(Rect(screenCenter_.x - t.size.width / 2, screenCenter_.y - 70, t.size.width, t.size.height));
    page->addSubview(title);

    std::shared_ptr<View> row;
    if (icons.empty()) {
        row = std::make_shared<View>(Rect(0, 0, 74, 40));
        auto image = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 74, 40));
        image->setImage(SPXSkinManager::noCacheClassicImageWithName("take_popup_tutorial_flat.png"));
        image->setAlpha(0);
        row->addSubview(image);
    } else {
        // The last icon has no gap after it: six icons give 6 * 38 - 8 = 220 points, five give
        // 182. An exact width is what lets the row be centred under the same rule as the picture.
        const float width = static_cast<float>(icons.size()) * (kIconSize + kIconGap) - kIconGap;
        row = std::make_shared<View>(Rect(0, 0, width, kIconSize));
        float x = 0;
        for (const auto& name : icons) {
            auto icon = std::make_shared<platform::ui::ImageView>(Rect(x, 0, kIconSize, kIconSize));
            icon->setImage(SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(name)));
            icon->setAlpha(0);
            row->addSubview(icon);
            x += kIconSize + kIconGap;
        }
    }
    row->setTag(kIconRowTag);
    const Rect r = row->frame();
    // Placed from the title's final frame, 20 points above it, so this has to follow the title's
    // layout.
    row->setFrame(Rect(title->center().x - r.size.width / 2, title->frame().origin.y - 20 - r.size.height, r.size.width, r.size.height));
    page->addSubview(row);

    std::weak_ptr<SPXCameraIntroView> weak = std::static_pointer_cast<SPXCameraIntroView>(shared_from_this());
    // The page owns the recogniser that holds this handler; a strong capture of the page would
    // form a cycle and keep it alive.
    std::weak_ptr<View> weakPage = page;
    page->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
        weak, "didTapIntroView:", [weak, weakPage](platform::ui::GestureRecognizer& tap) {
            auto self = weak.lock();
            auto tapped = weakPage.lock();
            if (!self || !tapped || tap.state() != platform::ui::GestureRecognizerState::Ended) return;
            // Taken from the stored value and not from the icon, so a tap during a running bounce
            // still returns the icons to the right height.
            const float centreY = self->iconCenterY_;
            const auto icons = iconRow(tapped) ? iconRow(tapped)->subviews() : std::vector<std::shared_ptr<View>>{};
            // The third page has no icon row to bounce, so the whole page moves: 25 points left, a
            // spring back to 1.5 points short of home, then the last bit home. Each step starts
            // from the completion of the one before.
            if (tapped == self->thirdIntroView_) {
                const Point home = tapped->center();
                View::animateWithDuration_delay_options_animations_completion(
                    0.15, 0, platform::ui::kViewAnimationOptionCurveEaseIn, [tapped, home] { tapped->setCenter({home.x - 25, home.y}); },
                    [tapped, home](bool finished) {
                        if (!finished) return;
                        View::animateWithDuration_delay_usingSpringWithDamping_initialSpringVelocity_options_animations_completion(
                            0.3, 0, 0.5f, 1, platform::ui::kViewAnimationOptionCurveEaseIn,
                            [tapped, home] { tapped->setCenter({home.x - 1.5f, home.y}); }, [tapped, home](bool done) {
                                if (!done) return;
                                View::animateWithDuration_delay_options_animations_completion(
                                    0.02, 0, platform::ui::kViewAnimationOptionCurveEaseOut, [tapped, home] { tapped->setCenter(home); },
                                    nullptr);
                            });
                    });
                return;
            }
            // A wave from left to right, each icon starting 0.1 s after its neighbour. With a
            // centre of 15 an icon rises to 0.6 * 15 = 9, that is 6 points up, and then drops
            // back.
            for (std::size_t i = 0; i < icons.size(); ++i) {
                auto icon = icons[i];
                View::animateWithDuration_delay_options_animations_completion(
                    0.15, 0.1 * static_cast<double>(i), platform::ui::kViewAnimationOptionCurveEaseIn,
                    [icon, centreY] { icon->setCenter({icon->center().x, 0.6f * centreY}); }, [icon, centreY](bool finished) {
                        if (!finished) return;
                        View::animateWithDuration_delay_options_animations_completion(
                            0.15, 0, platform::ui::kViewAnimationOptionCurveEaseOut,
                            [icon, centreY] { icon->setCenter({icon->center().x, centreY}); }, nullptr);
                    });
            }
        }));
    mainScrollView_->addSubview(page);
    return page;
}

// Call once the setters have been used and on an intro from make, since the pages are built here
// from those values.
void SPXCameraIntroView::startIntroView() {
    if (auto top = topMenuView_.lock()) top->setUserInteractionEnabled(false);
    // The page dots: on the intro itself, so they stay put while the pages scroll.
    pageIndicatorView_ = std::make_shared<View>(Rect(0, 0, 68, 10));
    for (int i = 0; i < 3; ++i) {
        auto dot = std::make_shared<View>(Rect(0, 0, 10, 10));
        // Puts the dot centres at 5, 33 and 61 within the 68-point strip.
        dot->setCenter({5.0f + 28.0f * static_cast<float>(i), 5});
        dot->layer()->setCornerRadius(5);
        dot->setBackgroundColor(Color::white(1, 0.5f));
        dot->setTag(kFirstPageMarkTag + i);
        pageIndicatorView_->addSubview(dot);
    }
    pageIndicatorView_->setFrame(Rect(screenCenter_.x - 34, screenCenter_.y + 96, 68, 10));
    // Lets touches on the strip reach the pages underneath, which handle taps and paging.
    pageIndicatorView_->setUserInteractionEnabled(false);
    addSubview(pageIndicatorView_);
    // Has to follow the creation of the dots; before that the call would record the page number
    // but colour nothing.
    showPageMarkAtPageIndex(0);

    firstIntroView_ = makePage(0, 0x26BD86, "camera_intro_top",
                               {"take_top_more_ratio_rect", "take_top_more_flash_auto", "take_top_more_time_3",
                                "take_top_more_touch", "take_top_more_mute_off", "take_top_more_grid"},
                               true);
    // The vertical middle of a 30-point icon in its row's coordinates, used by the tap bounce as
    // the resting height.
    iconCenterY_ = kIconSize / 2;
    std::weak_ptr<SPXCameraIntroView> weak = std::static_pointer_cast<SPXCameraIntroView>(shared_from_this());
    // The first page is already in view, so no scroll callback will start it. The spotlight opens
    // after the sixth icon settles: 5 * 0.075 + 0.15 + 0.15 = 0.675 s. The other pages wait for
    // the scroll view to settle on them.
    startScalingIconAnimation_completionBlock(firstIntroView_, [weak] {
        if (auto self = weak.lock()) self->startFirstAnimation(true);
    });
    secondIntroView_ = makePage(1, 0x7E57C2, "camera_intro_bottom",
                                {"take_bottom_more_sticker", "take_bottom_more_frame", "take_bottom_more_collage",
                                 "take_bottom_more_blur_off", "take_bottom_more_vignetting"},
                                true);
    thirdIntroView_ = makePage(2, 0x0F8FE1, "camera_intro_filter", {}, false);
}

void SPXCameraIntroView::startFirstAnimation(bool show) { startAnimation_position_isShow(firstIntroView_, topMenuMoreButtonPosition_, show); }

void SPXCameraIntroView::startSecondAnimation(bool show) {
    startAnimation_position_isShow(secondIntroView_, bottomMenuMoreButtonPosition_, show);
}

// Masks the page so that a round hole opens or closes around c. The position is in the intro's
// coordinates, which equal the page's own when the page is at rest, because both have the same
// size. Each call installs a fresh mask in place of the previous one.
void SPXCameraIntroView::startAnimation_position_isShow(const std::shared_ptr<View>& page, Point c, bool show) {
    if (!page) return;
    const Rect whole(0, 0, frame().size.width, frame().size.height);
    const float top = static_cast<float>(-M_PI / 2), end = static_cast<float>(3 * M_PI / 2);
    auto withHole = [&](float radius) {
        platform::graphics::Path path;
        path.addRect(whole);
        // Starting at the top of the circle, where the arc begins, keeps a stray line from joining
        // the rectangle to the arc.
        path.moveTo({c.x, c.y - radius});
        path.addArc(c, radius, top, end, false);
        path.closePath();
        return path;
    };
    // The animation runs between two paths of the same structure, radius 2 and radius 30, so they
    // can be interpolated point by point. The plain rectangle has no arc to shrink into, so it
    // serves just as the closed resting state.
    const auto small = withHole(2), large = withHole(30);
    platform::graphics::Path plain;
    plain.addRect(whole);
    auto mask = platform::ui::ShapeLayer::layer();
    mask->setFrame(whole);
    mask->setFillColor(Color::white(1));
    // Points inside the circle lie in both shapes, which even-odd filling counts as outside. The
    // mask is empty there and the page shows through as a hole.
    mask->setFillRule(platform::graphics::FillRule::EvenOdd);
    mask->setShouldRasterize(true);
    // A rasterised layer is drawn at scale 1 by default, which would blur the hole's edge on
    // high-density screens.
    mask->setRasterizationScale(platform::ui::Screen::mainScreen()->scale());
    // Sets the resting path before the animation is added, so the layer already holds the final
    // state when the 0.2 s run ends: the large hole when opening, no hole when closing.
    mask->setPath(show ? large : plain);
    page->layer()->setMask(mask);
    auto animation = platform::ui::KeyframeAnimation::animationWithKeyPath("path");
    animation->setDuration(0.2);
    animation->setKeyTimes({0, 1});
    animation->setFillMode(platform::ui::FillMode::Forwards);
    animation->setValues(show ? std::vector<platform::ui::AnimationValue>{small, large}
                              : std::vector<platform::ui::AnimationValue>{large, small});
    mask->addAnimation_forKey(animation, "path");
}

// Each icon runs its own two-step chain, and the last one alone reports completion. With a missing
// page or an empty row completion is not called, and neither is it when the last icon's chain is
// interrupted, so a spotlight waiting on it stays shut.
void SPXCameraIntroView::startScalingIconAnimation_completionBlock(const std::shared_ptr<View>& page,
                                                                   std::function<void()> completion) {
    auto row = iconRow(page);
    const auto icons = row ? row->subviews() : std::vector<std::shared_ptr<View>>{};
    for (std::size_t i = 0; i < icons.size(); ++i) {
        auto icon = icons[i];
        const bool last = i + 1 == icons.size();
        View::animateWithDuration_delay_options_animations_completion(
            0.15, 0.075 * static_cast<double>(i), platform::ui::kViewAnimationOptionCurveEaseIn,
            [icon] {
                icon->setTransform(platform::graphics::AffineTransform::makeScale(1.2f, 1.2f));
                icon->setAlpha(1);
            },
            [icon, last, completion](bool finished) {
                if (!finished) return;  // an interrupted step ends the chain
                View::animateWithDuration_delay_options_animations_completion(
                    0.15, 0, platform::ui::kViewAnimationOptionCurveEaseOut,
                    [icon] { icon->setTransform(platform::graphics::AffineTransform::identity()); },
                    [last, completion](bool done) {
                        if (done && last && completion) completion();
                    });
            });
    }
}

// Makes the icons transparent again on pages out of view, so that they pop in afresh on the next
// visit.
void SPXCameraIntroView::hideIconViewsInIntroView(const std::shared_ptr<View>& page) {
    if (auto row = iconRow(page)) {
        for (const auto& icon : row->subviews()) icon->setAlpha(0);
    }
}

// The number is recorded even before the dots exist. An index without a dot, such as 3, leaves all
// three translucent.
void SPXCameraIntroView::showPageMarkAtPageIndex(int page) {
    currentPageMark_ = page;
    if (!pageIndicatorView_) return;
    for (int i = 0; i < 3; ++i) {
        if (auto dot = pageIndicatorView_->viewWithTag(kFirstPageMarkTag + i)) dot->setBackgroundColor(Color::white(1, 0.5f));
    }
    // The page's dot fills in.
    if (auto dot = pageIndicatorView_->viewWithTag(kFirstPageMarkTag + page)) {
        View::animateWithDuration_animations_completion(0.4, [dot] { dot->setBackgroundColor(Color::white(1)); }, nullptr);
    }
}

// Reorders siblings in the superview, so the top menu must share the intro's parent. Showing puts
// the menu above the sheets; hiding raises the intro over it, leaving the menu to be seen through
// the sheet or its hole. Before the intro is added to a parent this does nothing.
void SPXCameraIntroView::showTopMenuView(bool show) {
    auto parent = superview();
    if (!parent) return;
    if (show) {
        if (auto top = topMenuView_.lock()) parent->bringSubviewToFront(top);
    } else {
        parent->bringSubviewToFront(std::static_pointer_cast<View>(shared_from_this()));
    }
}

// Exact comparison works because a page at rest sits on a whole multiple of the width. A drag that
// catches the view between pages matches no case and leaves the spotlights alone.
void SPXCameraIntroView::scrollViewWillBeginDragging(platform::ui::ScrollView& scroll) {
    const float x = scroll.contentOffset().x, P = portraitWidth();
    if (x == 0) startFirstAnimation(false);
    else if (x == P) startSecondAnimation(false);
    else if (x == 2 * P) showPageMarkAtPageIndex(2);
}

void SPXCameraIntroView::scrollViewDidScroll(platform::ui::ScrollView& scroll) {
    // Covers the top menu as soon as any of the first page comes into view. Between pages two and
    // three the offset stays at or above one width, so the menu keeps its place in front.
    if (scroll.contentOffset().x < portraitWidth()) showTopMenuView(false);
}

void SPXCameraIntroView::scrollViewDidEndDragging_willDecelerate(platform::ui::ScrollView& scroll, bool decelerate) {
    // Without deceleration the end-of-deceleration callback doesn't follow, so the settling work
    // is started from here.
    if (!decelerate) scrollViewDidEndDecelerating(scroll);
}

// An animated offset change ends with this callback, which brings the snap below back to the
// settling code for a second pass.
void SPXCameraIntroView::scrollViewDidEndScrollingAnimation(platform::ui::ScrollView& scroll) { scrollViewDidEndDecelerating(scroll); }

// Runs when the scroll view comes to rest, by whichever route. It first makes sure a page is
// aligned, then resets the neighbouring pages and starts the one in view.
void SPXCameraIntroView::scrollViewDidEndDecelerating(platform::ui::ScrollView& scroll) {
    const float x = scroll.contentOffset().x, W = frame().size.width, P = portraitWidth();
    const float page = std::floor(x / W);
    // Snaps back to the page on the left: at 350 with a 320-point width, floor gives page 1 and
    // the view glides to 320. Returning here keeps the page work from starting until that glide
    // has ended.
    if (x != page * W) {
        scroll.setContentOffset_animated({page * W, 0}, true);
        return;
    }
    std::weak_ptr<SPXCameraIntroView> weak = std::static_pointer_cast<SPXCameraIntroView>(shared_from_this());
    if (x == 0) {
        hideIconViewsInIntroView(secondIntroView_);
        showPageMarkAtPageIndex(0);
        startScalingIconAnimation_completionBlock(firstIntroView_, [weak] {
            if (auto self = weak.lock()) self->startFirstAnimation(true);
        });
    } else if (x == P) {
        hideIconViewsInIntroView(firstIntroView_);
        hideIconViewsInIntroView(thirdIntroView_);
        // Undoes the covering done while scrolling in from the first page.
        showTopMenuView(true);
        showPageMarkAtPageIndex(1);
        startScalingIconAnimation_completionBlock(secondIntroView_, [weak] {
            if (auto self = weak.lock()) self->startSecondAnimation(true);
        });
    } else if (x == 2 * P) {
        hideIconViewsInIntroView(firstIntroView_);
        hideIconViewsInIntroView(secondIntroView_);
        // No completion is passed because the third page has no spotlight to open.
        startScalingIconAnimation_completionBlock(thirdIntroView_, nullptr);
        showPageMarkAtPageIndex(2);
    } else if (x == 3 * P) {
        // The top menu gets its touches back before the delegate hears of the end. The intro
        // doesn't remove itself here, and with no delegate left the menu is still released.
        if (auto top = topMenuView_.lock()) top->setUserInteractionEnabled(true);
        if (auto target = delegate_.lock()) target->cameraIntroViewDidEndScroll(*this);
    }
}
