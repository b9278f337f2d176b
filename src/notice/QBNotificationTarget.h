// QBNotificationVersion: a version text read as major.minor.micro and packed as
// major<<16 | minor<<8 | micro (no range check, no carry). QBNotificationTarget: one targeting
// condition of a notice (application or OS version, ge / le / eq), keyed-archivable.
// Unreadable parts are logged through the notice kit's remote log and read as 0.
// Tests: tests/notice/QBNotificationTargetTest.cpp
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class QBNotificationVersion {
public:
    // 0.0, read from nothing (no log entry).
    QBNotificationVersion() { update(); }
    explicit QBNotificationVersion(const std::optional<std::string>& text);

    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t micro = 0;
    std::int32_t number = 0;
    std::string description;

    // Recomputes number and description from the three components.
    void update();

    bool isEqualTo(const QBNotificationVersion* other) const;
    bool isLessThan(const QBNotificationVersion* other) const;
    bool isLessThanOrEqualTo(const QBNotificationVersion* other) const;
    bool isGreaterThan(const QBNotificationVersion* other) const;
    bool isGreaterThanOrEqualTo(const QBNotificationVersion* other) const;
    // The same against a packed number (major<<16 | minor<<8 | micro).
    bool isEqualToNumber(std::int32_t packed) const { return number == packed; }
    bool isLessThanNumber(std::int32_t packed) const { return number < packed; }
    bool isLessThanOrEqualToNumber(std::int32_t packed) const { return number <= packed; }
    bool isGreaterThanNumber(std::int32_t packed) const { return number > packed; }
    bool isGreaterThanOrEqualToNumber(std::int32_t packed) const { return number >= packed; }

    // One component ("" reads 0 silently; anything that is no decimal number reads 0 and is logged).
    static std::int32_t parseInt(const std::string& component);

private:
    static std::int32_t other(const QBNotificationVersion* version);
};

enum QBNotificationTargetType : std::int32_t { QBNotificationTargetTypePlatform = 0, QBNotificationTargetTypeApp = 1 };
enum QBNotificationTargetCondition : std::int32_t { QBTargetConditionGE = 0, QBTargetConditionLE = 1, QBTargetConditionEQ = 2 };

class QBNotificationTarget : public platform::foundation::Object, public platform::foundation::Codable {
public:
    QBNotificationTarget() = default;
    explicit QBNotificationTarget(const platform::foundation::Value& dictionary);
    std::string className() const override { return "QBNotificationTarget"; }

    // YES when "value", "type" and "condition" are each non-empty text (the selector is spelled so).
    static bool valiateWithDictionary(const platform::foundation::Value& dictionary);

    bool isValidWithVersion(const QBNotificationVersion& version) const;

    std::int32_t targetType = 0;
    std::int32_t condition = 0;
    const std::optional<std::string>& version() const { return version_; }
    void setVersion(const std::optional<std::string>& version);
    const QBNotificationVersion& versionInfo() const { return versionInfo_; }
    std::string description() const;

    std::string archiveClassName() const override { return "QBNotificationTarget"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    static void registerArchiveClass();

private:
    std::optional<std::string> version_;
    QBNotificationVersion versionInfo_;
};
