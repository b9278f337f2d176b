// platform::system::DocumentInteractionController: stands in for the phone's open-in menu
// (UIDocumentInteractionController): a file handed to another application of the user's choice.
// Reproduced:
// - made for a file URL (interactionControllerWithURL), which can be replaced; a document type
//   (UTI) and an annotation dictionary kept for the receiver;
// - presentOpenInMenuFromRect_inView_animated: the applications of the desktop registered for
//   the file's type are listed in an action sheet, as the phone lists them (one button per
//   application, then "Cancel"); it answers NO and shows nothing when none takes the file;
// - a choice launches the application with the file (GIO's application registry, the desktop's
//   "mimeapps" database and .desktop entries under XDG_DATA_HOME and XDG_DATA_DIRS), then tells
//   the delegate didEndSendingToApplication and didDismissOpenInMenu; a cancel only the second;
// - dismissMenuAnimated closes a shown menu (the delegate hears of it).
// The file's type: "com.instagram.exclusivegram" reads as "application/x-instagram-exclusivegram",
// any other document type or none as the type GIO guesses from the file's name ("image/jpeg" for
// ".jpg").
// Left out: previews and the options menu. Main thread only.
// Tests: tests/platform/system/DocumentInteractionControllerTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/system/DocumentInteractionControllerDelegate.h"

namespace platform::ui {
class View;
class ActionSheet;
}  // namespace platform::ui

namespace platform::system {

class DocumentInteractionController : public foundation::Object {
public:
    // One application that can take a file: its desktop id ("viewer.desktop") and shown name.
    struct ApplicationInfo {
        std::string identifier;
        std::string name;
    };

    static std::shared_ptr<DocumentInteractionController> interactionControllerWithURL(const foundation::URL& url);
    ~DocumentInteractionController() override;
    std::string className() const override { return "UIDocumentInteractionController"; }

    const foundation::URL& URL() const { return url_; }
    void setURL(const foundation::URL& url) { url_ = url; }
    const std::optional<std::string>& UTI() const { return uti_; }
    void setUTI(std::optional<std::string> uti) { uti_ = std::move(uti); }
    const foundation::Value& annotation() const { return annotation_; }
    void setAnnotation(foundation::Value annotation) { annotation_ = std::move(annotation); }
    std::shared_ptr<DocumentInteractionControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DocumentInteractionControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The MIME type the file is offered as (see the class comment).
    std::string contentType() const;
    // The applications registered for contentType, in the registry's order.
    std::vector<ApplicationInfo> applications() const;

    // Lists the applications in an action sheet over the view's screen; NO (nothing shown) when
    // no application takes the file or the view is nil.
    bool presentOpenInMenuFromRect_inView_animated(const graphics::Rect& rect, const std::shared_ptr<ui::View>& view,
                                                   bool animated);
    void dismissMenuAnimated(bool animated);
    // The menu while it is shown.
    std::shared_ptr<ui::ActionSheet> openInMenu() const { return menu_; }

    // Launches the application (a desktop id) with the file; NO when it is unknown or cannot
    // start. Does not involve the menu or the delegate.
    bool sendToApplication(const std::string& identifier);

    // Tests: answers the applications of a type in place of the desktop's registry (nullptr: the
    // registry again). Launching still goes through the registry.
    using ApplicationFinder = std::function<std::vector<ApplicationInfo>(const std::string& contentType)>;
    static void setApplicationFinderForTesting(ApplicationFinder finder);

    // Called by the menu's delegate when a button was chosen (index into applications, or -1 for
    // cancel).
    void menuDidChoose(int applicationIndex);

private:
    explicit DocumentInteractionController(const foundation::URL& url) : url_(url) {}

    foundation::URL url_;
    std::optional<std::string> uti_;
    foundation::Value annotation_;
    std::weak_ptr<DocumentInteractionControllerDelegate> delegate_;
    std::shared_ptr<ui::ActionSheet> menu_;
    std::shared_ptr<void> menuDelegate_;
    std::vector<ApplicationInfo> menuApplications_;
};

}  // namespace platform::system
