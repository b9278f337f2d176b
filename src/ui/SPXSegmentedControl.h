#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Codable.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Control.h"
#include "ui/SPXSegmentedControlDelegate.h"

namespace platform::ui {
class Button;
}
class SPXOverlyScrollView;

// SPXSegmentedControl: the row of tab buttons of the editor and the decoration pickers. One plain
// custom button per segment (tag = segment index) sits in a sideways-scrolling SPXOverlyScrollView;
// at most one segment is selected. The control draws nothing and gives its buttons no title,
// image or colour: owners skin them. Each segment carries a new mark (an image view tagged
// index + 100, hidden at first, skinned here) and may carry a warning view that the owner adds
// with the tag index + 200.
//
// Events: value-changed when setSelectedSegmentIndex changes the selection; touch-up-inside when
// it is called with the index already selected (so owners listening for value-changed only see
// nothing when the selected segment is tapped again). One segment may be made the beauty button:
// its tap is counted, marks it selected without changing the selection or sending an event, and
// tells the delegate on the main queue's next turn.
//
// Owners call setNumberOfSegments once right after creating the control with its final frame.
// Indexes outside the segments make the new-mark, warning and beauty calls do nothing.
// Main thread only; the delegate is held weakly.
class SPXSegmentedControl : public platform::ui::Control, public platform::foundation::Codable {
public:
    using Rect = platform::graphics::Rect;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;

    explicit SPXSegmentedControl(const Rect& frame = Rect());
    ~SPXSegmentedControl() override;
    std::string className() const override { return "SPXSegmentedControl"; }
    static std::shared_ptr<SPXSegmentedControl> create(const Rect& frame = Rect());
    // Keyed archive (class "SPXSegmentedControl"; the form of ui/SPXArchivedView.h): a control
    // with the archived frame and, as create() makes it, no segments, nothing selected (-1);
    // nullptr when the archive's frame is unusable.
    static std::shared_ptr<SPXSegmentedControl> initWithCoder(platform::foundation::Decoder& decoder);
    std::string archiveClassName() const override { return "SPXSegmentedControl"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    // Makes the class known to keyed unarchiving (idempotent, thread-safe).
    static void registerCodableClass();

    std::weak_ptr<SPXSegmentedControlDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<SPXSegmentedControlDelegate> delegate) { delegate_ = std::move(delegate); }
    // nullptr until setNumberOfSegments.
    const std::shared_ptr<SPXOverlyScrollView>& scrollMenuView() const { return scrollMenuView_; }
    // Segment i is element i.
    const std::vector<ButtonPtr>& buttons() const { return buttons_; }
    std::int32_t selectedIndex() const { return selectedIndex_; }
    bool buttonsFrameValid() const { return buttonsFrameValid_; }

    // ---- Segments ----
    // Makes a new scroll view of the control's frame size and the segment buttons 0 to n - 1.
    // Called again, it keeps the first n buttons (moving them into the new scroll view), drops
    // the rest and adds what is missing; a selection beyond the segments becomes -1 (with
    // value-changed).
    void setNumberOfSegments(std::int32_t count);
    std::int32_t numberOfSegments() const { return static_cast<std::int32_t>(buttons_.size()); }
    // The segment button, or nullptr for an index that is not below the number of segments
    // (a negative index taken as unsigned is such an index).
    ButtonPtr buttonAtSegmentIndex(std::size_t index) const;
    ButtonPtr textButtonAtSegmentIndex(std::size_t index) const { return buttonAtSegmentIndex(index); }

    // ---- Selection ----
    // Selects segment i (any index is stored; one outside the segments selects no button) and
    // sends value-changed, or only touch-up-inside when i is already selected.
    void setSelectedSegmentIndex(std::int32_t index);
    std::int32_t selectedSegmentIndex() const { return selectedIndex_; }
    // The same selection without any event; nothing when i is already selected.
    void setSelectedSegmentIndexWithNoEvent(std::int32_t index);

    // ---- Owners' set-up ----
    // Makes the segment the beauty button (its tap goes to didTapBeautyButton).
    void setupBeautyButtonAtIndex(std::int32_t index);
    // YES: the owner places the buttons; layoutSubviews leaves them alone.
    void setSegmentedControlButtonFrameValid(bool valid) { buttonsFrameValid_ = valid; }
    // Places each segment's new mark near the middle of its button (segment 2: centred at
    // (width - 24) / 2).
    void updateNewmarkButtons();
    void setNewMark_isShow(std::int32_t index, bool show);
    // Whether the segment's new mark is hidden; NO when it has none.
    bool isNewMarkHidden(std::int32_t index) const;
    // Shows or hides the owner's warning view of the segment; nothing when there is none.
    void setWarningIcon_isShow(std::int32_t index, bool show);

    // ---- Actions of the segment buttons ----
    void buttonTapped(platform::ui::Button& sender);
    void didTapBeautyButton(platform::ui::Button& sender);

    // Buttons of equal width ceil(W / count) over the bounds, unless buttonsFrameValid.
    void layoutSubviews() override;

    // Tags of the subviews a segment button carries.
    static constexpr std::int64_t kNewMarkTagOffset = 100;
    static constexpr std::int64_t kWarningTagOffset = 200;

private:
    ButtonPtr makeSegmentButton(std::int32_t index);
    void addButtonAction(const ButtonPtr& button, const std::string& selector,
                         void (SPXSegmentedControl::*handler)(platform::ui::Button&));
    // Steps 2 and 3 of a selection: un-select the old button, store and select the new one.
    void moveSelection(std::int32_t index);
    ButtonPtr buttonAtSignedIndex(std::int32_t index) const;
    std::shared_ptr<platform::ui::View> segmentSubview(std::int32_t index, std::int64_t tagOffset) const;

    std::weak_ptr<SPXSegmentedControlDelegate> delegate_;
    std::shared_ptr<SPXOverlyScrollView> scrollMenuView_;
    std::vector<ButtonPtr> buttons_;
    std::int32_t selectedIndex_ = -1;
    bool buttonsFrameValid_ = false;
};
