// The file in which `torv save-all --new` remembers the pictures it saved under a base
// directory. The camera names no picture and deletes none, so a picture is known by
// the SHA-256 of its decoded pixels. The file is a journal that a run adds one record
// to per picture it saved:
//
//   torv saved pictures 2
//   <64 lowercase hex digits: one picture> <8 lowercase hex digits: its check>
//   ...                                         (one record per picture, oldest first)
//
// A record's check is the start of the SHA-256 of the picture's digest, so a record
// torn by a run that was killed, or changed by hand, is known and dropped on its own.
// Files of the earlier format (version 1: the digests one per line, then an end line
// with the SHA-256 of everything above it) are read too, and rewritten as a journal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Picture.h"
#include "Sha256.h"

namespace torv {

inline constexpr char SavedPictureIndexName[] = ".torv-saved-pictures";

using PictureDigest = Sha256Digest;

// Over the width, the height and the pixel bytes, so equal pixels of another shape
// never match.
PictureDigest DigestOf(const Picture& picture);

// What a journal's text holds.
struct SavedPictureJournal {
    std::vector<PictureDigest> digests;  // each picture once, oldest first
    // False when the text holds anything but its header and one sound record per
    // picture (or nothing at all): it is then rewritten before more is added.
    bool compact = true;
    // Why the text as a whole is not trusted (it then gives no picture), when it is not.
    std::string untrusted;
    // Records dropped as torn or changed; the others are kept.
    int damagedRecords = 0;
};

SavedPictureJournal ParseSavedPictureJournal(std::string_view text);
// The header line, written before the first record of an empty file.
std::string_view SavedPictureJournalHeader();
// One record, line end included.
std::string SavedPictureRecord(const PictureDigest& digest);
// The whole text of a journal holding these pictures.
std::string FormatSavedPictureJournal(const std::vector<PictureDigest>& digests);

}  // namespace torv
