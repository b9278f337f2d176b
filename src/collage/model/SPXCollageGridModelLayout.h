// SPXCollageGridModelLayout: one grid layout as a small graph: named points (ratios of the grid
// area), the vectors points slide on, the slots (polygons of point ids, in file order) and the
// move handles. Every layout holds the four corners "LEFT_TOP" (0, 0), "RIGHT_TOP" (1, 0),
// "RIGHT_BOTTOM" (1, 1) and "LEFT_BOTTOM" (0, 1) unless its file replaces them.
// Derived positions are resolved on every request (nothing cached), so moving one point moves
// every point that depends on it. Unknown ids resolve to (0, 0); a point whose derivation leads
// back to itself resolves to (0, 0) and is logged once per layout.
// Equality means "no point moved": only the points take part. Copies are deep. Main thread.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "collage/model/SPXCollageGridModelFrame.h"
#include "collage/model/SPXCollageGridModelMoveButton.h"
#include "collage/model/SPXCollageGridModelPoint.h"
#include "collage/model/SPXCollageGridModelVector.h"

class SPXCollageGridModelLayout : public SPXModel {
public:
    using Point = platform::graphics::Point;
    using PointPtr = std::shared_ptr<SPXCollageGridModelPoint>;
    using VectorPtr = std::shared_ptr<SPXCollageGridModelVector>;
    using FramePtr = std::shared_ptr<SPXCollageGridModelFrame>;
    using MoveButtonPtr = std::shared_ptr<SPXCollageGridModelMoveButton>;

    // Reads "id", then "points", "frames", "vectors" and "moveButtons" (each skipped when it is
    // not an array; entries without a string id are skipped too).
    explicit SPXCollageGridModelLayout(const platform::foundation::Value& dictionary = {});
    std::string className() const override { return "SPXCollageGridModelLayout"; }
    // A deep copy: editing its points leaves this layout untouched.
    std::shared_ptr<SPXCollageGridModelLayout> copy() const;

    const std::string& layoutId() const { return layoutId_; }
    void setLayoutId(const std::string& id) { layoutId_ = id; }
    std::map<std::string, PointPtr>& pointDic() { return pointDic_; }
    const std::map<std::string, PointPtr>& pointDic() const { return pointDic_; }
    std::map<std::string, VectorPtr>& vectorDic() { return vectorDic_; }
    const std::map<std::string, VectorPtr>& vectorDic() const { return vectorDic_; }
    std::map<std::string, FramePtr>& frameDic() { return frameDic_; }
    const std::map<std::string, FramePtr>& frameDic() const { return frameDic_; }
    std::vector<std::string>& frameIdList() { return frameIdList_; }
    const std::vector<std::string>& frameIdList() const { return frameIdList_; }
    std::map<std::string, MoveButtonPtr>& moveButtonDic() { return moveButtonDic_; }
    const std::map<std::string, MoveButtonPtr>& moveButtonDic() const { return moveButtonDic_; }

    std::size_t frameCount() const { return frameIdList_.size(); }
    FramePtr frame(const std::string& frameId) const;
    PointPtr point(const std::string& pointId) const;

    // The resolved ratio of the point.
    Point pointRatio(const std::string& pointId) const;
    // Stores the ratio into that point; an unknown id changes nothing.
    void setPointRatio_forPoint(Point ratio, const std::string& pointId);
    Point pointRatioInFrame_atPointIndex(const std::string& frameId, std::size_t index) const;
    // start + s * (end - start).
    Point pointRatioOnVector_atScalar(const std::string& vectorId, float scalar) const;
    Point startPointRatioOfVector(const std::string& vectorId) const;
    Point endPointRatioOfVector(const std::string& vectorId) const;

    bool isEqualToLayoutModel(const SPXCollageGridModelLayout& other) const;

private:
    void setupDefaultPoint();
    // The resolution with the chain of points being resolved, to stop at a cycle.
    Point resolve(const std::string& pointId, std::set<std::string>& resolving) const;
    Point vectorEnd(const std::string& vectorId, bool start, std::set<std::string>& resolving) const;

    std::string layoutId_;
    std::map<std::string, PointPtr> pointDic_;
    std::map<std::string, VectorPtr> vectorDic_;
    std::map<std::string, FramePtr> frameDic_;
    std::vector<std::string> frameIdList_;
    std::map<std::string, MoveButtonPtr> moveButtonDic_;
    mutable bool cycleLogged_ = false;
};
