/*
 * Builds the record of edit state with non-null filter, sticker and operation objects; the sticker
 * history starts with an empty layer list.
 */
#include "editor/SPXImageEditChangeManager.h"

#include "beauty/SPXOperationModel.h"
#include "decorations/SPXStickerLayerHistory.h"
#include "filters/SPXImageFilterEffect.h"

SPXImageEditChangeManager::SPXImageEditChangeManager()
    : filterEffect(std::make_shared<SPXImageFilterEffect>()),
      stickerLayer(std::make_shared<SPXStickerLayerHistory>(SPXStickerLayerHistory::Layers{})),
      operationModel(std::make_shared<SPXOperationModel>()) {}
