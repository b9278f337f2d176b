#include "editor/SPXImageEditChangeManager.h"

#include "beauty/SPXOperationModel.h"
#include "decorations/SPXStickerLayerHistoryContract.h"
#include "filters/SPXImageFilterEffect.h"

SPXImageEditChangeManager::SPXImageEditChangeManager()
    : filterEffect(std::make_shared<SPXImageFilterEffect>()),
      stickerLayer(SPXStickerLayerHistoryContract::make({})),
      operationModel(std::make_shared<SPXOperationModel>()) {}
