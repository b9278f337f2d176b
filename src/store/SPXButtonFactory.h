// SPXButtonFactory: makes the close ("X") button of the download progress pages.
#pragma once

#include <memory>

namespace platform::ui {
class Button;
}

namespace SPXButtonFactory {

// A new plain button without frame or target: "btn_x" tinted with colour key 61, at half alpha
// while pressed.
std::shared_ptr<platform::ui::Button> getButtonX();

}  // namespace SPXButtonFactory
