// SPXFrameDownloadViewController: the frame detail page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/SPXBaseViewController.h"

namespace platform::ui {
class Button;
}

class SPXCamFrameSection;
class SPXFrameDownloadViewControllerContract;

class SPXFrameDownloadViewControllerDelegate {
public:
    virtual ~SPXFrameDownloadViewControllerDelegate() = default;
    virtual void frameDownloadViewControllerTapClose(SPXFrameDownloadViewControllerContract* page) { (void)page; }
};

class SPXFrameDownloadViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXFrameDownloadViewController"; }

    void setDelegate(const std::shared_ptr<SPXFrameDownloadViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXFrameDownloadViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // 0xRRGGBB
    virtual void setBackgroundColor(std::optional<std::uint32_t> color) { backgroundColor_ = color; }
    std::optional<std::uint32_t> backgroundColor() const { return backgroundColor_; }
    virtual void setEndBackgroundColor(std::optional<std::uint32_t> color) { endBackgroundColor_ = color; }
    std::optional<std::uint32_t> endBackgroundColor() const { return endBackgroundColor_; }
    // 0 automatic, 1 manual.
    virtual void setFrameDownloadType(std::int64_t type) { frameDownloadType_ = type; }
    std::int64_t frameDownloadType() const { return frameDownloadType_; }

    // A pager page's index in its list; -1 for a page made alone.
    virtual std::int64_t pageIndex() const { return -1; }
    // Marks the pack's new mark seen (the pagers call it on the page they step to).
    virtual void updateSectionNewMark(const SPXCamFrameSection& section) { (void)section; }
    // The pager's close (no sender: the pager dismisses itself) and title taps.
    virtual void tapCloseButton(platform::ui::Button* sender) { (void)sender; }
    virtual void tapTitleButton() {}

    // initWithSectionId:saleType:
    using Maker = std::function<std::shared_ptr<SPXFrameDownloadViewControllerContract>(
        std::int64_t sectionId, std::optional<std::string> saleType)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

    // frameDownloadViewControllerForPageIndex:sectionList:delegate: a pager page for the pack at
    // the index of the list (nullptr for an index outside it).
    using PageMaker = std::function<std::shared_ptr<SPXFrameDownloadViewControllerContract>(
        std::int64_t pageIndex, const std::vector<std::shared_ptr<SPXCamFrameSection>>& sectionList,
        const std::shared_ptr<SPXFrameDownloadViewControllerDelegate>& delegate)>;
    static PageMaker& pageMaker() {
        static PageMaker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXFrameDownloadViewControllerDelegate> delegate_;
    std::optional<std::uint32_t> backgroundColor_;
    std::optional<std::uint32_t> endBackgroundColor_;
    std::int64_t frameDownloadType_ = 0;
};
