// platform::system::DocumentInteractionControllerDelegate: stands in for the phone's
// UIDocumentInteractionControllerDelegate. Every method is optional (the defaults do nothing);
// held weakly by the controller.
// Tests: tests/platform/system/DocumentInteractionControllerTest.cpp
#pragma once

#include <memory>
#include <string>

namespace platform::ui {
class ViewController;
}

namespace platform::system {

class DocumentInteractionController;

class DocumentInteractionControllerDelegate {
public:
    virtual ~DocumentInteractionControllerDelegate() = default;
    // The controller that would show a preview (unused by the open-in menu; kept for callers).
    virtual std::shared_ptr<ui::ViewController> documentInteractionControllerViewControllerForPreview(
        DocumentInteractionController& controller) {
        (void)controller;
        return nullptr;
    }
    // The chosen application (its desktop id) was launched with the file.
    virtual void documentInteractionController_didEndSendingToApplication(DocumentInteractionController& controller,
                                                                         const std::string& application) {
        (void)controller, (void)application;
    }
    // The menu went away (after a choice or a cancel).
    virtual void documentInteractionControllerDidDismissOpenInMenu(DocumentInteractionController& controller) {
        (void)controller;
    }
};

}  // namespace platform::system
