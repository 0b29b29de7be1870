#include <algorithm>
#include <cstring>
#include <vector>

#include "CacheLines.h"
#include "Enhance.h"
#include "EnhanceKernels.h"
#include "FilterBand.h"
#include "RowLoops.h"

namespace torv {
namespace {

// The three passes, row by row from the source rows P[k] (W pixels each), with C[k] the
// pixels between source rows k and k + 1 in odd columns and Ev[k], O[k] the in-betweens
// of the enlarged rows 2k and 2k + 1:
//   row 2k     = P[k][0], Ev[k][0], P[k][1], Ev[k][1], ...
//   row 2k + 1 = O[k][0], C[k][0],  O[k][1], C[k][1],  ...
// where a pass does not reach (the last row and column, row 0's and column 0's
// in-betweens) the array holds the repeated pixel of P[k]. Each average is taken byte by
// byte over quads, whose zero top bytes stay zero.
class EnlargedRows {
  public:
    EnlargedRows(const Picture& source, const EnhanceKernels& kernels)
        : source_(source),
          kernels_(kernels),
          width_(source.width),
          sourceRows_(3, width_, 0),
          centres_(3, width_, 0),
          evens_(3, width_, 0),
          // The in-betweens are stored from column 1 on.
          odds_(1, width_, 1) {}

    // Rows 2k and 2k + 1 as 2W quads, for k from 0 up, each once and the even row first.
    void Even(int k, Quad* target) {
        while (prepared_ < k) Prepare(prepared_ + 1);
        kernels_.interleave(Slot(sourceRows_, k), Slot(evens_, k), width_, target);
    }

    void Odd(int k, Quad* target) {
        if (k + 1 == source_.height) {
            kernels_.interleave(Slot(sourceRows_, k), Slot(sourceRows_, k), width_, target);
            return;
        }
        while (prepared_ < k + 1) Prepare(prepared_ + 1);
        const uint8_t* evens = Bytes(evens_, k);
        const uint8_t* centres = Bytes(centres_, k);
        const uint8_t* next = Bytes(sourceRows_, k + 1);
        const uint8_t* nextEvens = Bytes(evens_, k + 1);
        // From column 1 on: the eight neighbours of each in-between.
        const uint8_t* neighbours[8] = {evens,       Bytes(sourceRows_, k) + 4,
                                        evens + 4,   centres,
                                        centres + 4, nextEvens,
                                        next + 4,    nextEvens + 4};
        Quad* odds = odds_.Row(0);
        odds[0] = Slot(sourceRows_, k)[0];
        kernels_.averageOf8(neighbours, 4 * (width_ - 1), reinterpret_cast<uint8_t*>(odds + 1));
        kernels_.interleave(odds, Slot(centres_, k), width_, target);
    }

  private:
    static Quad* Slot(LineRows& ring, int k) { return ring.Row(k % 3); }
    static uint8_t* Bytes(LineRows& ring, int k) {
        return reinterpret_cast<uint8_t*>(Slot(ring, k));
    }

    // P[k + 1], C[k] and Ev[k], given P[k] and C[k - 1].
    void Prepare(int k) {
        if (k == 0) kernels_.toQuads(source_.row(0), width_, Slot(sourceRows_, 0));
        const int last = 4 * (width_ - 1);  // bytes that have a right neighbour
        const uint8_t* row = Bytes(sourceRows_, k);
        uint8_t* centres = Bytes(centres_, k);
        if (k + 1 < source_.height) {
            kernels_.toQuads(source_.row(k + 1), width_, Slot(sourceRows_, k + 1));
            const uint8_t* next = Bytes(sourceRows_, k + 1);
            kernels_.averageOf4(row, row + 4, next, next + 4, last, centres);
            Slot(centres_, k)[width_ - 1] = Slot(sourceRows_, k)[width_ - 1];
        } else {
            std::copy_n(Slot(sourceRows_, k), width_, Slot(centres_, k));
        }
        uint8_t* evens = Bytes(evens_, k);
        if (k > 0) {
            const uint8_t* centresAbove = Bytes(centres_, k - 1);
            kernels_.averageOf4(centresAbove, row, row + 4, centres, last, evens);
            Slot(evens_, k)[width_ - 1] = Slot(sourceRows_, k)[width_ - 1];
        } else {
            std::copy_n(Slot(sourceRows_, k), width_, Slot(evens_, k));
        }
        prepared_ = k;
    }

