/*
 * Offers a file to the desktop's applications through an action sheet and launches the chosen one
 * with it. contentType feeds both applications, which fills the menu, and sendToApplication, which
 * looks the choice up again by its id. Presenting stores the list, the sheet and its MenuDelegate
 * in the controller; the delegate passes the answer to menuDidChoose, which clears all three
 * before it launches the application and tells the controller's own delegate. The controller must
 * be owned by a shared_ptr, since both presenting and answering call shared_from_this.
 */
#include "platform/system/DocumentInteractionController.h"

#include <gio/gio.h>

#include "platform/foundation/Log.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActionSheetDelegate.h"

namespace platform::system {

namespace {

constexpr const char* kInstagramExclusiveUTI = "com.instagram.exclusivegram";
constexpr const char* kInstagramExclusiveType = "application/x-instagram-exclusivegram";

// Unrefs a GObject at the end of a scope.
struct ObjectRef {
    // Takes over a reference the caller already owns and adds none, so a borrowed pointer needs
    // g_object_ref first.
    explicit ObjectRef(gpointer object) : object(object) {}
    ~ObjectRef() {
        if (object) g_object_unref(object);
    }
    // A copy would unref the same object a second time.
    ObjectRef(const ObjectRef&) = delete;
    ObjectRef& operator=(const ObjectRef&) = delete;
    gpointer object;
};

// The menu's answer goes back to its controller, held weakly.
class MenuDelegate : public ui::ActionSheetDelegate {
public:
    explicit MenuDelegate(std::weak_ptr<DocumentInteractionController> owner) : owner_(std::move(owner)) {}
    void actionSheet_didDismissWithButtonIndex(ui::ActionSheet& sheet, int buttonIndex) override {
        auto owner = owner_.lock();
        if (!owner) return;
        // The index is worked out before the call, because menuDidChoose drops the controller's
        // references to the sheet and to this delegate. The local owner keeps the controller alive
        // meanwhile.
        owner->menuDidChoose(buttonIndex == sheet.cancelButtonIndex() ? -1 : buttonIndex);
    }

private:
    std::weak_ptr<DocumentInteractionController> owner_;
};

// One finder for the whole process, made on first use. While it holds an empty function,
// applications asks the registry.
DocumentInteractionController::ApplicationFinder& applicationFinder() {
    static DocumentInteractionController::ApplicationFinder finder;
    return finder;
}

}  // namespace

void DocumentInteractionController::setApplicationFinderForTesting(ApplicationFinder finder) {
    applicationFinder() = std::move(finder);
}

std::shared_ptr<DocumentInteractionController> DocumentInteractionController::interactionControllerWithURL(
    const foundation::URL& url) {
    // The constructor is private, so std::make_shared cannot reach it.
    return std::shared_ptr<DocumentInteractionController>(new DocumentInteractionController(url));
}

DocumentInteractionController::~DocumentInteractionController() {
    // openInMenu hands out shared ownership, so the sheet may outlive the controller; it must not
    // report to it any more.
    if (menu_) menu_->setDelegate({});
}

std::string DocumentInteractionController::contentType() const {
    if (uti_ && *uti_ == kInstagramExclusiveUTI) return kInstagramExclusiveType;
    const std::string path = url_.path();
    gboolean uncertain = FALSE;
    // With no data passed, GIO judges by the name alone: the file is not opened and need not
    // exist. Both strings GIO returns are owned here and freed; if either is null the generic type
    // stays.
    gchar* guessed = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
    std::string type = "application/octet-stream";
    if (guessed) {
        gchar* mime = g_content_type_get_mime_type(guessed);
        if (mime) {
            type = mime;
            g_free(mime);
        }
        g_free(guessed);
    }
    return type;
}

std::vector<DocumentInteractionController::ApplicationInfo> DocumentInteractionController::applications() const {
    if (const auto& finder = applicationFinder()) return finder(contentType());
    std::vector<ApplicationInfo> found;
    GList* list = g_app_info_get_all_for_type(contentType().c_str());
    for (GList* item = list; item; item = item->next) {
        auto* info = G_APP_INFO(item->data);
        const char* id = g_app_info_get_id(info);
        const char* name = g_app_info_get_display_name(info);
        // The id and name belong to info, so they are copied into strings before the list is freed
        // below. Entries without an id are left out, as sendToApplication could not find them
        // again; a missing name falls back to the id.
        if (id && g_app_info_should_show(info)) found.push_back({id, name ? name : id});
    }
    g_list_free_full(list, g_object_unref);
    return found;
}

// Asks the registry afresh, since the menu keeps only ids; an application removed since the menu
// opened ends in false. Unlike applications, it does not test g_app_info_should_show, so a hidden
// entry can be launched by its id.
bool DocumentInteractionController::sendToApplication(const std::string& identifier) {
    GList* list = g_app_info_get_all_for_type(contentType().c_str());
    GAppInfo* chosen = nullptr;
    for (GList* item = list; item; item = item->next) {
        auto* info = G_APP_INFO(item->data);
        const char* id = g_app_info_get_id(info);
        // The extra reference keeps the match alive when the list and its elements are freed;
        // ObjectRef gives it back.
        if (id && identifier == id) chosen = G_APP_INFO(g_object_ref(info));
    }
    g_list_free_full(list, g_object_unref);
    if (!chosen) {
        foundation::log("DocumentInteractionController: no application " + identifier);
        return false;
    }
    ObjectRef app(chosen);
    ObjectRef file(g_file_new_for_path(url_.path().c_str()));
    // A one-element list on the stack is enough: the launch does not take it over, and ObjectRef
    // releases the file.
    GList files{};
    files.data = file.object;
    GError* error = nullptr;
    const bool launched = g_app_info_launch(chosen, &files, nullptr, &error);
    if (!launched) {
        foundation::log("DocumentInteractionController: " + identifier + " did not start: " +
                        (error && error->message ? error->message : "unknown error"));
        if (error) g_error_free(error);
    }
    return launched;
}

bool DocumentInteractionController::presentOpenInMenuFromRect_inView_animated(const graphics::Rect& rect,
                                                                              const std::shared_ptr<ui::View>& view,
                                                                              bool animated) {
    if (!view) return false;
    auto applications = this->applications();
    if (applications.empty()) return false;
    // The old menu goes first: menuDidChoose clears menu_ and menuApplications_, which are filled
    // for the new menu only after this.
    dismissMenuAnimated(false);
    menuApplications_ = std::move(applications);
    auto delegate = std::make_shared<MenuDelegate>(
        std::static_pointer_cast<DocumentInteractionController>(shared_from_this()));
    // Keeps the delegate alive for as long as the controller holds the menu.
    menuDelegate_ = delegate;
    std::vector<std::string> titles;
    // Titles keep the order of menuApplications_, because menuDidChoose uses the button's index to
    // look up that list.
    for (const auto& application : menuApplications_) titles.push_back(application.name);
    menu_ = std::make_shared<ui::ActionSheet>();
    menu_->initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        std::nullopt, delegate, std::string("Cancel"), std::nullopt, titles);
    menu_->showFromRect_inView_animated(rect, view, animated);
    return true;
}

