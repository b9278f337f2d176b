#pragma once

class SPXSegmentedControl;

// SPXSegmentedControlDelegate: told when the segment set up as the beauty button is tapped (that
// segment opens a screen instead of being selected). Called on the main queue's next turn after
// the tap. Held weakly by the control.
class SPXSegmentedControlDelegate {
public:
    virtual ~SPXSegmentedControlDelegate() = default;
    virtual void segmentedControlDidTapBeauty(SPXSegmentedControl& control) = 0;
};
