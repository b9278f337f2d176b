// SPXSkinManager's bindings of the item store's detail pages, their pager and the download
// progress pages: backgrounds, the information box, the download button, the name and period
// texts, and the pager's arrows.
#pragma once

#include <memory>

#include "skin/SPXSkinManager.h"

namespace platform::ui {
class View;
class Button;
class Label;
}  // namespace platform::ui

// Bindings keep no state and restyle in place when called again; a nil element changes nothing.
// Button states: 0 normal, 1 highlighted, 2 disabled. Font key k is the system font of
// 9 + (k - 1) / 3 points, regular when (k - 1) % 3 is 0, else bold. Main thread.
namespace SPXSkinManager {

void setShopDetailBackgroundColor(const std::shared_ptr<platform::ui::View>& view);
void setShopDetailInfoDivider(const std::shared_ptr<platform::ui::View>& view);
void setShopDetailContentDivider(const std::shared_ptr<platform::ui::View>& view);
// "bg_stickerbox" with layers tinted 50 and 52, cap insets 5.
void setShopDetailContentBox(const std::shared_ptr<platform::ui::View>& view);
// "btn_purchase" as background, cap insets 0, 3, 0, 3: 20; 20 at half alpha; 66 at half alpha.
void setShopDetailButtonDownload(const std::shared_ptr<platform::ui::Button>& button);
void setShopDetailAdvertisementInstallButton(const std::shared_ptr<platform::ui::Button>& button);
void setShopDetailButtonDownloadLabel(const std::shared_ptr<platform::ui::Label>& label);
void setShopDetailSponsorHomePageButton(const std::shared_ptr<platform::ui::Button>& button);
void setShopDetailSponsorNameLabel(const std::shared_ptr<platform::ui::Label>& label);
void setShopDetailStampNameLabel(const std::shared_ptr<platform::ui::Label>& label);
void setShopDetailPeriodLabel(const std::shared_ptr<platform::ui::Label>& label);
// Pager arrows, common look (57; 57 at half alpha; 66 disabled) and store look (8; 8 at half
// alpha; 9 disabled).
void setShopDetailButtonPrev(const std::shared_ptr<platform::ui::Button>& button);
void setShopDetailButtonNext(const std::shared_ptr<platform::ui::Button>& button);
void setSeasonShopDetailButtonPrev(const std::shared_ptr<platform::ui::Button>& button);
void setSeasonShopDetailButtonNext(const std::shared_ptr<platform::ui::Button>& button);

}  // namespace SPXSkinManager
