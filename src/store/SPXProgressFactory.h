// SPXProgressFactory: the track and the bar of the download progress pages' indicator.
#pragma once

#include <memory>

namespace platform::ui {
class ImageView;
}

namespace SPXProgressFactory {

// "img_loadingtrack" tinted with colour key 52.
std::shared_ptr<platform::ui::ImageView> getProgressTrackView();
// "img_loadingbar" tinted with colour key 10, stretchable between 6-point ends.
std::shared_ptr<platform::ui::ImageView> getProgressBarView();

}  // namespace SPXProgressFactory
