// KXEndMenuBarView: the older picker's photo viewer bottom bar, 50 points high: the select
// (attach) button that finishes the pick, with the number of picked items on it for a multiple
// pick; at its left the info button (configurations without the edit group) or the edit group
// (the edit button over its pressed background and the rotate button), the share button
// of skip-crop configurations and the trash button (iOS 8 and later, single selection, and only
// while the viewer browses an album; the viewer removes it otherwise); with the configuration's
// usingSendToVomoAlbum, the send-to-album button left of the select button, carrying the same
// count as the select button in a multiple pick. Made through the class registry by the configuration's name for "KXEndMenuBarView".
// Main thread.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class KXEndMenuBarViewDelegate {
public:
    virtual ~KXEndMenuBarViewDelegate() = default;
    virtual void didSelectedSelectButton(platform::ui::Button* sender) = 0;
    virtual void didTapShareButton(platform::ui::Button*) {}
    virtual void didSelectedInfoButton(platform::ui::Button*) {}
    virtual void didSelectedTrashButton(platform::ui::Button*) {}
    virtual void didSelectedEditButton(platform::ui::Button*) {}
    virtual void didSelectedRotateButton(platform::ui::Button*) {}
    virtual void didSelectSendToVomoAlbumButton(platform::ui::Button*) {}
};

class KXEndMenuBarView : public platform::ui::View {
public:
    static constexpr float kHeight = 50;

    explicit KXEndMenuBarView(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "KXEndMenuBarView"; }
    static void registerClass();
    // The configured class (or this one), set up for the viewer.
    static std::shared_ptr<KXEndMenuBarView> make(const std::string& className, const platform::graphics::Rect& frame,
                                                  bool isMultipleSelection, std::weak_ptr<KXEndMenuBarViewDelegate> delegate);
    virtual void initWithFrame_isMultipleSelection_delegate(bool isMultipleSelection,
                                                            std::weak_ptr<KXEndMenuBarViewDelegate> delegate);

    // The reduced bar: background, select and share buttons only, no count (a single pick); the
    // caller titles the select button (setSelectTitle) as for the full bar.
    void initWithFrame_delegate(std::weak_ptr<KXEndMenuBarViewDelegate> delegate);

    virtual void setCheckedBadgeCount_animated(std::uint32_t count, bool animated);
    // The viewer's language-dependent title of the select button.
    virtual void setSelectTitle(const std::string& title);
    // The share button (skip-crop configurations): at the bar's left, sending didTapShareButton.
    void addShareButton();
    // The info button at x 5, vertically centred, 42 points square.
    void addInfoButton();
    // The trash button right of the info and share buttons; only once.
    void addTrashButton();
    void removeTrashButton();
    // The send-to-album button: 59 points left of the select button's left edge, 48 by 42, its
    // green background ("green_bt", "green_bt_tap", stretchable at 8, 7) and image "icon_album"
    // from the bundle, sending didSelectSendToVomoAlbumButton; in a multiple pick with its count
    // badge at its right edge. Only once.
    void addSendToVomoAlbumButton(const std::string& bundleName);
    const std::shared_ptr<platform::ui::Button>& sendToVomoAlbumButton() const { return sendToVomoAlbumButton_; }
    const std::shared_ptr<platform::ui::Label>& albumBadgeLabel() const { return albumBadgeLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& albumBadgeView() const { return albumBadgeView_; }
    // The edit group of edit-mode configurations, images from the configuration's bundle: the
    // pressed background (0 wide), the edit button at x 10 and the rotate button 22 points right
    // of it. Only once.
    void addEditButtons(const std::string& bundleName);
    // The edit button's selected image ("icon_photoedit02_tab2" for mode 1, "icon_photoedit02_tab"
    // otherwise) and its selected state.
    void setModeOfEditButton_edited(int mode, bool edited);
    // Pressed (with the edit group shown): the bar's background starts 53 points in and the
    // pressed background takes the 53 points at the left; otherwise the background fills the bar.
    void setEditButtonPressed(bool pressed);
    const std::shared_ptr<platform::ui::Button>& editButton() const { return editButton_; }
    const std::shared_ptr<platform::ui::Button>& rotateButton() const { return rotateButton_; }
    const std::shared_ptr<platform::ui::ImageView>& editButtonBGImageView() const { return editButtonBGImageView_; }
    const std::shared_ptr<platform::ui::View>& backgroundView() const { return bgView_; }
    const std::shared_ptr<platform::ui::Button>& infoButton() const { return infoButton_; }
    const std::shared_ptr<platform::ui::Button>& trashButton() const { return trashButton_; }
    // A point inside the info button goes to it even where it reaches beyond the bar.
    std::shared_ptr<platform::ui::View> hitTest_withEvent(platform::graphics::Point point, platform::ui::Event* event) override;
    const std::shared_ptr<platform::ui::Button>& shareButton() const { return shareButton_; }
    const std::shared_ptr<platform::ui::Button>& selectButton() const { return selectButton_; }
    // The count of a multiple pick (nullptr for a single pick): label over its badge image, 25
    // points wide at W - 27 up to 9, 34 wide at W - 36 from 10; a change bounces it when animated.
    const std::shared_ptr<platform::ui::Label>& badgeLabel() const { return badgeLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& checkedBadgeView() const { return checkedBadgeView_; }

protected:
    std::weak_ptr<KXEndMenuBarViewDelegate> delegate() const { return delegate_; }

private:
    // A hidden count badge: its background and its label over it.
    void makeBadge(const platform::graphics::Rect& frame, std::shared_ptr<platform::ui::ImageView>& background,
                   std::shared_ptr<platform::ui::Label>& label);

    bool isMultipleSelection_ = false;
    std::shared_ptr<platform::ui::View> bgView_;
    std::shared_ptr<platform::ui::ImageView> editButtonBGImageView_;
    std::shared_ptr<platform::ui::Button> editButton_;
    std::shared_ptr<platform::ui::Button> rotateButton_;
    std::string bundleName_;
    std::shared_ptr<platform::ui::Button> selectButton_;
    std::shared_ptr<platform::ui::ImageView> checkedBadgeView_;
    std::shared_ptr<platform::ui::Label> badgeLabel_;
    std::shared_ptr<platform::ui::Button> shareButton_;
    std::shared_ptr<platform::ui::Button> infoButton_;
    std::shared_ptr<platform::ui::Button> trashButton_;
    std::shared_ptr<platform::ui::Button> sendToVomoAlbumButton_;
    std::shared_ptr<platform::ui::ImageView> albumBadgeView_;
    std::shared_ptr<platform::ui::Label> albumBadgeLabel_;
    std::uint32_t count_ = 0;
    std::weak_ptr<KXEndMenuBarViewDelegate> delegate_;
};
