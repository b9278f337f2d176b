/*
 * Builds the requests of the channel API as plain values; nothing is sent here. Each factory gets
 * kind, path and method from make() and then fills either the form parameters or the upload body.
 * Paths have no leading slash, because the API's base URL ends with one.
 */
#include "share/messenger/VARequest.h"

#include "platform/graphics/Image.h"

using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

VARequest make(std::int32_t type, std::string path, std::string method) {
    VARequest request;
    request.type = type;
    request.protocol = std::move(path);
    request.method = std::move(method);
    return request;
}

}  // namespace

VARequest VARequest::requestForGetOTPForChannelID(const std::string& channelID) {
    auto request = make(kTypeGetOTP, "oauth/otp", "POST");
    request.parameters = Dictionary{{"channelId", Value(channelID)}};
    return request;
}

VARequest VARequest::requestForGetAccessTokenForChannelID_withRequestToken_andOTP(const std::string& channelID,
                                                                                 const std::string& requestToken,
                                                                                 const std::string& otp) {
    // The refresh request below has the same path and method. Only the kind tells them apart, and
    // with it needsAccessToken(): false here, true for a refresh.
    auto request = make(kTypeGetAccessToken, "oauth/accessToken", "POST");
    request.parameters = Dictionary{{"channelId", Value(channelID)}, {"requestToken", Value(requestToken)}, {"otp", Value(otp)}};
    return request;
}

VARequest VARequest::requestForRefreshWithRefreshToken(const std::string& refreshToken) {
    auto request = make(kTypeRefresh, "oauth/accessToken", "POST");
    request.parameters = Dictionary{{"refreshToken", Value(refreshToken)}, {"channelSecret", Value(std::string())}};
    return request;
}

VARequest VARequest::requestForGetMyProfile() { return make(kTypeGetMyProfile, "profile", "GET"); }

// The JPEG goes into contentData and parameters stays unset, so the quality has no trace in the
// request beyond the encoded bytes.
VARequest VARequest::requestForUploadProfileImage_compress(const platform::graphics::Image& image, float quality) {
    auto request = make(kTypeUploadProfileImage, "profile/image", "POST");
    request.contentData = platform::graphics::imageJPEGRepresentation(image, quality);
    return request;
}
