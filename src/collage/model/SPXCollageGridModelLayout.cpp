/*
 * Builds a layout's graph from JSON and works out where its points lie. A point either stores its
 * ratio or derives it from vectors, whose ends are points again, so resolve and vectorEnd call
 * each other until they reach stored ratios. Both pass along one set of the ids in progress, which
 * stops the recursion at a cycle. Public queries each start with an empty set.
 */
#include "collage/model/SPXCollageGridModelLayout.h"

#include "foundation/SPXMath.h"
#include "platform/foundation/Log.h"

namespace {

using platform::foundation::Value;

// Hands each entry with a string id to the store callback as a new model. In the dictionaries, a
// later entry with the same id replaces the earlier one.
template <class Model, class Store>
void readEntries(const Value& list, Store&& store) {
    const auto* entries = list.asArray();
    if (!entries) return;
    for (const auto& entry : *entries) {
        if (!entry["id"].isString()) continue;
        store(std::make_shared<Model>(entry));
    }
}

}  // namespace

SPXCollageGridModelLayout::SPXCollageGridModelLayout(const Value& dictionary) : SPXModel(dictionary) {
    if (const auto* id = dictionary["id"].asString()) layoutId_ = *id;
    // Must run before the points are read, so that a file entry named like a corner replaces the
    // default instead of being overwritten by it.
    setupDefaultPoint();
    readEntries<SPXCollageGridModelPoint>(dictionary["points"],
                                          [this](const PointPtr& point) { pointDic_[point->pointId()] = point; });
    readEntries<SPXCollageGridModelFrame>(dictionary["frames"], [this](const FramePtr& frame) {
        frameDic_[frame->frameId()] = frame;
        // The dictionary sorts by id; this list is what preserves the file's slot order and
        // supplies frameCount.
        frameIdList_.push_back(frame->frameId());
    });
    readEntries<SPXCollageGridModelVector>(dictionary["vectors"],
                                           [this](const VectorPtr& vector) { vectorDic_[vector->vectorId()] = vector; });
    readEntries<SPXCollageGridModelMoveButton>(dictionary["moveButtons"], [this](const MoveButtonPtr& button) {
        moveButtonDic_[button->moveButtonId()] = button;
    });
}

void SPXCollageGridModelLayout::setupDefaultPoint() {
    static const struct {
        const char* id;
        Point ratio;
    } kCorners[] = {{"LEFT_TOP", {0, 0}}, {"RIGHT_TOP", {1, 0}}, {"RIGHT_BOTTOM", {1, 1}}, {"LEFT_BOTTOM", {0, 1}}};
    for (const auto& corner : kCorners) {
        auto point = std::make_shared<SPXCollageGridModelPoint>();
        point->setPointId(corner.id);
        point->setPointRatio(corner.ratio);
        pointDic_[corner.id] = point;
    }
}

std::shared_ptr<SPXCollageGridModelLayout> SPXCollageGridModelLayout::copy() const {
    auto layout = std::make_shared<SPXCollageGridModelLayout>();
    layout->setLayoutId(layoutId_);
    // The new layout already holds the four default corners; clearing them leaves exactly this
    // layout's points in the copy.
    layout->pointDic().clear();
    for (const auto& [id, point] : pointDic_) layout->pointDic()[id] = point->copy();
    for (const auto& [id, vector] : vectorDic_) layout->vectorDic()[id] = vector->copy();
    for (const auto& [id, frame] : frameDic_) layout->frameDic()[id] = frame->copy();
    for (const auto& [id, button] : moveButtonDic_) layout->moveButtonDic()[id] = button->copy();
    layout->frameIdList() = frameIdList_;
    return layout;
}

SPXCollageGridModelLayout::FramePtr SPXCollageGridModelLayout::frame(const std::string& frameId) const {
    const auto found = frameDic_.find(frameId);
    return found == frameDic_.end() ? nullptr : found->second;
}

SPXCollageGridModelLayout::PointPtr SPXCollageGridModelLayout::point(const std::string& pointId) const {
    const auto found = pointDic_.find(pointId);
    return found == pointDic_.end() ? nullptr : found->second;
}

SPXCollageGridModelLayout::Point SPXCollageGridModelLayout::pointRatio(const std::string& pointId) const {
    std::set<std::string> resolving;
    return resolve(pointId, resolving);
}

