/*
 * Adapts the base viewer bar to collage picking by letting the base class act and then adjusting
 * the select button, or by correcting the count passed to it. The collage's data is reached from
 * the delegate through the viewer to its library. Where a link of that chain is absent or of
 * another class, the flag is not consulted and the badge count passes unreduced.
 */
#include "gallery/legacy/SPXEndMenuBarView.h"

#include <algorithm>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "gallery/legacy/KXPhotoViewController.h"
#include "gallery/legacy/SPXAssetsLibrary.h"
#include "platform/graphics/Font.h"

using platform::graphics::Rect;

namespace {

// Gives nullptr when the delegate is gone or is not a KXPhotoViewController, so callers test the
// result.
std::shared_ptr<KXPhotoViewController> viewerOf(const std::weak_ptr<KXEndMenuBarViewDelegate>& delegate) {
    return std::dynamic_pointer_cast<KXPhotoViewController>(delegate.lock());
}

}  // namespace

void SPXEndMenuBarView::initWithFrame_isMultipleSelection_delegate(bool isMultipleSelection,
                                                                   std::weak_ptr<KXEndMenuBarViewDelegate> delegate) {
    KXEndMenuBarView::initWithFrame_isMultipleSelection_delegate(isMultipleSelection, delegate);
    const auto& select = selectButton();
    select->setImage_forState(nullptr, platform::ui::kControlStateNormal);
    select->setImage_forState(nullptr, platform::ui::kControlStateHighlighted);
    select->setTitleEdgeInsets(platform::graphics::EdgeInsets{});
    select->setContentEdgeInsets(platform::graphics::EdgeInsets{0, 15, 0, 15});
    select->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Center);
    auto viewer = viewerOf(delegate);
    auto library = viewer ? std::dynamic_pointer_cast<SPXAssetsLibrary>(viewer->assetsLibrary()) : nullptr;
    if (library && library->isEndViewDisableSelect()) {
        // Opened from the picked-photo strip: the selection is not changed here.
        if (auto top = viewer->topMenuBarView()) top->rightButton()->setHidden(true);
        library->setIsEndViewDisableSelect(false);
    }
    // The argument is ignored; the call sets the title and sizes the button to it.
    setSelectTitle({});
}

void SPXEndMenuBarView::setSelectTitle(const std::string&) {
    const std::string title = SPXLocalizedString("gallery_add");
    const float tw = static_cast<float>(
        NSStringSPXAdditions::compatibleSizeWithFont(title, platform::graphics::Font::boldSystemFontOfSize(15)).width);
    KXEndMenuBarView::setSelectTitle(title);
    const auto& select = selectButton();
    const auto frame = select->frame();
    // Set after the base call so that this frame is the one that stays. The 30 added to the
    // title's width matches the two content insets of 15. In a bar 320 wide, a title 30 wide gives
    // x = 253 and width 60, ending 7 points before the bar's right edge.
    select->setFrame(Rect(this->frame().size.width - tw - 37, frame.origin.y, tw + 30, frame.size.height));
}

void SPXEndMenuBarView::setCheckedBadgeCount_animated(std::uint32_t count, bool animated) {
    auto viewer = viewerOf(delegate());
    auto library = viewer ? std::dynamic_pointer_cast<SPXAssetsLibrary>(viewer->assetsLibrary()) : nullptr;
    // A negative earlier count is taken as 0, and the difference below is held at 0 or more: 5
    // with 2 earlier shows 3, 1 with 2 shows 0.
    const std::int64_t earlier = library ? std::max(0, library->prevSelectedAssetsCount()) : 0;
    KXEndMenuBarView::setCheckedBadgeCount_animated(
        static_cast<std::uint32_t>(std::max<std::int64_t>(0, static_cast<std::int64_t>(count) - earlier)), animated);
}
