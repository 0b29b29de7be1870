// Writes the saved-pictures journal fuzzer's seed corpus into a directory: journals as
// runs write them, one with a torn last record and a repeated one, and the earlier
// format whole and with a checksum that does not match.
#include <string>

#include "SavedPictureIndex.h"
#include "SeedCorpus.h"

namespace {

torv::PictureDigest Digest(uint8_t seed) {
    const uint8_t bytes[] = {seed};
    return torv::Sha256Of(bytes);
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A record starts with its digest in hex, as the earlier format spells it too.
std::string Hex(const torv::Sha256Digest& digest) {
    return torv::SavedPictureRecord(digest).substr(0, 2 * sizeof digest);
}

// The earlier format: the digests one per line, then the SHA-256 of all that is above.
std::string FirstFormat(const std::vector<torv::PictureDigest>& digests) {
    std::string text = "torv saved pictures 1\n";
    for (const torv::PictureDigest& digest : digests) text += Hex(digest) + '\n';
    return text + "end " +
           Hex(torv::Sha256Of({reinterpret_cast<const uint8_t*>(text.data()), text.size()})) + '\n';
}

torv::fuzz::Seeds Seeds() {
    const std::vector<torv::PictureDigest> three = {Digest(1), Digest(2), Digest(3)};
    const std::string journal = torv::FormatSavedPictureJournal(three);
    std::string wrongChecksum = FirstFormat(three);
    wrongChecksum[wrongChecksum.size() - 2] ^= 1;
    return {{"header-only", Bytes(torv::FormatSavedPictureJournal({}))},
            {"three-records", Bytes(journal)},
            {"torn-and-repeated",
             Bytes(journal + torv::SavedPictureRecord(Digest(1)) + journal.substr(30, 40))},
            {"first-format", Bytes(FirstFormat(three))},
            {"first-format-wrong-checksum", Bytes(wrongChecksum)},
            {"unknown-version", Bytes("torv saved pictures 3\n")}};
}

}  // namespace

int main(int argc, char** argv) {
    return torv::fuzz::WriteSeedCorpus(argc, argv, "make_journal_seeds", Seeds);
}
