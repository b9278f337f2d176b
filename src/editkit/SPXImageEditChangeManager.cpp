/*
 * Gives each new snapshot its own filter effect, sticker history and operation record, so these
 * three pointers do not start null.
 */
#include "editkit/SPXImageEditChangeManager.h"

#include "editkit/SPXImageFilterEffect.h"
#include "editkit/SPXOperationModel.h"
#include "editkit/SPXStickerLayerHistory.h"

SPXImageEditChangeManager::SPXImageEditChangeManager()
    : filterEffect(std::make_shared<SPXImageFilterEffect>()),
      stickerLayer(std::make_shared<SPXStickerLayerHistory>(SPXStickerLayerHistory::Layers{})),
      operationModel(std::make_shared<SPXOperationModel>()) {}
