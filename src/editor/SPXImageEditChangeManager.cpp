#include "editor/SPXImageEditChangeManager.h"

#include "decorations/SPXStickerLayerHistoryContract.h"
#include "filters/SPXImageFilterEffect.h"

SPXImageEditChangeManager::SPXImageEditChangeManager()
    : filterEffect(std::make_shared<SPXImageFilterEffect>()),
      stickerLayer(SPXStickerLayerHistoryContract::make({})) {}
