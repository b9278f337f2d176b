/*
 * Posts notifications on the default notification centre through three entry points that differ
 * only in the user info they carry. The two shorter forms prepare a dictionary and hand it to
 * postNotification_sender_userInfo, the one place that builds the Notification and posts it.
 */
#include "net/SPXLocalNotificationManager.h"

#include "net/SPXModel.h"
#include "platform/foundation/NotificationCenter.h"

using platform::foundation::Dictionary;
using platform::foundation::Notification;
using platform::foundation::NotificationCenter;
using platform::foundation::Object;

void SPXLocalNotificationManager::postNotification_sender(const std::string& name,
                                                          const std::shared_ptr<Object>& sender) {
    postNotification_sender_userInfo(name, sender, {});
}

void SPXLocalNotificationManager::postNotification_sender_model(const std::string& name,
                                                                const std::shared_ptr<Object>& sender,
                                                                const std::shared_ptr<SPXModel>& model) {
    Dictionary userInfo;
    // A null model leaves the dictionary empty instead of storing a null under the key, so an
    // observer has to read a missing kModelKey as "no model". The cast to Object needs the full
    // definition of SPXModel, hence its include above.
    if (model) userInfo[kModelKey] = platform::foundation::Value(std::static_pointer_cast<Object>(model));
    postNotification_sender_userInfo(name, sender, userInfo);
}

void SPXLocalNotificationManager::postNotification_sender_userInfo(const std::string& name,
                                                                   const std::shared_ptr<Object>& sender,
                                                                   const Dictionary& userInfo) {
    NotificationCenter::defaultCenter().post(Notification::withObject(name, sender, userInfo));
}
