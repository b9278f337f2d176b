// SPXVomoFriendsListViewControllerDelegate: the share page's side of the messenger friends list:
// told when the list closes, so it can keep the list's object id and dismiss it.
#pragma once

class SPXVomoFriendsListViewController;

class SPXVomoFriendsListViewControllerDelegate {
public:
    virtual ~SPXVomoFriendsListViewControllerDelegate() = default;
    // willClose is always YES.
    virtual void vomoFriendsListViewController_willClose(SPXVomoFriendsListViewController& controller, bool willClose) = 0;
};
