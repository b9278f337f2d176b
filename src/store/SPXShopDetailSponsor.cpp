/*
 * Makes, places and follows the supplier line of a set's page, keeping no state of its own. The
 * page makes the button once; each placing then decides from the sponsor link whether the button
 * shows and how wide the name may run.
 */
#include "store/SPXShopDetailSponsor.h"

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "store/SPXSkinManager+Store.h"
#include "ui/SPXWebViewController.h"

using platform::graphics::Rect;
using platform::graphics::Size;

std::shared_ptr<platform::ui::Button> SPXShopDetailSponsor::makeHomepageButton(
    std::weak_ptr<platform::foundation::Object> target, std::function<void()> tap) {
    auto button = std::make_shared<platform::ui::Button>(Rect());
    SPXSkinManager::setShopDetailSponsorHomePageButton(button);
    button->setHidden(true);
    button->addTarget_action_forControlEvents(
        std::move(target), "tapHomepageButton",
        [tap = std::move(tap)](platform::ui::Control&, platform::ui::Event*) {
            // An empty function would throw when called, so a button made without a tap does
            // nothing.
            if (tap) tap();
        },
        platform::ui::kControlEventTouchUpInside);
    return button;
}

float SPXShopDetailSponsor::placeSupplier(platform::ui::Label& label, platform::ui::Button& button,
                                          const std::optional<std::string>& author,
                                          const std::optional<std::string>& sponsorLink, float W, float textWidth,
                                          float positionY) {
    const bool hasLink = sponsorLink && !sponsorLink->empty();
    Size size(0, 0);
    // Without an author the size stays 0 x 0 and the returned height adds nothing to the layout.
    // With a link the name ends at x 264 at most (153 + 111), which is where the button starts on
    // a page 320 wide.
    if (author && !author->empty())
        size = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(
            *author, UIFontSPXAdditions::boldTextFontOfSize(12), Size(hasLink ? 111 : textWidth, 100));
    label.setText(author.value_or(""));
    label.setFrame(Rect(153, positionY, size.width, size.height));
    button.setHidden(!hasLink);
    // The 30-high button has its middle at positionY + 7, level with the name's first line.
    if (hasLink) button.setFrame(Rect(W - 56, positionY - 8, 30, 30));
    return size.height;
}

void SPXShopDetailSponsor::openHomepage(platform::ui::ViewController& page, const std::optional<std::string>& sponsorLink) {
    if (!sponsorLink) return;
    const auto url = platform::foundation::URL::URLWithString(*sponsorLink);
    if (!url) return;
    page.presentViewController_animated_completion(SPXWebViewController::initWithURL(*url), true);
}
