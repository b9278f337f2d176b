// The photo viewer's two bars: the top bar (back, the position text such as "3/12", and the
// check box in multi-select or close in single select) and the bottom bar (info, share when the
// pick skips cropping, trash when the photo can be deleted and the pick is single, and the select
// button). The bars build and place their buttons; the viewer binds the actions. A transparent
// bottom bar still hands touches on the info button's place to it. Main thread.
// Tests: tests/gallery/SPXGalleryPhotoViewerTest.cpp
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class SPXGalleryPhotoNavigationBar : public platform::ui::View {
public:
    static constexpr double kHeight = 44;
    // initWithPhotoViewController: with the viewer's view width.
    static std::shared_ptr<SPXGalleryPhotoNavigationBar> create(double width);
    explicit SPXGalleryPhotoNavigationBar(double width);
    std::string className() const override { return "SPXGalleryPhotoNavigationBar"; }

    const std::shared_ptr<platform::ui::Label>& indexLabel() const { return indexLabel_; }
    const std::shared_ptr<platform::ui::Button>& leftButton() const { return leftButton_; }
    const std::shared_ptr<platform::ui::Button>& rightButton() const { return rightButton_; }
    // Multi-select only: the check box takes the state; animated, it pulses (selected: 0.8 over
    // 0.15 s, 1.2 over 0.1 s, back to 1 over 0.1 s; unselected: 0.8 over 0.15 s, 1 over 0.25 s).
    void updateCheckButtonSelected_Animated(bool selected, bool animated);

private:
    void build(double width);
    std::shared_ptr<platform::ui::Label> indexLabel_;
    std::shared_ptr<platform::ui::Button> leftButton_;
    std::shared_ptr<platform::ui::Button> rightButton_;
};

class SPXGalleryPhotoMenuBar : public platform::ui::View {
public:
    static constexpr double kHeight = 51;
    // initWithFrame:canDelete: (the bar keeps the frame's origin and width, its own height).
    static std::shared_ptr<SPXGalleryPhotoMenuBar> create(const platform::graphics::Rect& frame, bool canDelete);
    explicit SPXGalleryPhotoMenuBar(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXGalleryPhotoMenuBar"; }

    const std::shared_ptr<platform::ui::Button>& infoButton() const { return infoButton_; }
    const std::shared_ptr<platform::ui::Button>& shareButton() const { return shareButton_; }
    const std::shared_ptr<platform::ui::Button>& trashButton() const { return trashButton_; }
    const std::shared_ptr<platform::ui::Button>& selectButton() const { return selectButton_; }
    // The select button's title carries the number of chosen photos.
    void updateBadgeAnimated(bool animated);

    std::shared_ptr<platform::ui::View> hitTest_withEvent(platform::graphics::Point point,
                                                          platform::ui::Event* event) override;

private:
    void build(bool canDelete);
    std::shared_ptr<platform::ui::Button> infoButton_;
    std::shared_ptr<platform::ui::Button> shareButton_;
    std::shared_ptr<platform::ui::Button> trashButton_;
    std::shared_ptr<platform::ui::Button> selectButton_;
    std::string selectTitle_;
};
