// The camera bars' skin bindings: icon images per control state and their shadow, tinted by
// whether the top bar lies over the live preview (transparent) or over the plain background.
#pragma once

#include <string>

#include "skin/SPXSkinManager+Common.h"

// SPXSkinManager's camera-bar bindings. Stateless; a nil button changes nothing. Main thread.
// Transparent looks: plain images, selected ones in colour key 6; opaque looks: images tinted
// with key 57, selected ones in key 20. Highlighted states at alpha 0.5, disabled at 0.3.
namespace SPXSkinManager {

// Split shooting: transparent exactly when the current section starts at the top-left corner;
// otherwise the top-bar rule of the camera layout for the state's preview ratio.
bool isTransparency();
// Normal and highlighted.
void setNormalButton_imageName(const ButtonPtr& button, const std::string& imageName);
// The transparent looks, whatever the rule says.
void setNormalButtonInTransparentBackground_imageName(const ButtonPtr& button, const std::string& imageName);
// Selected and selected-highlighted.
void setSelectedButton_imageName(const ButtonPtr& button, const std::string& imageName);
void setDisabledButton_imageName(const ButtonPtr& button, const std::string& imageName);
// A soft black shadow on an unselected button of a transparent bar; none otherwise.
void updateButtonShadow(const ButtonPtr& button);

}  // namespace SPXSkinManager
