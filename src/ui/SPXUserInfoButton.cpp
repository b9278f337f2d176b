#include "ui/SPXUserInfoButton.h"

// The button keeps its index path inline; nothing to define out of line.
