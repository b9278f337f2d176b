// QBNotificationInfo: one notice of the notice service (forced update, maintenance, update,
// system, page, banner), read from its JSON dictionary and kept in the saved notice list as a
// keyed archive. Equal by notice id. Its tests decide whether it may be kept (isValidForSave)
// and shown now (isValid: status, targets, display window on the estimated server clock,
// repeat interval). QBNotificationBannerInfo adds a banner's texts, colours, buttons and its
// image file (named by the hex SHA-256 of contentUrl in the banner image folder).
// A notice whose JSON kinds differ from the documented ones is refused by validateWithDictionary.
// Tests: tests/notice/QBNotificationInfoTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notice/QBNotificationTarget.h"
#include "platform/foundation/Codable.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"

namespace platform::graphics {
class Image;
}

enum QBNotificationType : std::int32_t {
    QBNotificationTypeForceUpdate = 0,
    QBNotificationTypeMaintenance = 1,
    QBNotificationTypeUpdate = 2,
    QBNotificationTypeSystem = 3,
    QBNotificationTypePage = 4,
    QBNotificationTypeBanner = 5,
    QBNotificationTypeOther = 99,
};

class QBNotificationInfo : public platform::foundation::Object, public platform::foundation::Codable {
public:
    QBNotificationInfo() = default;
    explicit QBNotificationInfo(const platform::foundation::Value& dictionary);
    std::string className() const override { return "QBNotificationInfo"; }

    // YES when every target dictionary is complete and every documented key holds its kind.
    static bool validateWithDictionary(const platform::foundation::Value& dictionary);
    // A banner record for the type text "banner2", a plain one otherwise.
    static std::shared_ptr<QBNotificationInfo> notificationInfoWithDictionary(const platform::foundation::Value& dictionary);
    static std::int32_t convertNoticeTypeFromTypeString(const std::optional<std::string>& text);
    static std::string convertTypeStringFromNoticeStatus(std::int32_t type);
    // Registers the archive classes of the records, targets and banner buttons.
    static void registerArchiveClasses();

    // The estimate of the server's clock in milliseconds (stored server time plus the device time
    // elapsed since it was read).
    static std::int64_t estimatedServerTime();

    std::int64_t noticeId() const { return noticeId_; }
    void setNoticeId(std::int64_t id) { noticeId_ = id; }
    std::int64_t revision = 0;
    std::int32_t status = 2;
    std::optional<std::string> title;
    std::optional<std::string> content;
    std::optional<std::string> contentUrl;
    std::int64_t open = 0;
    std::int64_t close = 0;
    std::vector<std::shared_ptr<QBNotificationTarget>> targets;
    bool immediately = false;
    bool startupOnly = false;
    bool repeat = false;
    std::int32_t interval = 0;
    std::optional<std::string> typeString;
    std::int32_t type = QBNotificationTypeOther;
    std::int32_t format = 0;
    std::optional<std::string> link;
    bool confirmed = false;
    std::int64_t markTime = 0;
    std::optional<platform::foundation::Dictionary> extras;

    bool isImmediately() const { return immediately; }
    bool isStartupOnly() const { return startupOnly; }
    bool isRepeat() const { return repeat; }
    bool isConfirmed() const { return confirmed; }

    bool isEqual(const QBNotificationInfo& other) const { return noticeId_ == other.noticeId_; }
    std::uint32_t hash() const { return static_cast<std::uint32_t>(noticeId_); }

    bool isNoticeExpired() const;
    bool isNoticeAvailable() const;
    bool isValidForSave() const;
    bool isTimeToDisplay() const;
    bool isValid() const;
    bool isMandatory() const;
    bool hasLink() const;
    bool isValidVersionsCheck() const;
    static bool isValidVersions_compareVersion(const std::vector<std::shared_ptr<QBNotificationTarget>>& targets,
                                               const std::optional<std::string>& version);

    void setConfirmed(bool flag);
    void markInterval();

    std::string archiveClassName() const override { return "QBNotificationInfo"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    virtual std::string description() const;

protected:
    void decodePlainFields(platform::foundation::Decoder& decoder);

private:
    std::int64_t noticeId_ = 0;
};

class QBNotificationBannerButtonInfo : public platform::foundation::Object, public platform::foundation::Codable {
public:
    std::string className() const override { return "QBNotificationBannerButtonInfo"; }
    std::optional<std::string> buttonText;
    std::optional<std::string> buttonUrl;
    std::optional<platform::foundation::Value> buttonTextColorInfo;
    platform::graphics::Color buttonTextColor() const;

    std::string archiveClassName() const override { return "QBNotificationBannerButtonInfo"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

class QBNotificationBannerInfo : public QBNotificationInfo {
public:
    QBNotificationBannerInfo() { type = QBNotificationTypeBanner; }
    explicit QBNotificationBannerInfo(const platform::foundation::Value& dictionary);
    std::string className() const override { return "QBNotificationBannerInfo"; }

    std::optional<std::string> viewId;
    std::optional<platform::foundation::Value> backgroundColorInfoDic;
    std::optional<std::string> titleText;
    std::optional<platform::foundation::Value> titleColorInfoDic;
    std::optional<std::string> descriptionText;
    std::optional<platform::foundation::Value> descriptionColorInfoDic;
    std::int32_t bannerButtonType = 0;
    std::shared_ptr<QBNotificationBannerButtonInfo> button1Info;
    std::shared_ptr<QBNotificationBannerButtonInfo> button2Info;
    platform::graphics::Color backgroundColor;
    platform::graphics::Color titleColor;
    platform::graphics::Color descriptionColor;

    static platform::graphics::Color colorFromDictionary(const std::optional<platform::foundation::Value>& dictionary);
    void prepareUIColorInstances();

    // The image file: the banner image folder joined with the hex SHA-256 of contentUrl.
    std::string filePathOfBannerImage() const;
    void setImageData(const platform::foundation::Data& bytes);
    void removeImageFile();
    bool isImageDataExist() const;
    std::shared_ptr<platform::graphics::Image> image() const;

    std::string archiveClassName() const override { return "QBNotificationBannerInfo"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    std::string description() const override;
};
