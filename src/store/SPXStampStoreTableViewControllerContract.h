// SPXStampStoreTableViewController: a stamp store page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "ui/SPXStampStoreTableState.h"
#include "platform/foundation/Object.h"
#include "store/SPXCamStoreList.h"

// Defines how a caller talks to a stamp store page while the page's implementation stays
// elsewhere. A caller builds the page from an SPXStampStoreTableState through the function held in
// maker(), then sets its store, store id, delegate and shop base flag. Results travel back through
// the delegate, whose methods have empty default bodies, so an adopter overrides just what it
// needs.
class SPXStampStoreTableViewControllerContract;

class SPXStampStoreTableViewControllerDelegate {
public:
    virtual ~SPXStampStoreTableViewControllerDelegate() = default;
    virtual void stampStoreTableViewController_didFinishWithStamp(
        SPXStampStoreTableViewControllerContract* page, const std::shared_ptr<platform::foundation::Object>& stamp) {
        (void)page, (void)stamp;
    }
    // The page's position record, sent just before didFinishWithStamp.
    virtual void stampStoreTableViewController_didFinishWithTableState(SPXStampStoreTableViewControllerContract* page,
                                                                       const SPXStampStoreTableState& state) {
        (void)page, (void)state;
    }
};

class SPXStampStoreTableViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXStampStoreTableViewController"; }

    void setDelegate(const std::shared_ptr<SPXStampStoreTableViewControllerDelegate>& delegate) { delegate_ = delegate; }
    // Null when no delegate was set or when it has been destroyed, since the page holds it weakly;
    // test the result before calling it.
    std::shared_ptr<SPXStampStoreTableViewControllerDelegate> delegate() const { return delegate_.lock(); }
    virtual void setCamStore(const std::shared_ptr<SPXCamStore>& store) { camStore_ = store; }
    const std::shared_ptr<SPXCamStore>& camStore() const { return camStore_; }
    virtual void setStoreID(std::int64_t storeID) { storeID_ = storeID; }
    std::int64_t storeID() const { return storeID_; }
    // YES: a back button instead of the close button.
    virtual void setIsShopBase(bool value) { isShopBase_ = value; }
    bool isShopBase() const { return isShopBase_; }

    // initWithTableState:
    using Maker = std::function<std::shared_ptr<SPXStampStoreTableViewControllerContract>(const SPXStampStoreTableState&)>;
    // One slot shared by the whole program and empty until a function is assigned to it. Calling
    // it while empty throws std::bad_function_call.
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXStampStoreTableViewControllerDelegate> delegate_;
    std::shared_ptr<SPXCamStore> camStore_;
    // The id storeID() reports until setStoreID is called.
    std::int64_t storeID_ = -1;
    bool isShopBase_ = false;
};
