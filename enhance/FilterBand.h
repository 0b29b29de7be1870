// The neighbour filter over a picture that arrives one row at a time: it keeps three
// rows, ringed, and the distances between them, so the rows it reads stay in cache and a
// producer can hand over rows it has just made.
#pragma once

#include <vector>

#include "EnhanceKernels.h"

namespace torv {

// count quads as blue-green-red pixels.
void FromQuads(const Quad* quads, int count, uint8_t* bgr);

class FilterBand {
  public:
    // Filters into target, which has the size of the picture that will arrive. Its bytes
    // may end short of a row the band completes: the band then extends them a row at a
    // time, so that a new picture need not be filled with zeros long before it is
    // overwritten.
    FilterBand(Picture& target, const EnhanceKernels& kernels);
    FilterBand(const FilterBand&) = delete;  // it points into its own storage
    FilterBand& operator=(const FilterBand&) = delete;

    // Where the next picture row goes: its width quads from index 1 on.
    Quad* NextRow() { return Row(pushed_); }

    // Takes the row written at NextRow() and writes every target row it completes.
    void Push();

  private:
    size_t RingOffset(int y) const { return stride_ * (y % 3); }
    Quad* Row(int y) { return rows_ + RingOffset(y); }
    SplitRow Split(int y) { return {blueRed_ + RingOffset(y), green_ + RingOffset(y)}; }
    void Filter(int y);

    Picture& target_;
    const EnhanceKernels& kernels_;
    int ringWidth_;
    size_t stride_;  // ring row and distance array length, with room for whole vectors
    std::vector<Quad> rowStorage_, blueRedStorage_, greenStorage_;
    std::vector<int32_t> distanceStorage_;
    Quad *rows_, *blueRed_, *green_;  // the ring rows, whole and split, in the storage
    DownDistances above_, below_;     // to the row being filtered, and from it
    int pushed_ = 0;
};

}  // namespace torv
