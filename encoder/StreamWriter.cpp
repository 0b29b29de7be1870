#include "StreamWriter.h"

#include <utility>

#include "StreamFormat.h"

namespace torv {

using vindel::EndMarker;
using vindel::FirstBlockMarker;
using vindel::FirstMacroblockMarker;
using vindel::FirstRepeatMarker;
using vindel::StartMarker;

StreamWriter::StreamWriter() {
    bytes_.reserve(128 * 1024);
    ZeroRun();
    bytes_.insert(bytes_.end(), {StartMarker, 'T', 'R', 'V'});
}

void StreamWriter::ZeroRun() {
    static constexpr uint8_t RunLengths[] = {1, 2, 1, 3};
    bytes_.insert(bytes_.end(), RunLengths[markerCount_++ % 4], 0);
}

void StreamWriter::BeginMacroblock() {
    ZeroRun();
    // The marker's low bits and the data byte are not read; a counter fills them, and
    // keeps the marker within 64-95, clear of the escape.
    bytes_.push_back(static_cast<uint8_t>(FirstMacroblockMarker + markerCount_ % 32));
    bytes_.push_back(static_cast<uint8_t>(1 + markerCount_ % 255));
}

void StreamWriter::CodedBlock(const BlockCode& code) {
    ZeroRun();
    bytes_.push_back(
        static_cast<uint8_t>(FirstBlockMarker | (code.firstTag << 4) | (markerCount_ % 16)));
    bytes_.insert(bytes_.end(), code.bytes.begin(), code.bytes.end());
}

void StreamWriter::RepeatedBlock() {
    ZeroRun();
    bytes_.push_back(static_cast<uint8_t>(FirstRepeatMarker | (markerCount_ % 64)));
}

std::vector<uint8_t> StreamWriter::Finish() {
    ZeroRun();
    bytes_.push_back(EndMarker);
    return std::move(bytes_);
}

}  // namespace torv
