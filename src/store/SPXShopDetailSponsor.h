// SPXShopDetailSponsor: the supplier line of the stamp and frame set detail pages: the supplier's
// name at x 153 of the info box and, for a set with a sponsor link, a home-page button at its
// right that opens the sponsor's page in the browser. Both pages build and place it alike.
// Main thread. Tests: tests/store/SPXStampDownloadViewControllerTest.cpp,
// tests/store/SPXFrameDownloadViewControllerTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace SPXShopDetailSponsor {

// The hidden home-page button in the shop's look; a tap runs `tap`.
std::shared_ptr<platform::ui::Button> makeHomepageButton(std::weak_ptr<platform::foundation::Object> target,
                                                         std::function<void()> tap);

// Places the supplier's name (bold 12) at (153, positionY), measured within textWidth, or within
// 111 points when the set has a sponsor link, whose button then stands at (W - 56, positionY - 8,
// 30, 30); the button hides without a link. Answers the label's height.
float placeSupplier(platform::ui::Label& label, platform::ui::Button& button, const std::optional<std::string>& author,
                    const std::optional<std::string>& sponsorLink, float W, float textWidth, float positionY);

// Presents the browser on the sponsor's page, animated; nothing without a usable link.
void openHomepage(platform::ui::ViewController& page, const std::optional<std::string>& sponsorLink);

}  // namespace SPXShopDetailSponsor
