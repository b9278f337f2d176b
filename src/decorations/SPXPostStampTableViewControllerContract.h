// SPXPostStampTableViewControllerContract: the stamp list as the router opens it, and its results.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "ui/SPXStampTableState.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "store/SPXCamStoreList.h"

class SPXPostStampTableViewControllerContract;

// The stamp list's results. The item is nil when the list closed without a choice.
class SPXPostStampTableViewControllerDelegate {
public:
    using Item = std::shared_ptr<platform::foundation::Object>;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using List = SPXPostStampTableViewControllerContract;
    virtual ~SPXPostStampTableViewControllerDelegate() = default;
    virtual void postStampTableViewController_didFinishWithStamp(List* list, const Item& stamp) { (void)list, (void)stamp; }
    virtual void postStampTableViewController_didFinishWithDateStamp_image(List* list, const Item& stamp,
                                                                          const ImagePtr& image) {
        (void)list, (void)stamp, (void)image;
    }
    virtual void postStampTableViewController_didFinishWithClockStamp_image(List* list, const Item& stamp,
                                                                           const ImagePtr& image) {
        (void)list, (void)stamp, (void)image;
    }
    virtual void postStampTableViewController_didFinishWithPhotoStamp(List* list, const Item& stamp) {
        (void)list, (void)stamp;
    }
    virtual void postStampTableViewController_didFinishWithBrushStamp(List* list, const Item& stamp) {
        (void)list, (void)stamp;
    }
    virtual void postStampTableViewController_didFinishWithExternalStamp_withSectionId(List* list, const Item& stamp,
                                                                                      std::int32_t sectionId) {
        (void)list, (void)stamp, (void)sectionId;
    }
    virtual void postStampTableViewController_didFinishWithTableState(List* list, const SPXStampTableState& state) {
        (void)list, (void)state;
    }
};

// SPXPostStampTableViewController: the stamp list of the decoration picker.
class SPXPostStampTableViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXPostStampTableViewController"; }

    virtual void setIsHomeStampMode(bool value) { isHomeStampMode_ = value; }
    bool isHomeStampMode() const { return isHomeStampMode_; }
    virtual void setIsShopStampMode(bool value) { isShopStampMode_ = value; }
    bool isShopStampMode() const { return isShopStampMode_; }
    // Opens a stamp store page over the list.
    virtual void presentStampStore_forStoreID(const std::shared_ptr<SPXCamStore>& store, std::int64_t storeID) {
        (void)store, (void)storeID;
    }

    // The class operations that map a category name to a tab and a tab-menu offset (names the
    // list does not know give the shop tab 1).
    struct CategoryMapping {
        std::function<std::int32_t(const std::string&)> stampTabIndexFromCategoryString;
        std::function<platform::graphics::Point(const std::string&)> getMenuScrollOffsetFromCategoryString;
    };
    static CategoryMapping& categoryMapping() {
        static CategoryMapping slot;
        return slot;
    }

private:
    bool isHomeStampMode_ = false;
    bool isShopStampMode_ = false;
};
