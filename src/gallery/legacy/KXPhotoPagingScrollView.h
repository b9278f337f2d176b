// KXPhotoPagingScrollView: the horizontally paging view that holds the older viewer's pages; while
// disableSetContentOffset is on it refuses offset changes back to x = 0 (the picker root turns it
// on so that a layout pass cannot throw the viewer back to its first page).
// Main thread. Tests: tests/gallery/legacy/KXPhotoPageTest.cpp
#pragma once

#include "platform/ui/ScrollView.h"

class KXPhotoPagingScrollView : public platform::ui::ScrollView {
public:
    std::string className() const override { return "KXPhotoPagingScrollView"; }
    bool disableSetContentOffset() const { return disableSetContentOffset_; }
    void setDisableSetContentOffset(bool disable) { disableSetContentOffset_ = disable; }
    void setContentOffset(platform::graphics::Point offset) override;

private:
    bool disableSetContentOffset_ = false;
};
