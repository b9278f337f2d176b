// SPXStampDownloadViewController: the stamp detail page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/SPXBaseViewController.h"

class SPXCamStampSection;
class SPXStampDownloadViewControllerContract;

class SPXStampDownloadViewControllerDelegate {
public:
    // Virtual so that an implementer can be destroyed through a pointer to this interface.
    virtual ~SPXStampDownloadViewControllerDelegate() = default;
    // The empty body makes the callback optional to override. The page arrives as a raw pointer,
    // which passes no ownership.
    virtual void stampDownloadViewControllerTapClose(SPXStampDownloadViewControllerContract* page) { (void)page; }
};

class SPXStampDownloadViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXStampDownloadViewController"; }

    void setDelegate(const std::shared_ptr<SPXStampDownloadViewControllerDelegate>& delegate) { delegate_ = delegate; }
    // Locks the weak reference, so the result is null when no delegate was set or its last owner
    // has released it; check it before calling.
    std::shared_ptr<SPXStampDownloadViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // 0xRRGGBB
    virtual void setBackgroundColor(std::optional<std::uint32_t> color) { backgroundColor_ = color; }
    std::optional<std::uint32_t> backgroundColor() const { return backgroundColor_; }
    // 0 automatic, 1 manual.
    virtual void setStampDownloadType(std::int64_t type) { stampDownloadType_ = type; }
    std::int64_t stampDownloadType() const { return stampDownloadType_; }

    // A pager page's index in its list; -1 for a page made alone.
    virtual std::int64_t pageIndex() const { return -1; }
    // The base ignores the flag and stores nothing; a page that has a live mode must override
    // this.
    virtual void setIsLiveStampMode(bool flag) { (void)flag; }

    // initWithSectionId:saleType:
    using Maker = std::function<std::shared_ptr<SPXStampDownloadViewControllerContract>(
        std::int64_t sectionId, std::optional<std::string> saleType)>;
    // Returns the slot by reference, so assigning to maker() installs the factory for the whole
    // program. The slot starts empty, and calling an empty std::function throws
    // std::bad_function_call, so install it before the first use.
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

    // initWithPageIndex:sectionList:delegate: a pager page for the pack at the index of the list
    // (nullptr for an index outside it).
    using PageMaker = std::function<std::shared_ptr<SPXStampDownloadViewControllerContract>(
        std::int64_t pageIndex, const std::vector<std::shared_ptr<SPXCamStampSection>>& sectionList,
        const std::shared_ptr<SPXStampDownloadViewControllerDelegate>& delegate)>;
    // Separate slot for pager pages, filled and used like maker(); setting one leaves the other
    // unchanged.
    static PageMaker& pageMaker() {
        static PageMaker slot;
        return slot;
    }

private:
    // Weak, so a delegate that owns the page does not form a reference cycle with it.
    std::weak_ptr<SPXStampDownloadViewControllerDelegate> delegate_;
    std::optional<std::uint32_t> backgroundColor_;
    std::int64_t stampDownloadType_ = 0;
};
