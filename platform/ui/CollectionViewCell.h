// platform::ui::CollectionViewCell: stands in for the phone's collection view cell
// (UICollectionViewCell): a reusable view with a content view, optional background and selected
// background views, and selected and highlighted states (virtual setters that subclasses
// override; the selected background shows while either is on).
// The cell's own subviews are put in place on first use (contentView, layout, joining a
// collection view), because a view cannot hand itself out while it is constructed.
// Main thread only. Tests: tests/platform/ui/CollectionViewTest.cpp
#pragma once

#include <memory>

#include "platform/ui/CollectionReusableView.h"

namespace platform::ui {

class CollectionViewCell : public CollectionReusableView {
public:
    CollectionViewCell();
    explicit CollectionViewCell(const Rect& frame);
    ~CollectionViewCell() override;

    std::shared_ptr<View> contentView();
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    // Clears selection and highlight; subclasses that override it call the base.
    void prepareForReuse() override;
    void layoutSubviews() override;
    void willMoveToSuperview(const std::shared_ptr<View>& newSuperview) override;

private:
    void ensureParts();
    void updateSelectionLook();

    std::shared_ptr<View> contentView_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    bool partsInPlace_ = false;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace platform::ui
