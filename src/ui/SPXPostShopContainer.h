// SPXPostShopContainer: what a picker list asks the decoration picker that holds it (the parent of
// the list's navigation controller): to bring either list forward, and to show a list's new mark
// on the other list's title. A list that is not in a picker finds none and asks nothing.
#pragma once

namespace platform::ui {
class Button;
}

class SPXPostShopContainer {
public:
    virtual ~SPXPostShopContainer() = default;
    // The sender is the tapped title button, or nullptr from a list's moveToSection.
    virtual void tapStampListButton(platform::ui::Button* sender) = 0;
    virtual void tapFrameListButton(platform::ui::Button* sender) = 0;
    virtual void showFrameNewMark(bool show) = 0;
    virtual void showStampNewMark(bool show) = 0;
};
