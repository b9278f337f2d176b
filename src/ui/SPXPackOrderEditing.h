// SPXPackOrderEditing: what the stamp and frame pack order editors share. Each editor is a table
// of its tab's packs, always reordering, under a one-line guide; Back on the left pops (after a
// confirmation once a pack has moved), Done on the right is enabled only while the order differs
// from the opening one, and the title scrolls the list to its top. The editors keep their own
// classes, rows and state stores; these are the pieces that are the same in both.
// Main thread only. Tests: tests/decorations/SPXPostStampEditTableViewControllerTest.cpp,
// tests/frames/SPXFrameListTabsTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"

namespace platform::ui {
class Button;
class Label;
class NavigationItem;
class View;
}  // namespace platform::ui
class SPXCustomAlertView;

namespace SPXPackOrderEditing {

// The list's 45-point header, skinned as the edit tables' header, with the guide text (13 points,
// one line, shrinking to fit).
std::shared_ptr<platform::ui::View> guideHeader(const std::string& guide);

// The bar: Back (the action cancel), Done (disabled, tagged doneTag; the action done) and a
// 120 x 32 title button with the title text (the action titleTap). Answers the Done button.
// target names the editor for the buttons' bookkeeping; the actions hold it weakly themselves.
std::shared_ptr<platform::ui::Button> addBarButtons(platform::ui::NavigationItem& item,
                                                    std::weak_ptr<platform::foundation::Object> target,
                                                    const std::string& title, std::int64_t doneTag,
                                                    std::function<void()> cancel, std::function<void()> done,
                                                    std::function<void()> titleTap);

// A row's pack name, 200 x 48 at (x, 8): 17 points, dark grey with a white shadow, one line.
std::shared_ptr<platform::ui::Label> nameLabel(float x, std::int64_t tag);

// The confirmation before leaving with a changed order: the message, "alert_no_cancel" to stay
// and "alert_exit" to run leave. The caller keeps the alert.
std::shared_ptr<SPXCustomAlertView> confirmLeaving(const std::string& message, std::function<void()> leave);

// Whether the edited list holds another pack than the opened one at some place.
template <class List>
bool orderDiffers(const List& opened, const List& edited) {
    for (std::size_t i = 0; i < opened.size() && i < edited.size(); ++i)
        if (opened[i]->sectionId != edited[i]->sectionId) return true;
    return false;
}

// Moves the entry at from to to; NO (nothing moved) when either place is outside the list.
template <class List>
bool moveEntry(List& list, std::int64_t from, std::int64_t to) {
    const auto size = static_cast<std::int64_t>(list.size());
    if (from < 0 || to < 0 || from >= size || to >= size) return false;
    auto moved = list[static_cast<std::size_t>(from)];
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, moved);
    return true;
}

}  // namespace SPXPackOrderEditing
