// SPXCollagePopupMenu: the small arrow menu of the collage editor: a body with a short list of
// actions (camera, album, reset, flip, crop, delete, restore, by type) and an arrow pointing at
// the tapped point. It covers the whole screen while shown, switches off the enabled gesture
// recognisers of its superview (the editor's root view) and switches exactly those on again
// when it closes. A row reports to the delegate and closes the menu at once; a touch anywhere
// else closes it with a 0.3 s fade. Built once by its user and reused; hidden means alpha 0.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class GestureRecognizer;
class ImageView;
}  // namespace platform::ui

class SPXCollagePopupMenu;

enum SPXCollagePopupMenuType : std::int32_t {
    SPXCollagePopupMenuTypePlus = 1,
    SPXCollagePopupMenuTypeBlankPic = 2,
    SPXCollagePopupMenuTypeGridPic = 3,
    SPXCollagePopupMenuTypeFreePic = 4,
};

enum SPXCollagePopupArrowDirection : std::int32_t {
    SPXCollagePopupArrowDirectionNone = 0,
    SPXCollagePopupArrowDirectionTop = 1,
    SPXCollagePopupArrowDirectionBottom = 2,
    SPXCollagePopupArrowDirectionLeft = 3,
    SPXCollagePopupArrowDirectionRight = 4,
};

// All optional; each receives the menu.
class SPXCollagePopupMenuDelegate {
public:
    virtual ~SPXCollagePopupMenuDelegate() = default;
    virtual void collagePopupMenuDidTapCamera(SPXCollagePopupMenu& menu) { (void)menu; }
    virtual void collagePopupMenuDidTapAlbum(SPXCollagePopupMenu& menu) { (void)menu; }
    virtual void collagePopupMenuDidTapReset(SPXCollagePopupMenu& menu) { (void)menu; }
    virtual void collagePopupMenuDidTapFlip(SPXCollagePopupMenu& menu) { (void)menu; }
    virtual void collagePopupMenuDidTapCrop(SPXCollagePopupMenu& menu) { (void)menu; }
    virtual void collagePopupMenuDidTapDelete(SPXCollagePopupMenu& menu) { (void)menu; }
    virtual void collagePopupMenuDidTapRestore(SPXCollagePopupMenu& menu) { (void)menu; }
};

class SPXCollagePopupMenu : public platform::ui::View {
public:
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;

    explicit SPXCollagePopupMenu(std::int32_t type);
    // initWithType: the menu of that type, hidden; a type outside 1-4 gives an empty menu.
    static std::shared_ptr<SPXCollagePopupMenu> initWithType(std::int32_t type);
    std::string className() const override { return "SPXCollagePopupMenu"; }

    void setDelegate(const std::shared_ptr<SPXCollagePopupMenuDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXCollagePopupMenuDelegate> delegate() const { return delegate_.lock(); }

    // Shows the menu against point (in parent's coordinates), fading in over 0.3 s when animated.
    void show_parent_animated(Point point, const std::shared_ptr<platform::ui::View>& parent, bool animated);
    void hide(bool animated);
    // YES exactly at alpha 1 (a fading menu is not shown).
    bool isShow() const;
    // Places the body and the arrow for the point (see the class comment of the .cpp).
    void adjustFrame_parent(Point point, const std::shared_ptr<platform::ui::View>& parent);

    std::int32_t modeType() const { return modeType_; }
    std::int32_t arrowDirection() const { return arrowDirection_; }
    Rect bodyRect() const { return bodyRect_; }
    const std::shared_ptr<platform::ui::ImageView>& arrowImage() const { return arrowImage_; }
    // The row buttons, top to bottom.
    std::vector<std::shared_ptr<platform::ui::Button>> rowButtons();

    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

private:
    struct Row;
    const std::vector<Row>& rows() const;
    // Measures the texts: bodyRect = (0, 0, W, 37n + 11), W = max(120, text width + 56).
    void setupBodyRect();
    void setupViews();
    // Re-fits the widths of the built views to bodyRect.
    void updateWidths();
    void handleRow(std::size_t index);

    std::shared_ptr<platform::ui::ImageView> arrowImage_;
    std::vector<std::weak_ptr<platform::ui::GestureRecognizer>> enabledGestureRecognizers_;
    std::int32_t modeType_ = 0;
    std::int32_t arrowDirection_ = SPXCollagePopupArrowDirectionNone;
    Rect bodyRect_{};
    std::weak_ptr<SPXCollagePopupMenuDelegate> delegate_;
};
