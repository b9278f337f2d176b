// platform::ui::AlertOverlayWindow: the window the platform's own dialogs (AlertView,
// ActionSheet) show in, as the phone shows its system alerts in a window of their own.
// Reproduced: the window's class name "_UIAlertOverlayWindow" (the system skips windows of that
//   name when it looks for its top window), the alert window level (above the application's
//   windows, so it takes every touch while a dialog shows; it never becomes the key window);
//   a dimming view over the screen; one dialog on screen at a time, the others waiting in the
//   order they were shown; a fade of 0.2 s in and out (dismissal without animation is at once).
// The window exists only while a dialog shows or waits, and keeps those dialogs alive.
// Main thread only. Tests: tests/platform/ui/AlertViewTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace platform::ui {

class Button;

class AlertOverlayWindow : public Window {
public:
    static constexpr double kFadeDuration = 0.2;

    // Where a dialog sits: in the middle of the screen, or across its bottom edge.
    enum class Placement { Centered, Bottom };
    // The looks of the dialogs' buttons.
    enum class ButtonStyle { Plain, Preferred, Destructive };

    AlertOverlayWindow();
    ~AlertOverlayWindow() override;
    std::string className() const override { return "_UIAlertOverlayWindow"; }

    // The overlay on screen now; nullptr when no dialog shows or waits.
    static std::shared_ptr<AlertOverlayWindow> current();
    // Shows dialog (sized already) at placement, or queues it behind the dialogs before it.
    // willAppear runs when it goes on screen, didAppear when its fade-in ends.
    // A system dialog (the system's own question, such as the photo library's before a deletion,
    // not one of the app's alerts) takes touches even while the app ignores interaction events,
    // as the phone's system dialogs, drawn outside the app, do.
    static void present(const std::shared_ptr<View>& dialog, Placement placement, std::function<void()> willAppear,
                        std::function<void()> didAppear, bool systemDialog = false);
    // Takes dialog off the screen (or out of the queue); dismissed runs when it is gone (at once
    // without animation). Nothing happens for a dialog that is not shown or queued.
    static void dismiss(const View* dialog, bool animated, std::function<void()> dismissed);
    // Whether dialog is on screen (not queued).
    static bool isShowing(const View* dialog);
    // Whether the dialog on screen is a system dialog.
    bool showsSystemDialog() const;
    // Whether dialog is on screen or queued.
    static bool isPresentedOrQueued(const View* dialog);

    // A button for a dialog: its title in the phone's blue (bold when preferred, red when
    // destructive), a light grey background while pressed.
    static std::shared_ptr<Button> makeDialogButton(const std::string& title, ButtonStyle style);

    // Drops the overlay and every dialog in it, without callbacks.
    static void resetForTesting();

private:
    struct Entry {
        std::shared_ptr<View> dialog;
        Placement placement = Placement::Centered;
        std::function<void()> willAppear;
        std::function<void()> didAppear;
        bool systemDialog = false;
    };

    void showNext();
    void finishDismissal(const View* dialog, const std::function<void()>& dismissed);

    std::shared_ptr<View> dimmingView_;
    std::vector<Entry> entries_;  // the first one is on screen
};

}  // namespace platform::ui