SPXCollageGridModelLayout::Point SPXCollageGridModelLayout::resolve(const std::string& pointId,
                                                                    std::set<std::string>& resolving) const {
    const auto model = point(pointId);
    if (!model) return {0, 0};
    if (!model->isDerived()) return model->pointRatio();
    // A failed insert means this id is already being resolved further up the chain. The early
    // return leaves the id in the set, because the call that inserted it erases it.
    if (!resolving.insert(pointId).second) {
        if (!cycleLogged_) {
            platform::foundation::log("SPXCollageGridModelLayout: the position of point " + pointId + " of layout " +
                                      layoutId_ + " depends on itself; it is placed at (0, 0)");
            cycleLogged_ = true;
        }
        return {0, 0};
    }
    Point answer;
    if (!model->crossLineId().empty()) {
        const Point a1 = vectorEnd(model->attachedLineId(), true, resolving);
        const Point a2 = vectorEnd(model->attachedLineId(), false, resolving);
        const Point b1 = vectorEnd(model->crossLineId(), true, resolving);
        const Point b2 = vectorEnd(model->crossLineId(), false, resolving);
        const Point crossing = SPXIntersectionPoint(a1, a2, b1, b2);
        // Without a valid crossing of the two lines, the point falls back to the end of its
        // attached line.
        answer = SPXIsValidPoint(crossing) ? crossing : a2;
    } else {
        const Point start = vectorEnd(model->attachedLineId(), true, resolving);
        const Point end = vectorEnd(model->attachedLineId(), false, resolving);
        const float s = model->scalar();
        // Scalar 0.25 on a vector from (0, 0) to (1, 0.4) gives (0.25, 0.1).
        answer = {start.x + s * (end.x - start.x), start.y + s * (end.y - start.y)};
    }
    // Keeps the set to the current chain only. Without this, a point reached twice by separate
    // routes, such as a shared end of two crossing vectors, would be taken for a cycle.
    resolving.erase(pointId);
    return answer;
}

// An unknown vector puts both its ends at (0, 0), so a point sliding on it lands there too.
SPXCollageGridModelLayout::Point SPXCollageGridModelLayout::vectorEnd(const std::string& vectorId, bool start,
                                                                      std::set<std::string>& resolving) const {
    const auto found = vectorDic_.find(vectorId);
    if (found == vectorDic_.end()) return {0, 0};
    return resolve(start ? found->second->start() : found->second->end(), resolving);
}

// Writes this one point only; points derived from it follow at the next query, since resolve reads
// the stored ratios each time.
void SPXCollageGridModelLayout::setPointRatio_forPoint(Point ratio, const std::string& pointId) {
    if (const auto model = point(pointId)) model->setPointRatio(ratio);
}

SPXCollageGridModelLayout::Point SPXCollageGridModelLayout::pointRatioInFrame_atPointIndex(const std::string& frameId,
                                                                                            std::size_t index) const {
    const auto model = frame(frameId);
    return model ? pointRatio(model->pointIdAtIndex(index)) : Point{0, 0};
}

// The scalar is not clamped: on a vector from (0, 0) to (0.5, 0), 0.5 gives (0.25, 0) and 2 gives
// (1, 0), beyond the end.
SPXCollageGridModelLayout::Point SPXCollageGridModelLayout::pointRatioOnVector_atScalar(const std::string& vectorId,
                                                                                         float scalar) const {
    const Point start = startPointRatioOfVector(vectorId);
    const Point end = endPointRatioOfVector(vectorId);
    return {start.x + scalar * (end.x - start.x), start.y + scalar * (end.y - start.y)};
}

SPXCollageGridModelLayout::Point SPXCollageGridModelLayout::startPointRatioOfVector(const std::string& vectorId) const {
    std::set<std::string> resolving;
    return vectorEnd(vectorId, true, resolving);
}

SPXCollageGridModelLayout::Point SPXCollageGridModelLayout::endPointRatioOfVector(const std::string& vectorId) const {
    std::set<std::string> resolving;
    return vectorEnd(vectorId, false, resolving);
}

bool SPXCollageGridModelLayout::isEqualToLayoutModel(const SPXCollageGridModelLayout& other) const {
    // With equal sizes, finding each id of this layout in the other proves the id sets match, so a
    // one-way loop is enough.
    if (pointDic_.size() != other.pointDic_.size()) return false;
    for (const auto& [id, model] : pointDic_) {
        const auto theirs = other.point(id);
        if (!theirs || !model->isEqualToPointModel(*theirs)) return false;
    }
    return true;
}
