// SPXVomoSendButtonDelegate: what a friend row tells the friends list screen: its button was
// tapped, or it changed its record's send status. Both optional.
#pragma once

#include "platform/ui/IndexPath.h"

#include <memory>

class SPXVomoItem;

class SPXVomoSendButtonDelegate {
public:
    virtual ~SPXVomoSendButtonDelegate() = default;
    // Answers whether the delegate takes the calls below (the row asks before calling).
    virtual bool answersSendToVomo() const { return true; }
    virtual bool answersChangeSendStatus() const { return true; }
    virtual void sendToVomo_item(const platform::ui::IndexPath& indexPath, const std::shared_ptr<SPXVomoItem>& item) {
        (void)indexPath, (void)item;
    }
    virtual void changeSendStatusWithItem(const std::shared_ptr<SPXVomoItem>& item) { (void)item; }
};
