// KXMovieMenuBarView: the bottom bar of the older picker's movie player: close at the left, the
// play/stop toggle in the middle (selected while playing), select at the right.
// Main thread; the player is held weakly.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

class KXMoviePlayerViewController;

class KXMovieMenuBarView : public platform::ui::View {
public:
    explicit KXMovieMenuBarView(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "KXMovieMenuBarView"; }
    // initWithFrame:delegate: (after construction: the bar must be owned).
    void initWithDelegate(const std::shared_ptr<KXMoviePlayerViewController>& player, const std::string& bundleName);
    void setPlayButtonStateIsPaying(bool playing) { playButton_->setSelected(playing); }

    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::ui::Button>& playButton() const { return playButton_; }
    const std::shared_ptr<platform::ui::Button>& selectButton() const { return selectButton_; }

private:
    std::shared_ptr<platform::ui::Button> closeButton_, playButton_, selectButton_;
};
