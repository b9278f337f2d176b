// SPXStampDownloadViewController: the stamp detail page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/SPXBaseViewController.h"

class SPXStampDownloadViewControllerContract;

class SPXStampDownloadViewControllerDelegate {
public:
    virtual ~SPXStampDownloadViewControllerDelegate() = default;
    virtual void stampDownloadViewControllerTapClose(SPXStampDownloadViewControllerContract* page) { (void)page; }
};

class SPXStampDownloadViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXStampDownloadViewController"; }

    void setDelegate(const std::shared_ptr<SPXStampDownloadViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXStampDownloadViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // 0xRRGGBB
    virtual void setBackgroundColor(std::optional<std::uint32_t> color) { backgroundColor_ = color; }
    std::optional<std::uint32_t> backgroundColor() const { return backgroundColor_; }
    // 0 automatic, 1 manual.
    virtual void setStampDownloadType(std::int64_t type) { stampDownloadType_ = type; }
    std::int64_t stampDownloadType() const { return stampDownloadType_; }

    // initWithSectionId:saleType:
    using Maker = std::function<std::shared_ptr<SPXStampDownloadViewControllerContract>(
        std::int64_t sectionId, std::optional<std::string> saleType)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXStampDownloadViewControllerDelegate> delegate_;
    std::optional<std::uint32_t> backgroundColor_;
    std::int64_t stampDownloadType_ = 0;
};
