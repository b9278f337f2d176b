// SPXCollageFreeDetailMenuView: the customise menu of a free collage: Background, Border, Shadow
// and Undo. The first three open the colour panel in its free modes (2, 3, 4); each panel close
// after a change pushes a snapshot of the collage style, so Undo steps back through the changes
// to the style before the first one. Border and Shadow need a photo: while disabled a tap shows
// the add-photo hint over them. Every change goes to the delegate, the collage mode controller.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "collage/SPXCollageBaseMenuView.h"
#include "collage/SPXCollageDetailColorMenuView.h"

namespace platform::ui {
class Button;
}
class SPXCollageFreeDetailMenuView;
class SPXCollagePropertyManager;

// Reports the menu's changes through pure virtual calls, so an implementing class must define
// every one of them before it can be created. Where a colour is std::optional, std::nullopt is a
// legal argument, so test it before reading the value.
class SPXCollageFreeDetailMenuViewDelegate {
public:
    using Color = platform::graphics::Color;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Menu = SPXCollageFreeDetailMenuView;
    virtual ~SPXCollageFreeDetailMenuViewDelegate() = default;
    virtual void freeDetailMenuView_willShowHideColorMenuView(Menu& menu, bool show) = 0;
    virtual void freeDetailMenuView_didChangedBorderWidth(Menu& menu, float width) = 0;
    virtual void freeDetailMenuView_didChangedRoundness(Menu& menu, float roundness) = 0;
    // The panel reports a background colour as a plain Color, while this call takes an optional
    // one. An implementer therefore cannot assume that a colour is present.
    virtual void freeDetailMenuView_didChangedBackgroundColor_withIndex(Menu& menu, const std::optional<Color>& color,
                                                                        int index) = 0;
    virtual void freeDetailMenuView_didChangedBackgroundImage(Menu& menu, const ImagePtr& image) = 0;
    virtual void freeDetailMenuView_didChangedBorderColor_withIndex(Menu& menu, const std::optional<Color>& color,
                                                                    int index) = 0;
    virtual void freeDetailMenuView_didChangedFreeShadowColor(Menu& menu, const std::optional<Color>& color) = 0;
    virtual void freeDetailMenuView_didChangedFreeShadowOffset(Menu& menu, platform::graphics::Size offset) = 0;
    virtual void freeDetailMenuView_didChangedFreeShadowOpacity(Menu& menu, float opacity) = 0;
    virtual void freeDetailMenuView_didChangedFreeShadowRadius(Menu& menu, float radius) = 0;
    virtual void freeDetailMenuViewDidTapAlbumButton(Menu& menu) = 0;
    virtual void freeDetailMenuView_saveLastChangedBackgroundImage(Menu& menu, const ImagePtr& image) = 0;
};

// Stands between the colour panel and the delegate: it is a view and also the panel's delegate, so
// the panel reports to this class and the delegate interface never mentions the panel. A new kind
// of panel change therefore needs a method in both interfaces.
class SPXCollageFreeDetailMenuView : public SPXCollageBaseMenuView, public SPXCollageDetailColorMenuViewDelegate {
public:
    using Color = platform::graphics::Color;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    using Panel = SPXCollageDetailColorMenuView;

    using SPXCollageBaseMenuView::SPXCollageBaseMenuView;
    std::string className() const override { return "SPXCollageFreeDetailMenuView"; }

    // Stores a weak reference, so the menu does not keep its delegate alive and the caller must
    // own it elsewhere. A second call replaces the first delegate, and a null pointer leaves the
    // menu without one.
    void setDelegate(const std::shared_ptr<SPXCollageFreeDetailMenuViewDelegate>& delegate) { delegate_ = delegate; }
    // The four buttons at x g + 1, 2g + 48, 3g + 95, 4g + 142 (g = (P - 190) / 5), Undo disabled.
    void initView() override;
    void updateMenuText() override;

