#include "editkit/SPXImageEditChangeManager.h"

#include "decorations/SPXStickerLayerHistory.h"
#include "editkit/SPXImageFilterEffect.h"
#include "editkit/SPXOperationModel.h"

SPXImageEditChangeManager::SPXImageEditChangeManager()
    : filterEffect(std::make_shared<SPXImageFilterEffect>()),
      stickerLayer(std::make_shared<SPXStickerLayerHistory>(SPXStickerLayerHistory::Layers{})),
      operationModel(std::make_shared<SPXOperationModel>()) {}