    const Picture& source_;
    const EnhanceKernels& kernels_;
    int width_;
    LineRows sourceRows_, centres_, evens_;  // three rows each, by k % 3
    LineRows odds_;
    int prepared_ = -1;
};

}  // namespace

namespace plain {

void AverageOf4(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, int count,
                uint8_t* out) {
    AverageOf4Loop(a, b, c, d, count, out);
}

void AverageOf8(const uint8_t* const* rows, int count, uint8_t* out) {
    AverageOf8Loop(rows, count, out);
}

void Interleave(const Quad* even, const Quad* odd, int count, Quad* target) {
    InterleaveLoop(even, odd, count, target);
}

}  // namespace plain

void StretchPicture(Picture& picture, int width, int height) {
    Picture stretched(width > 0 ? width : 0, height > 0 ? height : 0);
    if (picture.width > 0 && picture.height > 0) {
        std::vector<size_t> sourceOffset(stretched.width);
        for (int x = 0; x < stretched.width; ++x)
            sourceOffset[x] =
                3 * static_cast<size_t>(static_cast<int64_t>(x) * picture.width / width);
        int previousSource = -1;
        for (int y = 0; y < stretched.height; ++y) {
            const int sourceY = static_cast<int>(static_cast<int64_t>(y) * picture.height / height);
            uint8_t* target = stretched.row(y);
            // A row that repeats the source row of the row above is a copy of that row.
            if (sourceY == previousSource) {
                std::memcpy(target, stretched.row(y - 1), stretched.stride());
                continue;
            }
            const uint8_t* source = picture.row(sourceY);
            for (int x = 0; x < stretched.width; ++x)
                std::memcpy(target + 3 * x, source + sourceOffset[x], 3);
            previousSource = sourceY;
        }
    }
    picture = std::move(stretched);
}

void DoubleAndInterpolate(Picture& picture) {
    Picture enlarged(2 * picture.width, 2 * picture.height);
    if (!picture.bytes.empty()) {
        EnlargedRows rows(picture, ActiveEnhanceKernels());
        std::vector<Quad> quads(enlarged.width);
        for (int k = 0; k < picture.height; ++k) {
            rows.Even(k, quads.data());
            FromQuads(quads.data(), enlarged.width, enlarged.row(2 * k));
            rows.Odd(k, quads.data());
            FromQuads(quads.data(), enlarged.width, enlarged.row(2 * k + 1));
        }
    }
    picture = std::move(enlarged);
}

// The enlarged rows go straight to the filter, so the unfiltered enlargement never
// exists as a whole.
void EnlargePseudoSxga(Picture& picture, const EnhanceKernels& kernels) {
    Picture enlarged;
    enlarged.width = 2 * picture.width;
    enlarged.height = 2 * picture.height;
    const size_t size = enlarged.stride() * enlarged.height;
    if (picture.bytes.empty()) {
        enlarged.bytes.resize(size);
    } else {
        // The filter band extends the bytes a row at a time, so each row's zeros are still
        // in cache when the filtered row overwrites them.
        enlarged.bytes.reserve(size);
        EnlargedRows rows(picture, kernels);
        FilterBand band(enlarged, kernels);
        for (int k = 0; k < picture.height; ++k) {
            rows.Even(k, band.NextRow() + 1);
            band.Push();
            rows.Odd(k, band.NextRow() + 1);
            band.Push();
        }
    }
    picture = std::move(enlarged);
}

void EnlargePseudoSxga(Picture& picture) { EnlargePseudoSxga(picture, ActiveEnhanceKernels()); }

}  // namespace torv
