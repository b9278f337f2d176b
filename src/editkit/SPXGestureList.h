// SPXGestureList: the gesture recognizers of an editor view that are carried by another view, the
// gesture view, rather than by the editor view itself.
//
// The list keeps its recognizers alive and holds the gesture view weakly (the editor owns it).
// Moving to a new gesture view takes every recognizer off the old one first; setting the view it
// already has does nothing, and a null view only takes them off. Main thread.
#pragma once

#include <memory>
#include <vector>

namespace platform::ui {
class GestureRecognizer;
class View;
}  // namespace platform::ui

class SPXGestureList {
public:
    using RecognizerPtr = std::shared_ptr<platform::ui::GestureRecognizer>;

    // Appends a recognizer; it joins the gesture view on the next setView.
    void add(RecognizerPtr recognizer) { recognizers_.push_back(std::move(recognizer)); }
    const std::vector<RecognizerPtr>& recognizers() const { return recognizers_; }

    void setView(const std::shared_ptr<platform::ui::View>& view);
    std::shared_ptr<platform::ui::View> view() const { return view_.lock(); }
    // Takes the recognizers off the gesture view, if it is still there, and forgets it.
    void removeView();
    void setEnabled(bool enabled);

private:
    std::vector<RecognizerPtr> recognizers_;
    std::weak_ptr<platform::ui::View> view_;
};
