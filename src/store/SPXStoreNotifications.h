// The item store's notification names and user-info keys, defined once for every poster and
// observer.
#pragma once

// Stamp and frame package managers: progress ("sectionId", "percentage"), status ("sectionId",
// "status", "error" only with an error; frames add "ProductType" "Frame") and the user giving a
// failed set up ("sectionId").
inline constexpr const char* ZipChangeDownloadProgressNotification = "ZipChangeDownloadProgressNotification";
inline constexpr const char* ZipChangeDownloadStatusNotification = "ZipChangeDownloadStatusNotification";
inline constexpr const char* ZipDownloadCancelNotification = "ZipDownloadCancelNotification";
// The stamp and frame progress pages on the OK of "Download Complete": "SectionId", "ProductType",
// "StampDownloadType" or "FrameDownloadType".
inline constexpr const char* ZipDownloadCompleteNotification = "ZipDownloadCompleteNotification";
// Font package manager ("resId" instead of "sectionId").
inline constexpr const char* FontDownloadProgressChangedNotification = "FontDownloadProgressChangedNotification";
inline constexpr const char* FontDownloadCancelNotification = "FontDownloadCancelNotification";
inline constexpr const char* FontDownloadCompleteNotification = "FontDownloadCompleteNotification";
inline constexpr const char* ImageEndViewClosedNotification = "ImageEndViewClosedNotification";

inline constexpr const char* kSPXSectionIdKey = "sectionId";
inline constexpr const char* kSPXCompleteSectionIdKey = "SectionId";
inline constexpr const char* kSPXResIdKey = "resId";
inline constexpr const char* kSPXProductTypeKey = "ProductType";
inline constexpr const char* kSPXPercentageKey = "percentage";
inline constexpr const char* kSPXStatusKey = "status";
inline constexpr const char* kSPXErrorKey = "error";