    void tapBackgroundButton();
    void tapBorderButton();
    void tapShadowButton();
    void tapUndoButton();
    void addColorMenuView(std::int32_t mode);
    void showColorMenuView_animated(bool show, bool animated);
    void enableBorderShadowButton(bool enabled);
    void showTooltipForAddingPhoto(const ButtonPtr& button);
    void updatePhotoThumb(const ImagePtr& image);

    // These getters return references to the members, not copies. A reference is valid only while
    // the menu lives and shows a later reassignment, so copy the shared pointer to hold on to one
    // particular view. The pointers are null until something assigns them.
    const ButtonPtr& backgroundButton() const { return backgroundButton_; }
    const ButtonPtr& borderButton() const { return borderButton_; }
    const ButtonPtr& borderTooltipButton() const { return borderTooltipButton_; }
    const ButtonPtr& shadowButton() const { return shadowButton_; }
    const ButtonPtr& shadowTooltipButton() const { return shadowTooltipButton_; }
    const ButtonPtr& undoButton() const { return undoButton_; }
    const std::shared_ptr<Panel>& colorMenuView() const { return colorMenuView_; }
    // Gives access to the live stack. Adding or removing a snapshot can invalidate iterators and
    // element references, so copy the vector before a loop that may lead to a change.
    const std::vector<std::shared_ptr<SPXCollagePropertyManager>>& undoStack() const { return undoStack_; }
    bool isBorderColorPickerMode() const { return isBorderColorPickerMode_; }

    // ---- The colour panel's reports ----
    void detailColorMenuView_didTapCloseButton(Panel& panel) override;
    void detailColorMenuView_didChangedBackgroundColor_withIndex(Panel& panel, const Color& color, int index) override;
    void detailColorMenuView_didChangedBackgroundImage(Panel& panel, const ImagePtr& image) override;
    void detailColorMenuView_didChangedBorderColor_withIndex(Panel& panel, const std::optional<Color>& color,
                                                             int index) override;
    void detailColorMenuView_didChangeFreeBorderWidth(Panel& panel, float value) override;
    void detailColorMenuView_didChangeFreeRoundness(Panel& panel, float value) override;
    void detailColorMenuView_didChangedFreeShadowColor(Panel& panel, const std::optional<Color>& color) override;
    void detailColorMenuView_didChangedFreeShadowOffset(Panel& panel, platform::graphics::Size offset) override;
    void detailColorMenuView_didChangedFreeShadowOpacity(Panel& panel, float opacity) override;
    void detailColorMenuView_didChangedFreeShadowRadius(Panel& panel, float radius) override;
    void detailColorMenuViewDidEndedFreeShadowOffset(Panel& panel) override;
    void detailColorMenuViewDidTapAlbumButton(Panel& panel) override;

private:
    std::shared_ptr<SPXCollagePropertyManager> propertyManager() const;
    void openPanel(std::int32_t subMenuMode);
    void considerShadowSmartTooltip();

    ButtonPtr backgroundButton_, borderButton_, borderTooltipButton_, shadowButton_, shadowTooltipButton_, undoButton_;
    std::shared_ptr<Panel> colorMenuView_;
    ImagePtr photoThumbImage_;
    // Holds shared pointers, so copying the vector does not copy the styles. An entry has to be an
    // object of its own: if it were the live manager, later edits would alter it too and there
    // would be no older style to return to.
    std::vector<std::shared_ptr<SPXCollagePropertyManager>> undoStack_;
    // Starts at 0, which is none of the free modes 2, 3 and 4.
    std::int32_t subMenuMode_ = 0;
    // Lock and test it at each use, as the delegate can be gone by the time the panel reports.
    std::weak_ptr<SPXCollageFreeDetailMenuViewDelegate> delegate_;
    bool isBackgroundColorPickerMode_ = false;
    bool isBorderColorPickerMode_ = false;
    bool isShadowColorPickerMode_ = false;
};
