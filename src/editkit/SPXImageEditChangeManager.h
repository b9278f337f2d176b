// SPXImageEditChangeManager: the snapshot of an edit at its last save (or its opening) that the
// editor, the hub and each tool write their part into and compare the live state with.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editkit/SPXCollageImageMetaData.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Transform3D.h"

namespace platform::ui {
class Layer;
}

class SPXImageFilterEffect;
class SPXOperationModel;
class SPXStickerLayerHistory;

// No logic of its own: each party writes and compares its fields. Written on the save road's
// queue while touches are ignored, read on the main thread.
class SPXImageEditChangeManager : public platform::foundation::Object {
public:
    using ObjectPtr = std::shared_ptr<platform::foundation::Object>;

    SPXImageEditChangeManager();
    std::string className() const override { return "SPXImageEditChangeManager"; }

    bool isHorizontalFlippedImage = false;
    bool isVerticalFlippedImage = false;
    float rotatedAngle = 0;
    platform::ui::Transform3D imageLayerTransform = platform::ui::Transform3D::identity();
    platform::graphics::Point imageLayerPosition{0, 0};
    platform::graphics::Rect cropRect{};
    bool isImageSizeRatioOverLimit = false;
    std::uint32_t filterIndex = 0;
    std::int32_t randomFilterSeed = 0;
    float filterBrightness = 0;
    float filterContrast = 0;
    float filterSaturation = 0;
    std::int32_t filterOpacity = 100;
    bool isAutoLevelSelected = false;
    bool isAutoWhiteBalanceSelected = false;
    std::shared_ptr<SPXImageFilterEffect> filterEffect;
    // Absent until a frame is saved.
    std::optional<std::string> frameName;
    float frameHue = 0;
    float frameSaturation = 0;
    float frameTransparency = 0;
    float frameBrightness = 0;
    std::shared_ptr<SPXStickerLayerHistory> stickerLayer;
    // The geometry of the drawn brush strokes, one list of paths per brush layer, as the brush
    // tool saved them.
    std::vector<std::vector<platform::graphics::Path>> brushLayerList;
    // The beauty controller's operation record, fresh and empty in a new change manager; the
    // photo editor never writes it.
    std::shared_ptr<SPXOperationModel> operationModel;
    float beautyTone = 0;
    float beautySaturation = 1.0f;
    float beautyContrast = 1.0f;
    std::int32_t collageLayoutRatio = 0;
    std::optional<platform::ui::IndexPath> collageLayoutIndexPath;
    std::shared_ptr<platform::ui::Layer> collageGridLayer;
    // The grid collage's slot placements by frame id.
    std::map<std::string, SPXCollageImageMetaData> collageImageModelList;
};
