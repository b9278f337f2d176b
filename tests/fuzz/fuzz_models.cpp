// Feeds arbitrary keyed archives to every model the app reads back from its caches. The first
// byte picks the model the reader expects (as each cache's reader expects one class); the rest is
// the archive. Whatever decodes must be of that class or absent, and must archive again and
// decode again without harm. A new cached model is covered by adding its line to kModels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "net/SPXCampaignList.h"
#include "net/SPXListContainer.h"
#include "notice/QBAppInfo.h"
#include "notice/QBNotificationTarget.h"
#include "notice/legacy/TQNoticeItem.h"
#include "notice/legacy/TQUpdateChecker.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "stats/QuorHandle.h"

using namespace platform::foundation;

namespace {

struct Model {
    const char* className;
    void (*registerDecoders)();
};

// The root class of each cached archive, with the call that registers its decoders.
const Model kModels[] = {
    {"SPXCamFontList", &SPXCamFontList::registerClasses},
    {"SPXCamStampListV2", &SPXCamStampModels::registerClasses},
    {"SPXCamStampSectionDetail", &SPXCamStampModels::registerClasses},
    {"SPXCamFrameListV4", &SPXCamFrameModels::registerClasses},
    {"SPXCamFrameSectionDetail", &SPXCamFrameModels::registerClasses},
    {"SPXCamStoreList", &SPXCamStoreList::registerClasses},
    {"SPXCampaignList", &SPXCampaignList::registerClasses},
    {"SPXListContainer", &SPXListContainer::registerClass},
    {"QuorHandle", &QuorHandle::registerCodableClass},
    {"QBAppInfo", &QBAppInfo::registerArchiveClass},
    {"QBNotificationTarget", &QBNotificationTarget::registerArchiveClass},
    {"TQNoticeInfo", &TQNoticeInfo::registerArchiveClass},
    {"TQNoticeItem", &TQNoticeItem::registerArchiveClass},
    {"TQUpdateInfo", &TQUpdateInfo::registerArchiveClass},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const Model& model : kModels) model.registerDecoders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Model& model = kModels[data[0] % std::size(kModels)];
    const auto object = KeyedUnarchiver::unarchiveObjectWithData(std::span(data + 1, size - 1));
    // A cache's reader keeps the object only when it is the class it expects.
    if (!object || object->archiveClassName() != model.className) return 0;
    const Data again = KeyedArchiver::archivedDataWithRootObject(*object);
    const auto decoded = KeyedUnarchiver::unarchiveObjectWithData(again);
    if (!decoded || decoded->archiveClassName() != model.className) std::abort();
    return 0;
}
