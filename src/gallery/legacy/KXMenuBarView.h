// KXMenuBarView: the older picker's bottom bar on the album list and the thumbnails screen while
// several items can be picked: the attach button (finishes with the selection; disabled while
// nothing is picked) and the count badge (tags 7003 and 7004). The screens make it through the
// class registry by the configuration's name for "KXMenuBarView", so the host's subclasses (the
// collage bar, the photo-stamp History bar) are made in its place; a subclass builds its own
// content in initWithFrame_delegate and places itself in setCheckedBadgeCount.
// With isSupportedTakingPhoto the camera button stands at the bar's left and keeps the bar on
// screen while nothing is picked: with nothing picked it opens the system picker at once, with a
// selection it first asks whether to drop it ("gallery_yes" goes on, "gallery_no" keeps it).
// With usingInstantView (several items) the instant button at the bar's left slides the drawer of
// the picks (KXInstantViewController) up over the screen, under a dimming view; pressed again,
// or the drawer's handle, slides it away (0.3 s each way; the button ignores touches meanwhile).
// Main thread.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class KXBaseViewController;
class KXInstantViewController;

class KXMenuBarView : public platform::ui::View, public platform::ui::AlertViewDelegate {
public:
    static constexpr float kHeight = 50;
    static constexpr int kBadgeTag = 7003;
    static constexpr int kCountLabelTag = 7004;

    explicit KXMenuBarView(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "KXMenuBarView"; }
    static void registerClass();
    // The configured class (or this one), built for the screen.
    static std::shared_ptr<KXMenuBarView> make(const std::string& className, const platform::graphics::Rect& frame,
                                               const std::shared_ptr<KXBaseViewController>& screen);

    virtual void initWithFrame_delegate(const std::shared_ptr<KXBaseViewController>& screen);
    // Shows the count, enables or disables attach, and places the bar and the table.
    virtual void setCheckedBadgeCount_tableView_animated(std::uint32_t count, platform::ui::TableView* tableView, bool animated);
    virtual void manipulateFrameForTableView_showingMenuOrNot_animated(platform::ui::TableView* tableView, bool show,
                                                                       bool animated);
    void didSelectedAttachButton();
    // The preview form: the viewer opens over the selection at its first photo.
    void didSelectedDoneButton();
    void didSelectedCameraButton();
    void didSelectedInstantButton();
    void closeInstantViewController();
    // The camera confirmation's answer: any button but cancel opens the system picker.
    void alertView_didDismissWithButtonIndex(platform::ui::AlertView& alertView, int buttonIndex) override;

    std::shared_ptr<KXBaseViewController> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<platform::ui::Button>& attachButton() const { return attachButton_; }
    const std::shared_ptr<platform::ui::Label>& checkedBadgeLabel() const { return checkedBadgeLabel_; }
    // nullptr unless the configuration allows taking photos.
    const std::shared_ptr<platform::ui::Button>& cameraButton() const { return cameraButton_; }
    const std::shared_ptr<platform::ui::Button>& instantButton() const { return instantButton_; }
    const std::shared_ptr<KXInstantViewController>& instantViewController() const { return instantViewController_; }
    // The confirmation on screen, nullptr when none was asked.
    std::shared_ptr<platform::ui::AlertView> cameraAlert() const { return cameraAlert_.lock(); }
    bool isMultiSelection() const { return isMultiSelection_; }
    const std::optional<std::string>& tapsyAreaId() const { return tapsyAreaId_; }
    void setTapsyAreaId(std::optional<std::string> id) { tapsyAreaId_ = std::move(id); }

protected:
    void setDelegate(const std::shared_ptr<KXBaseViewController>& screen) { delegate_ = screen; }
    void setIsMultiSelection(bool flag) { isMultiSelection_ = flag; }

    // Built by initWithFrame_delegate, or by a subclass's own construction.
    std::shared_ptr<platform::ui::Button> attachButton_;
    std::shared_ptr<platform::ui::ImageView> checkedBadgeView_;
    std::shared_ptr<platform::ui::Label> checkedBadgeLabel_;
    std::uint32_t count_ = 0;

private:
    std::weak_ptr<KXBaseViewController> delegate_;
    std::shared_ptr<platform::ui::Button> cameraButton_;
    std::shared_ptr<platform::ui::Button> instantButton_;
    std::shared_ptr<KXInstantViewController> instantViewController_;
    std::weak_ptr<platform::ui::AlertView> cameraAlert_;
    bool isMultiSelection_ = false;
    std::optional<std::string> tapsyAreaId_;
};
