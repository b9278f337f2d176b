// The system's push callbacks: the token goes to the push manager, a tapped push opens its link.
#include "app/AppDelegate.h"
#include "app/SPXNavigationController.h"
#include "app/SPXRemoteNotificationManager.h"
#include "platform/system/AdAttribution.h"
#include "platform/system/AdvertisingIdentifierManager.h"

void AppDelegate::application_didRegisterForRemoteNotificationsWithDeviceToken(Application& application,
                                                                              const platform::foundation::Data& token) {
    (void)application;
    // Token and error replace each other, so at most one of them is set after either callback.
    // Both fields are updated before the manager is called, because the call itself carries
    // neither.
    deviceToken_ = token;
    apnsError_.reset();
    SPXRemoteNotificationManager::getInstance()->registerAppleNotification();
}

void AppDelegate::application_didFailToRegisterForRemoteNotificationsWithError(Application& application,
                                                                              const platform::foundation::Error& error) {
    (void)application;
    // A failed registration drops an earlier token and still calls the manager, just as a success
    // does.
    deviceToken_.reset();
    apnsError_ = error;
    SPXRemoteNotificationManager::getInstance()->registerAppleNotification();
}

void AppDelegate::application_didReceiveRemoteNotification(Application& application, const Dictionary& userInfo) {
    application.setApplicationIconBadgeNumber(0);
    // Inactive is the state in which the app is being brought forward by a tap on the push. In the
    // other states the badge is cleared but no link is followed.
    if (application.applicationState() != platform::ui::ApplicationState::Inactive) return;
    auto clickEnd = userInfo.find("clickEnd");
    if (clickEnd == userInfo.end() || !clickEnd->second.isString()) return;
    categoryPushUrl_ = URL::URLWithString(clickEnd->second.stringValue());
    // The link stays in categoryPushUrl_ even when no router exists yet to present it.
    if (categoryPushUrl_ && viewController_) viewController_->handlePresentViewController(*categoryPushUrl_);
}

void AppDelegate::startAdAttribution(bool existingUser) {
    auto& tracker = platform::system::AdAttribution::shared();
    // The tracker is initialised before it receives the identifier and the user flag.
    tracker.initWithAdvertiserId_conversionKey(platform::system::AdAttribution::kAdvertiserId,
                                               platform::system::AdAttribution::kConversionKey);
    auto& identifiers = platform::system::AdvertisingIdentifierManager::sharedManager();
    tracker.setAdvertisingIdentifier_trackingEnabled(identifiers.advertisingIdentifier(),
                                                     identifiers.isAdvertisingTrackingEnabled());
    // The flag is only ever raised here: for a new user the tracker's own setting is left alone,
    // not set to false.
    if (existingUser) tracker.setExistingUser(true);
}

void AppDelegate::measureAdAttributionSession() { platform::system::AdAttribution::shared().measureSession(); }
