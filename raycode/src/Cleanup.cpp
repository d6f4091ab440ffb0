// Tolerances, segment comparison, repetition search and code clean-up.
#include <cstdlib>

#include "RayCodeInternal.h"

namespace raycode {

#define TOL(a, b, c, d, e, f, g, h) IrTolerance{a, b, c, d, e, f, g, h, {0, 0, 0, 0, 0, 0}}
// Three levels, each looser than the one before. For unmodulated codes the mark may vary widely
// while the mark-plus-space limits stay as tight as for modulated ones. The bounds are int8_t, so
// 127 is the widest possible.
const IrTolerance kCleanupLevels[3][2] = {
    {TOL(-4, 4, 12, -4, 4, 12, 15, 5), TOL(-100, 100, 12, -4, 4, 12, 15, 5)},
    {TOL(-5, 5, 14, -5, 5, 14, 20, 10), TOL(-113, 113, 14, -5, 5, 14, 20, 10)},
    {TOL(-6, 6, 16, -6, 6, 16, 25, 15), TOL(-127, 127, 16, -6, 6, 16, 25, 15)},
};
// With 1000 percent in the second record, no difference between unmodulated marks can fail; such
// frames differ only by their pair sums, counts or carrier.
const IrTolerance kFrameTolerance[2] = {TOL(-4, 4, 15, -4, 4, 15, 15, 25), TOL(-100, 100, 1000, -4, 4, 15, 15, 25)};
#undef TOL

namespace {
// Either limit is enough: the absolute one helps small values, the percentage large ones. At 12
// percent, 100 and 112 match (1200 <= 1344), 100 and 114 do not (1400 > 1368).
bool Tolerated(long a, long b, int lo, int hi, unsigned percent) {
    long d = a - b;
    if (d >= lo && d <= hi) return true;
    long larger = a > b ? a : b;
    return 100 * std::labs(d) <= long(percent) * larger;
}
}  // namespace

// Spaces are judged by the sum with their mark, so a shifted edge is forgiven: 20/60 and 23/57
// both make 80. Both segments must therefore start at a mark.
bool SegmentsMatch(const uint16_t* a, const uint16_t* b, size_t count, const IrTolerance& tol) {
    for (size_t i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            if (!Tolerated(a[i], b[i], tol.markMin, tol.markMax, tol.markPercent)) return false;
        } else {
            long sa = long(a[i - 1]) + a[i], sb = long(b[i - 1]) + b[i];
            if (!Tolerated(sa, sb, tol.pairMin, tol.pairMax, tol.pairPercent)) return false;
        }
    }
    return true;
}

// Tries the longest period first, and for each the shortest lead-in. Later copies are compared
// with the first, including a cut-off last one: in 12 words with period 4, the third copy is
// checked on 3 words only.
bool FindRepetition(const uint16_t* w, size_t n, unsigned minCopies, const IrTolerance& tol, Repetition& out) {
    if (minCopies < 2) minCopies = 2;
    if (n < 4) return false;
    const size_t usable = n - 1;  // the final word never takes part
    size_t pStart = (n / (minCopies - 1)) & ~size_t(1);
    for (size_t p = pStart; p >= 4; p -= 2) {
        for (size_t s = 0; minCopies * p + s < n; s += 2) {
            bool ok = true;
            unsigned full = 1;
            for (size_t k = 1; s + k * p < usable; ++k) {
                size_t start = s + k * p;
                size_t len = usable - start < p ? usable - start : p;
                if (!SegmentsMatch(w + s, w + start, len, tol)) {
                    ok = false;
                    break;
                }
                if (len == p) ++full;
            }
            if (!ok || full < minCopies) continue;
            // Shortest even sub-period whose copies all match within the period.
            size_t best = p;
            // A large k means a short sub-period, so the first hit is the shortest. For period 8
            // it tries 2, then 4; odd lengths would pair marks with spaces.
            for (size_t k = p / 2; k >= 2; --k) {
                if (p % k || (p / k) % 2) continue;
                size_t q = p / k;
                bool all = true;
                for (size_t j = 1; j < k && all; ++j) all = SegmentsMatch(w + s, w + s + j * q, q, tol);
                if (all) {
                    best = q;
                    break;
                }
            }
            out.leadIn = s;
            out.period = best;
            return true;
        }
    }
    return false;
}

bool CleanupCode(HexCode& code, const IrTolerance* tolPair, bool recognise) {
    if (code.repeat > 0) return true;
    if (code.IsTiming() && code.data.size() == 2 * size_t(code.once)) {
        const IrTolerance& tol = tolPair[code.type == HEX_TYPE_UNMODULATED ? 1 : 0];
        const size_t n = 2 * size_t(code.once);
        Repetition r;
        if (FindRepetition(code.data.data(), n, 2, tol, r)) {
            if (r.leadIn > 0) {
                Repetition r3;
                if (FindRepetition(code.data.data(), n, 3, tol, r3))
                    r = r3;
                else
                    FindRepetition(code.data.data(), n, 2, tol, r);
            }
            // Lead-in and period are in words, the counts in mark/space pairs. Only the first copy
            // is kept, so its own last space becomes the repeat gap.
            code.once = uint16_t(r.leadIn / 2);
            code.repeat = uint16_t(r.period / 2);
            code.data.resize(r.leadIn + r.period);
        }
    }
    if (recognise) RecogniseProtocol(code);
    return true;
}

}  // namespace raycode
