// KXEndTopMenuBarView: the older picker's photo viewer top bar: the back button (or, presented with
// a check box, the close cross) on the left,
// the position text ("501 / 1,500") in the middle, and on the right the check box (multiple
// selection) or the close button. Taps go to its delegate, the viewer. Main thread.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class KXEndTopMenuBarViewDelegate {
public:
    virtual ~KXEndTopMenuBarViewDelegate() = default;
    virtual void didTapLeftButtonInMenuBar(platform::ui::Button* sender) = 0;
    virtual void didTapRightButtonInMenuBar(platform::ui::Button* sender) = 0;
};

class KXEndTopMenuBarView : public platform::ui::View {
public:
    static constexpr float kHeight = 44;

    // presented: the viewer is presented over the picker (the configuration's presentation style 0).
    static std::shared_ptr<KXEndTopMenuBarView> initWithFrame_delegate_multipleSelection(
        const platform::graphics::Rect& frame, std::weak_ptr<KXEndTopMenuBarViewDelegate> delegate, bool multiple,
        bool presented);
    explicit KXEndTopMenuBarView(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "KXEndTopMenuBarView"; }

    void setTitle(const std::string& title);
    // Only the bar's shown buttons take touches: a tap on the rest of the bar (the position text
    // included) reaches the photo below, whose single tap hides and shows the bars.
    bool pointInside_withEvent(platform::graphics::Point point, platform::ui::Event* event) override;
    const std::shared_ptr<platform::ui::Button>& leftButton() const { return leftButton_; }
    const std::shared_ptr<platform::ui::Button>& rightButton() const { return rightButton_; }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }

private:
    std::shared_ptr<platform::ui::Button> leftButton_;
    std::shared_ptr<platform::ui::Button> rightButton_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
};
