// SPXStoreButton: a store button of the stamp shop front: the banner image of one store; a tap
// reports the store.
#pragma once

#include <functional>
#include <memory>

#include "net/TQURLImageButton.h"

class SPXCamStore;

// Main thread. Tests: tests/store/SPXStampShopTest.cpp
class SPXStoreButton : public TQURLImageButton {
public:
    using Callback = std::function<void(const std::shared_ptr<SPXCamStore>& store)>;
    using TQURLImageButton::TQURLImageButton;
    std::string className() const override { return "SPXStoreButton"; }

    const std::shared_ptr<SPXCamStore>& store() const { return store_; }
    void setStore(std::shared_ptr<SPXCamStore> store) { store_ = std::move(store); }
    const Callback& callbackBlock() const { return callbackBlock_; }
    void setCallbackBlock(Callback callback) { callbackBlock_ = std::move(callback); }

private:
    std::shared_ptr<SPXCamStore> store_;
    Callback callbackBlock_;
};
