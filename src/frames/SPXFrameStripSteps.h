// SPXFrameStripSteps: the steps the camera's frame mode and the editor's frame tool take alike
// around their frame strip: following the frame downloads and the network, the user's
// confirmation of an expired pack, a category button's tap and a switcher icon's tap as the
// frame list's opening state, forgetting the chosen frame, the switcher following the strip's scroll, the strip changing
// category, and a frame image in its saved look. Each tool keeps what the strip's choices do
// (applying, removing, the progress panel) and how it opens the list. Main thread.
// Tests: tests/frames/SPXStaticFrameControllerTest.cpp, tests/camera/SPXLiveFrameControllerTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "frames/SPXFrameEffectManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "ui/SPXFrameTableState.h"

class SPXFrameSectionScrollMenuView;
class SPXFrameTableView;
class SPXImageManualHelper;

namespace SPXFrameStripSteps {

// The tool hears of frame downloads (downloadCompleteNotification, on the main queue: they may
// be posted from the download's own thread) and of the network changing (SPXReachabilityChanged)
// while it lives.
template <class Tool>
void observeCatalogue(const std::shared_ptr<Tool>& tool, platform::foundation::ObserverToken& downloads,
                      platform::foundation::ObserverToken& network, const char* reachabilityNotification) {
    std::weak_ptr<Tool> weak = tool;
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    downloads = center.addObserver("ZipChangeDownloadStatusNotification", nullptr,
                                   [weak](const platform::foundation::Notification& note) {
                                       auto userInfo = note.userInfo;
                                       platform::dispatch::DispatchQueue::main()->async([weak, userInfo] {
                                           if (auto alive = weak.lock()) alive->downloadCompleteNotification(userInfo);
                                       });
                                   });
    network = center.addObserver(reachabilityNotification, nullptr, [weak](const platform::foundation::Notification&) {
        if (auto alive = weak.lock()) alive->SPXReachabilityChanged();
    });
}

// The user was told that the pack expired: it is marked confirmed and the expired packs leave the
// catalogue; the strip (when there is one) forgets its selection and offsets, `removeFrame` takes
// the frame away, and the strip is rebuilt from its start with the switcher (`remakeSwitcher`).
void confirmExpiredPack(std::int64_t sectionId, SPXFrameTableView* strip, const std::function<void()>& removeFrame,
                        const std::function<void()>& remakeSwitcher);

// A category button of the strip was tapped: the frame list's opening state for it is put in
// `state`. NO when nothing opens (an empty history's explanation).
bool takeCategoryTap(std::int32_t tab, std::int32_t section, std::int64_t sectionId, SPXFrameTableState& state);

// A switcher icon was tapped (`action` is counted): the list opens at that tab's top.
SPXFrameTableState stateForTabIcon(std::int32_t tab, const char* action);

// The strip forgets its chosen frame: no name, category, pack, row or on-screen row.
void forgetSelection(SPXFrameTableView& strip);

// The strip scrolled to a category: the switcher points at it.
void followStripScroll(SPXFrameSectionScrollMenuView* switcher, SPXFrameTableView& strip, std::int32_t position);

// The strip shows another category: reloaded with its marks and selection, or (at its first
// showing) opened where the switcher points; the switcher is rebuilt either way.
void changeStripCategory(SPXFrameTableView& strip, std::int32_t position, bool init,
                         const std::function<void()>& remakeSwitcher);

// The image with the brightness, hue and saturation of the saved look.
std::shared_ptr<platform::graphics::Image> imageInLook(const SPXFrameEffectManager::Values& look, SPXImageManualHelper& helper,
                                                       const std::shared_ptr<platform::graphics::Image>& image);

}  // namespace SPXFrameStripSteps
