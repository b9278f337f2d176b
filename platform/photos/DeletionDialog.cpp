// The system's question before photos are deleted, as a dialog in the window (PhotoLibrary::askInDialog).
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AlertViewDelegate.h"

namespace platform::photos {

namespace {

// The question's alert is its own delegate: it lives while the overlay shows it, and answers the
// library once as it goes, Delete with Confirm and anything else (Cancel, a dismissal by code)
// with Refuse.
class DeletionAlert : public ui::AlertView, public ui::AlertViewDelegate {
public:
    explicit DeletionAlert(std::function<void(DeletionConfirmation)> answer) : answer_(std::move(answer)) {}

    void alertView_willDismissWithButtonIndex(ui::AlertView&, int buttonIndex) override {
        if (!answer_) return;
        auto answer = std::move(answer_);
        answer_ = nullptr;
        answer(buttonIndex == firstOtherButtonIndex() ? DeletionConfirmation::Confirm : DeletionConfirmation::Refuse);
    }

private:
    std::function<void(DeletionConfirmation)> answer_;
};

std::string question(std::size_t count) {
    return count == 1 ? "Delete this photo?" : "Delete these " + std::to_string(count) + " photos?";
}

}  // namespace

void PhotoLibrary::askInDialog() {
    const char* configured = std::getenv("SNAPORA_PHOTO_DELETE");
    if (configured && *configured) return;
    setDeletionConfirmationHandler([](std::size_t count, std::function<void(DeletionConfirmation)> answer) {
        dispatch::DispatchQueue::main()->async([count, answer = std::move(answer)] {
            auto alert = std::make_shared<DeletionAlert>(answer);
            alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
                question(count), std::nullopt, std::static_pointer_cast<ui::AlertViewDelegate>(alert), "Cancel",
                {"Delete"});
            alert->setSystemDialog(true);
            alert->show();
        });
    });
}

}  // namespace platform::photos
