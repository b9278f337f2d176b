// SPXVomoItem: one messenger record as the content server sends it: the user's own profile, a
// friend or a group, with the per-row send and button states the friend row draws. Records are
// shared between the lists of a friends container (the recent and search lists hold the same
// objects), so a state change shows in every list. Archived under the class name "SPXVomoItem";
// the row states are not stored and come back as at creation.
// Main thread.
// Tests: tests/share/SPXVomoFriendRecordsTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/ui/IndexPath.h"

class SPXVomoItem : public platform::foundation::Object, public platform::foundation::Codable {
public:
    enum ItemType : std::int32_t { kProfile = 0, kGroup = 2, kFriend = 3 };

    SPXVomoItem() = default;
    // A record from the server's dictionary: "name", "mid", "thumbnailUrl" (the picture's
    // address) and "usedType" ("U" when the friend uses this application). A missing key, or a
    // value that is not a string, leaves the property empty (NO for usedType).
    SPXVomoItem(const platform::foundation::Value& record, std::int32_t itemType);

    std::optional<std::string> name;
    std::optional<std::string> mid;
    bool usedType = false;
    std::optional<std::string> imageUrl;
    std::optional<std::string> thumbUrl;
    std::int32_t itemType = kProfile;
    std::optional<platform::ui::IndexPath> indexPath;
    std::int32_t sendStatusType = 0;
    std::int32_t buttonStatusType = 0;
    bool buttonEnable = true;

    // The picture's thumbnail address: "<imageUrl>/r.NxN" with N the screen scale times 50
    // (100 at 2x, 150 at 3x); nullopt without a picture address.
    std::optional<std::string> makeThumbUrl() const;

    // A new record with every property copied, row states and index path included.
    std::shared_ptr<SPXVomoItem> copy() const;

    std::string archiveClassName() const override;
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    // Registers the class with the keyed unarchiver (idempotent).
    static void registerClass();
};
