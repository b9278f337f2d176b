// platform::ui::CollectionReusableView: stands in for the phone's reusable view of a collection
// view (UICollectionReusableView): a supplementary view (a section header or footer) or, through
// CollectionViewCell, a cell; handed out again by its reuse identifier.
// Main thread only. Tests: tests/platform/ui/CollectionViewTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

class CollectionViewLayoutAttributes;

class CollectionReusableView : public View {
public:
    CollectionReusableView();
    explicit CollectionReusableView(const Rect& frame);
    ~CollectionReusableView() override;

    // Set by the collection view when it makes the view for a registered identifier.
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }

    // Called before the view is handed out again; the default does nothing.
    virtual void prepareForReuse() {}
    // Puts the view where the attributes say (frame, alpha, transform, hidden, z-index as the
    // layer's z position); subclasses that override it call the base.
    virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes);

private:
    std::string reuseIdentifier_;
};

}  // namespace platform::ui
