// SPXStaticFrameTableView: the editor's frame strip. After the photo or its orientation changed
// it reloads and re-selects the chosen frame; when the photo was turned (rotateFrame) it keeps
// the first (or second) visible row where it was.
// Main thread. Tests: tests/frames/SPXFrameTableViewTest.cpp
#pragma once

#include "frames/SPXFrameTableView.h"

class SPXStaticFrameTableView : public SPXFrameTableView {
public:
    using SPXFrameTableView::SPXFrameTableView;
    std::string className() const override { return "SPXStaticFrameTableView"; }

    bool rotateFrame() const { return rotateFrame_; }
    void setRotateFrame(bool rotate) { rotateFrame_ = rotate; }
    void layoutFrameThumbnail();
    void selectNextFrame() {}
    void selectPrevFrame() {}

private:
    bool rotateFrame_ = false;
};
