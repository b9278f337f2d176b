/*
 * Keeps a one-point line view centred on a label. create() makes the label and then calls init();
 * until the line exists placeLine() returns early, so an earlier frame change only reaches the
 * platform label.
 */
#include "ui/SPXStrikeThroughLabel.h"

using platform::graphics::Color;
using platform::graphics::Rect;

std::shared_ptr<SPXStrikeThroughLabel> SPXStrikeThroughLabel::create(const Rect& frame) {
    auto label = std::make_shared<SPXStrikeThroughLabel>(frame);
    label->init();
    return label;
}

void SPXStrikeThroughLabel::init() {
    // A second call keeps the first line.
    if (line_) return;
    line_ = std::make_shared<platform::ui::View>();
    line_->setTag(kLineTag);
    placeLine(frame());
    addSubview(line_);
}

void SPXStrikeThroughLabel::setFrame(const Rect& frame) {
    placeLine(frame);
    Label::setFrame(frame);
}

void SPXStrikeThroughLabel::placeLine(const Rect& frame) {
    if (!line_) return;
    // A height of 20 gives y 9.5, so the line covers 9.5 to 10.5.
    line_->setFrame(Rect{0, frame.size.height / 2 - 0.5f, frame.size.width, 1});
    line_->setBackgroundColor(textColor().value_or(Color::black()));
}
