// VARequest: one request of the messenger kit to the channel API: its kind, path relative to the
// API's base URL, method, and form parameters or upload body. Made by the class factories.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace platform::graphics {
class Image;
}

class VARequest {
public:
    enum Type : std::int32_t {
        kTypeGetOTP = 1,
        kTypeGetAccessToken = 2,
        kTypeRefresh = 3,
        kTypeGetMyProfile = 4,
        kTypeUploadProfileImage = 9,
    };

    static VARequest requestForGetOTPForChannelID(const std::string& channelID);
    static VARequest requestForGetAccessTokenForChannelID_withRequestToken_andOTP(const std::string& channelID,
                                                                                 const std::string& requestToken,
                                                                                 const std::string& otp);
    static VARequest requestForRefreshWithRefreshToken(const std::string& refreshToken);
    static VARequest requestForGetMyProfile();
    // The image as JPEG at the quality (nullopt body when it cannot be encoded).
    static VARequest requestForUploadProfileImage_compress(const platform::graphics::Image& image, float quality);

    // Kinds 1 and 2 go without the access token; every other kind needs it.
    bool needsAccessToken() const { return type != kTypeGetOTP && type != kTypeGetAccessToken; }

    std::int32_t type = 0;
    std::string protocol;
    std::string method = "GET";
    std::optional<platform::foundation::Data> contentData;
    std::optional<platform::foundation::Dictionary> parameters;
};
