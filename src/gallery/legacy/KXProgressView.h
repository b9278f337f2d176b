// KXProgressView: the older viewer page's progress overlay while a photo is fetched: a centred
// column of a title, the drawn bar and a right-aligned progress text; it can hide itself when the
// progress reaches 1. Setting the progress it already has changes nothing, not even visibility.
// Main thread. Tests: tests/gallery/legacy/KXPhotoPageTest.cpp
#pragma once

#include <memory>
#include <string>

#include "gallery/legacy/KXProgressBar.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class KXProgressView : public platform::ui::View {
public:
    // A new progress view with its title, bar and text (flexible width and height).
    static std::shared_ptr<KXProgressView> init();
    KXProgressView();
    std::string className() const override { return "KXProgressView"; }

    void setHidesTitle(bool hides);
    bool hidesTitle() const { return hidesTitle_; }
    void setHidesProgressText(bool hides);
    bool hidesProgressText() const { return hidesProgressText_; }
    void setHidesWhenCompleted(bool hides) { hidesWhenCompleted_ = hides; }
    bool hidesWhenCompleted() const { return hidesWhenCompleted_; }

    void setTitle(const std::string& title) { titleLabel_->setText(title); }
    std::string title() const { return titleLabel_->text(); }
    void setProgressText(const std::string& text) { progressLabel_->setText(text); }
    std::string progressText() const { return progressLabel_->text(); }
    void setProgress(float progress);
    float progress() const { return progressBar_->progress(); }
    // Shown at 0 with no text, titled "gallery_loading".
    void showProgress();

    void layoutSubviews() override;

    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<KXProgressBar>& progressBar() const { return progressBar_; }
    const std::shared_ptr<platform::ui::Label>& progressLabel() const { return progressLabel_; }

private:
    void build();

    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<KXProgressBar> progressBar_;
    std::shared_ptr<platform::ui::Label> progressLabel_;
    bool hidesTitle_ = false;
    bool hidesProgressText_ = false;
    bool hidesWhenCompleted_ = true;
};
