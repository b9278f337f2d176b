// SPXPHAssetWriter: the photo writer of the newer photo framework. It re-encodes the photo in
// its own type with the metadata merged in (the data's own properties under the given ones),
// stages it as "velmo<yyyyMMddHHmmss>.JPG" in the Caches folder "velmo" (device locale and time
// zone), and asks the photo library to create an item from that file; the item's placeholder
// identifier goes to the delegate from inside the change and to the completion afterwards,
// with the library's error (a refused change still carries the placeholder identifier).
//
// Staged files: a name already taken in the same second gets a counter ("velmo<time>-1.JPG"),
// so a file still being imported is never overwritten; a staged file is deleted once the
// library holds its copy, and kept when the library refused it, so the photo is not lost.
// Kept files are offered to the library again by importKeptPhotos, which every save runs first
// (so they land before the new photo) and which the camera runs when it opens or the app comes
// back to it; a file being imported by this process is never offered twice. Kept files are taken
// only from the writer's own folder: a link (or anything that is no folder) at its name is set
// aside before anything is listed, and at a kept file's name a link, a hard link or anything that
// is no file is renamed beside itself and never read. The library reads a staged or kept file only
// while its name holds the very file checked (its device and inode), and takes it once: offered
// again after a process ended between the library's taking it and the file's removal (a kill, a
// power cut), the photo it holds under that name with those bytes stands for it, and the file only
// goes. A photo the library took whose file cannot be removed is not offered again by this
// process, and the log says so. A keeping folder the app cannot write (mode 0555, as a tar archive
// may bring it back) is set aside whole under a stamped name and made afresh, the kept photos the
// library does not hold yet carried over into the new one, so saves go on. A refused save's
// error names its kept file, which withdrawKeptPhoto takes back (not while it is being imported).
// Failures before the library is asked: data that is no decodable image completes with
// PHPhotosErrorDomain 3302; a staging file that cannot be written completes with
// NSCocoaErrorDomain 512 whose only user information is the file error underneath (so that a
// full disk can be told from a folder that cannot be written); neither tells the delegate, and
// nothing is kept. A photo the library refused is kept: its error carries kPhotoKeptKey.
// Kept for the next start (a quit that gave up on a stalled photo, SPXAssetWriter.h): a save's
// photo until it is staged is written as a new kept file, flushed to the disk; once staged, its
// staged file is the kept one (it only needs flushing), so the photo is never kept twice by its
// own save.
// Tests: tests/foundation/SPXAssetWriterTest.cpp
#pragma once

#include <optional>
#include <string>

#include "foundation/SPXAssetWriter.h"

class SPXPHAssetWriter : public SPXAssetWriter {
public:
    void savePhotoData_metaData_photoKey_completion(const Data& photoData, const std::optional<Dictionary>& metaData,
                                                    const std::optional<std::string>& photoKey,
                                                    Completion completion) override;
    void importKeptPhotos(std::function<void(std::size_t imported)> completion) override;
    bool withdrawKeptPhoto(const std::string& path) override;

    // Encodes the photo with the metadata as a save does and writes it as a kept file of the
    // staging folder, flushed to the disk; answers whether it is kept (keepPhotoForNextStart).
    static bool keepForNextStart(const Data& photoData, const std::optional<Dictionary>& metaData);

    // The staging folder: <Caches>/velmo.
    static std::string stagingFolder();
};
