/*
 * Moves a set of recognizers between views as a unit, remembering the carrying view weakly so that
 * one already destroyed is skipped.
 */
#include "editkit/SPXGestureList.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

void SPXGestureList::setView(const std::shared_ptr<platform::ui::View>& view) {
    auto current = view_.lock();
    // An expired view locks to null, so passing null then also returns here.
    if (current == view) return;
    if (current)
        for (const auto& recognizer : recognizers_) current->removeGestureRecognizer(recognizer);
    view_ = view;
    if (view)
        for (const auto& recognizer : recognizers_) view->addGestureRecognizer(recognizer);
}

void SPXGestureList::removeView() {
    if (auto current = view_.lock())
        for (const auto& recognizer : recognizers_) current->removeGestureRecognizer(recognizer);
    view_.reset();
}

void SPXGestureList::setEnabled(bool enabled) {
    for (const auto& recognizer : recognizers_) recognizer->setEnabled(enabled);
}
