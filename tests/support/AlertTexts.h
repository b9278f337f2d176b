// What the app's custom alerts now shown say: the texts of the labels inside an alert box (its
// title and message, not its buttons' words) in any window, frontmost window last. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/SPXCustomAlertView.h"

namespace snapora::testing {

inline std::vector<std::string> shownAlertTexts() {
    std::vector<std::string> texts;
    std::function<void(const platform::ui::View&)> collect = [&](const platform::ui::View& view) {
        if (const auto* label = dynamic_cast<const platform::ui::Label*>(&view); label && !label->text().empty())
            texts.push_back(label->text());
        if (dynamic_cast<const platform::ui::Button*>(&view)) return;
        for (const auto& child : view.subviews()) collect(*child);
    };
    for (const auto& window : platform::ui::Application::sharedApplication().windows())
        for (const auto& view : window->subviews())
            if (std::dynamic_pointer_cast<SPXCustomAlertView>(view)) collect(*view);
    return texts;
}

}  // namespace snapora::testing
