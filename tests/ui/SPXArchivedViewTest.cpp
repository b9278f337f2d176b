#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/Coder.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSegmentedControl.h"

using platform::foundation::KeyedArchiver;
using platform::foundation::KeyedUnarchiver;
using platform::foundation::Value;
using platform::graphics::Rect;

namespace {

// An archive of the class name whose "frame" is whatever the test says.
class ForgedView : public platform::foundation::Codable {
public:
    ForgedView(std::string name, Value frame) : name_(std::move(name)), frame_(std::move(frame)) {}
    std::string archiveClassName() const override { return name_; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override {
        if (!frame_.isNull()) coder.encodeObject_forKey(frame_, "frame");
    }

private:
    std::string name_;
    Value frame_;
};

template <class View>
std::shared_ptr<View> readBack(const platform::foundation::Codable& archived) {
    const auto data = KeyedArchiver::archivedDataWithRootObject(archived);
    EXPECT_FALSE(data.empty());
    return std::dynamic_pointer_cast<View>(KeyedUnarchiver::unarchiveObjectWithData(data));
}

}  // namespace

// A slider read from a keyed archive has its frame and is finished as one made from a frame:
// the hidden popup behind everything, the tap recogniser, no auto-dismiss.
TEST(SPXArchivedViewTest, APinSliderComesBackFinishedWithItsFrame) {
    SPXPinSlider::registerCodableClass();
    auto original = SPXPinSlider::create(Rect(10, 20, 200, 30));
    auto slider = readBack<SPXPinSlider>(*original);
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->frame(), Rect(10, 20, 200, 30));
    ASSERT_TRUE(slider->valuePopupView());
    EXPECT_EQ(slider->subviews().front(), slider->valuePopupView());
    EXPECT_EQ(slider->valuePopupView()->alpha(), 0);
    EXPECT_EQ(slider->gestureRecognizers().size(), original->gestureRecognizers().size());
    EXPECT_EQ(slider->autoDismissDelay(), 0);
}

TEST(SPXArchivedViewTest, ASegmentedControlComesBackEmptyWithNothingSelected) {
    SPXSegmentedControl::registerCodableClass();
    auto original = SPXSegmentedControl::create(Rect(0, 40, 320, 44));
    original->setNumberOfSegments(3);
    auto control = readBack<SPXSegmentedControl>(*original);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->frame(), Rect(0, 40, 320, 44));
    EXPECT_EQ(control->selectedIndex(), -1);
    EXPECT_TRUE(control->buttons().empty());
    EXPECT_FALSE(control->scrollMenuView());
    EXPECT_FALSE(control->buttonsFrameValid());
}

// Without a frame the view is made with the zero frame; a frame of another form is no view.
TEST(SPXArchivedViewTest, AMissingFrameIsZeroAndAMistypedOneFailsTheArchive) {
    SPXPinSlider::registerCodableClass();
    SPXSegmentedControl::registerCodableClass();
    auto bare = readBack<SPXSegmentedControl>(ForgedView("SPXSegmentedControl", Value()));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->frame(), Rect());
    for (const Value& bad : {Value("wide"), Value(platform::foundation::Array{Value(1.0), Value(2.0), Value(3.0)}),
                             Value(platform::foundation::Array{Value(1.0), Value(2.0), Value(3.0), Value("4")})}) {
        SCOPED_TRACE(bad.description());
        EXPECT_FALSE(readBack<SPXPinSlider>(ForgedView("SPXPinSlider", bad)));
        EXPECT_FALSE(readBack<SPXSegmentedControl>(ForgedView("SPXSegmentedControl", bad)));
    }
}
