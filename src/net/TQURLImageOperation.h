#pragma once

#include <memory>
#include <optional>

#include "net/TQURLConnectionOperation.h"

class TQURLImage;

// TQURLImageOperation: the download of one TQURLImage. An HTTP status above 399, or a body
// whose length differs from the announced one, makes it invalid (its data reaches the image as
// nothing, with one log line). The result goes to the image on the main run loop; a cancelled
// operation delivers nothing. The image is held weakly.
// Tests: tests/net/TQURLImageTest.cpp
class TQURLImageOperation : public TQURLConnectionOperation {
public:
    std::shared_ptr<TQURLImage> URLImage() const { return mURLImage.lock(); }
    void setURLImage(std::weak_ptr<TQURLImage> image) { mURLImage = std::move(image); }

    void didReceiveResponse() override;
    void didFail() override;
    void didFinishLoading() override;

private:
    void deliver();

    std::weak_ptr<TQURLImage> mURLImage;
    bool mInvalid = false;
    std::int64_t mExpectedLength = -1;
};
