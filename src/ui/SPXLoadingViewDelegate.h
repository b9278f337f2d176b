#pragma once

// SPXLoadingViewDelegate: told when the user taps "Retry" on a loading view's network-error view.
// retryRefreshData is optional: the default does nothing, and a delegate that declines it answers
// NO from answersRetryRefreshData (the phone's respondsToSelector: test); the view then sends
// nothing. Held weakly by the view; main thread.
class SPXLoadingViewDelegate {
public:
    virtual ~SPXLoadingViewDelegate() = default;
    virtual void retryRefreshData() {}
    virtual bool answersRetryRefreshData() const { return true; }
};
