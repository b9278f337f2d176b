// QBBoardModalNavigationController lives with the board screens.
#pragma once

#include "notice/QBBoardViewController.h"
