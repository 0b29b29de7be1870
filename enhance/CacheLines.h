// Rows of quads laid out by cache lines. The kernels load and store whole vectors from a
// fixed column on; a vector that straddles two lines costs about twice one that does not,
// so storage has a line's worth of quads to spare for putting that column at a line's
// start, and rows a whole number of lines apart.
#pragma once

#include <cstdint>
#include <vector>

#include "EnhanceKernels.h"

namespace torv {

// A cache line holds 16 quads.
constexpr size_t LineQuads = 16;

inline size_t WholeLines(size_t quads) { return (quads + LineQuads - 1) / LineQuads * LineQuads; }

// The start in storage from which `column` falls at a line's start.
template <typename Element>
Element* LineAligned(std::vector<Element>& storage, int column) {
    static_assert(sizeof(Element) == sizeof(Quad));
    const uintptr_t address = reinterpret_cast<uintptr_t>(storage.data() + column);
    const uintptr_t lineBytes = LineQuads * sizeof(Quad);
    return storage.data() + (lineBytes - address % lineBytes) % lineBytes / sizeof(Quad);
}

// `count` rows of at least `width` quads each, whose column `column` starts a line.
class LineRows {
  public:
    LineRows(int count, int width, int column)
        : stride_(WholeLines(static_cast<size_t>(width))),
          storage_(static_cast<size_t>(count) * stride_ + LineQuads),
          first_(LineAligned(storage_, column)) {}
    LineRows(const LineRows&) = delete;  // it points into its own storage
    LineRows& operator=(const LineRows&) = delete;

    Quad* Row(int index) { return first_ + stride_ * static_cast<size_t>(index); }

  private:
    size_t stride_;
    std::vector<Quad> storage_;
    Quad* first_;
};

}  // namespace torv