void DocumentInteractionController::dismissMenuAnimated(bool animated) {
    if (!menu_ || !menu_->isVisible()) return;
    menu_->dismissWithClickedButtonIndex_animated(menu_->cancelButtonIndex(), animated);
}

void DocumentInteractionController::menuDidChoose(int applicationIndex) {
    // Kept alive while the delegate hears of the end: it may drop the controller.
    auto self = shared_from_this();
    // The list is moved to a local and the menu state emptied before any callback, so a delegate
    // that presents a new menu from its callback does not have it wiped here. The local also keeps
    // identifier valid through the launch.
    const auto applications = std::move(menuApplications_);
    menuApplications_.clear();
    menu_.reset();
    menuDelegate_.reset();
    // Both -1 for cancel and an index past the list skip the launch; with two applications only 0
    // and 1 pass.
    if (applicationIndex >= 0 && applicationIndex < static_cast<int>(applications.size())) {
        const std::string& identifier = applications[static_cast<std::size_t>(applicationIndex)].identifier;
        if (sendToApplication(identifier)) {
            if (auto delegate = this->delegate()) delegate->documentInteractionController_didEndSendingToApplication(*this, identifier);
        }
    }
    // Sent last and in each case, also when the launch failed. The delegate is fetched again
    // because the first callback may have replaced or released it.
    if (auto delegate = this->delegate()) delegate->documentInteractionControllerDidDismissOpenInMenu(*this);
}

}  // namespace platform::system
