// Timing analysis into frames and the SIF stream writer.
#include <algorithm>
#include <cstdlib>

#include "RayCodeInternal.h"
#include "SifStream.h"

namespace raycode {

// flags, count flags, carrier code, repeat code; unit, table unit, repeat short, repeat long; tolerances
#define SB(f, cf, cc, u, tu, rs, rl, t0, t1) SubBlock{f, cf, cc, 0, u, tu, rs, rl, {t0, t1, 5, 10}}
// WriteSif picks its entry by position: sub[1] when a mark has a carrier, sub[2] when the first
// carrier-free pulse is shorter than pulseLimit, sub[0] otherwise. Reordering the entries
// therefore changes the flags and units written to the stream.
const IrAnalysisParams kSifParams = {
    2, 2, 1,
    {SB(0x38, 0, 0, 274, 17536, 561152, 2244608, 5, 5), SB(0x28, 0, 0, 274, 17536, 561152, 2244608, 5, 5),
     SB(0x18, 0, 3, 274, 17536, 140288, 2244608, 100, 1000), SB(0x38, 0, 0, 274, 17536, 561152, 2244608, 5, 5)},
    100, 200, 2};
// BuildFrame takes only the unit from this set: 241 ns for each count of the HEX carrier word. The
// two entries it chooses between, sub[1] and sub[2], hold the same unit, so modulated and
// unmodulated words are scaled alike.
const IrAnalysisParams kEcfParams = {
    2, 1, 0,
    {SB(0x38, 0x40, 0, 241, 15424, 493568, 3948544, 5, 5), SB(0x28, 0x40, 0, 241, 15424, 493568, 3948544, 5, 5),
     SB(0x38, 0x40, 0, 241, 30848, 493568, 3948544, 100, 1000),
     SB(0x38, 0x40, 0, 241, 15424, 493568, 3948544, 5, 5)},
    100, 200, 2};
#undef SB

namespace {
uint64_t RoundedDiv(uint64_t x, uint64_t y) { return (x + y / 2) / y; }
}  // namespace

// Turns HEX words into microseconds. One data word counts carrier periods, and a period is carrier
// x unit nanoseconds: with carrier 104 and unit 241 the step is 25064 ns, so a word of 342 becomes
// 8572 us. Even positions are marks and odd ones spaces, which holds across the once/repeat border
// because the once part has an even number of words.
bool BuildFrame(const HexCode& t, Frame& frame, const IrAnalysisParams& params) {
    const bool modulated = t.type == HEX_TYPE_MODULATED;
    const SubBlock& sb = params.sub[modulated ? 1 : 2];
    const uint64_t unit = uint64_t(sb.unit);
    // The frame's vectors keep their room: frames are reused code after code.
    frame.valid = false;
    frame.toggleVariant = false;
    frame.once.clear();
    frame.repeat.clear();
    const size_t onceWords = 2 * size_t(t.once);
    frame.once.reserve(std::min(onceWords, t.data.size()));
    frame.repeat.reserve(t.data.size() - std::min(onceWords, t.data.size()));
    const uint64_t step = uint64_t(t.carrier) * unit;
    const uint32_t markCarrier = modulated ? uint32_t(step) : 0;
    for (size_t i = 0; i < t.data.size(); ++i) {
        TimeEntry e;
        if (i % 2 == 0) {
            e.carrier = markCarrier;
            // WriteSif relies on this duty: a mark without carrier counts as a pulse only at duty
            // 100.
            e.duty = modulated ? 33 : 100;
        }
        e.time = uint32_t((t.data[i] * step + 500) / 1000);
        (i < onceWords ? frame.once : frame.repeat).push_back(e);
    }
    frame.valid = true;
    return true;
}

// Carriers are compared as a percentage of the larger one, but the once and repeat counts must be
// equal. The looser unmodulated record is used only when both codes are unmodulated.
bool FramesDiffer(const HexCode& a, const HexCode& b, const IrTolerance* tolPair) {
    const bool unmod = a.type == HEX_TYPE_UNMODULATED && b.type == HEX_TYPE_UNMODULATED;
    const IrTolerance& tol = tolPair[unmod ? 1 : 0];
    long ca = a.carrier, cb = b.carrier;
    if (100 * std::labs(ca - cb) > long(tol.carrierPercent) * std::max(ca, cb)) return true;
    if (a.once != b.once || a.repeat != b.repeat || a.data.size() != b.data.size()) return true;
    const size_t n = a.data.size();
    for (size_t i = 0; i + 1 < n; i += 2) {
        // The last space is the gap after the code, so only the mark of the final pair is
        // compared; a different gap alone does not make two frames differ.
        bool lastPair = i + 2 >= n;
        if (!SegmentsMatch(a.data.data() + i, b.data.data() + i, lastPair ? 1 : 2, tol)) return true;
    }
    return false;
}

namespace {

// Packs a duration into one byte: bit 7 clear counts short units, bit 7 set counts long ones,
// capped at 127. With units of 561152 and 2244608 ns, 40 ms gives 71 (0x47), while 100 ms exceeds
// 127 short units and gives 45 long ones (0xAD).
uint8_t RepCode(uint64_t ns, const SubBlock& sb) {
    uint64_t shortU = uint64_t(sb.repeatShort), longU = uint64_t(sb.repeatLong);
    if (ns > 127 * shortU) {
      uint64_t v = RoundedDiv(ns, longU);
      return uint8_t(0x80 | std::min<uint64_t>(v, 127));
    }
    return uint8_t(RoundedDiv(ns, shortU));
}

// The gap is the last space of the repeat part, the period the sum of all its times. A frame
// without a repeat part yields 0 for both.
uint32_t RepValue(const Frame& f, bool gap) {
    if (f.repeat.empty()) return 0;
    if (gap) return f.repeat.back().time;
    uint32_t sum = 0;
    for (const TimeEntry& e : f.repeat) sum += e.time;
    return sum;
}

}  // namespace

// Takes the frames by value because step 4 changes their times. Returns false with `out` empty
// when no valid frame is left or the carrier code does not fit in a byte.
bool WriteSif(std::vector<Frame> frames, const IrAnalysisParams& params, std::vector<uint8_t>& out) {
    out.clear();
    frames.erase(std::remove_if(frames.begin(), frames.end(), [](const Frame& f) { return !f.valid; }), frames.end());
    if (frames.empty()) return false;
    // 1. Kind and units.
    const TimeEntry* firstCarrier = nullptr;
    const TimeEntry* firstPulse = nullptr;
    for (const Frame& f : frames)
        for (const auto* list : {&f.once, &f.repeat})
            for (size_t i = 0; i < list->size(); i += 2) {
                const TimeEntry& e = (*list)[i];
                if (e.carrier && !firstCarrier) firstCarrier = &e;
                if (!e.carrier && e.duty == 100 && !firstPulse) firstPulse = &e;
            }
    SubBlock sb;
    uint8_t flags, cc;
    if (firstCarrier) {
        sb = params.sub[1];
        flags = uint8_t(sb.flags | 0x40);
        uint64_t c = RoundedDiv(firstCarrier->carrier, (flags & 0x20) ? 274 : 250);
        if (c == 0 || c > 255) return false;
        cc = uint8_t(c);
        // Code 8 means a carrier period of about 2.2 us. A table unit of 8 x 274 ns would end near
        // 0.56 ms, so flags 0x78 sets bit 0x10, which makes step 6 use the fixed table unit of
        // 97544 ns and reach almost 25 ms.
        if (cc == 8) {
            flags = 0x78;
            sb.tableUnit = 97544;
            sb.repeatShort = 154536;
            sb.repeatLong = 558960;
        }
    } else if (firstPulse && firstPulse->time < params.pulseLimit) {
        sb = params.sub[2];
        flags = uint8_t(sb.flags | 0x80);
        cc = sb.carrierCode;
    } else {
        sb = params.sub[0];
        flags = sb.flags;
        // Also reached when no mark has a carrier or full duty, as with a modulated code whose
        // carrier word is 0; c is then 0 and the code is refused.
        uint64_t c = firstPulse ? RoundedDiv(uint64_t(firstPulse->time) * 1000, 274) : 0;
        // The carrier code is one byte; a pulse it cannot describe has no SIF.
        if (c == 0 || c > 255) return false;
        cc = uint8_t(c);
    }
    const uint8_t kind = flags & 0xC0;
    // 2. Repetition mode: gap or period, whichever is the same in every frame.
    std::vector<uint32_t> gaps, periods;
    for (const Frame& f : frames) {
        uint32_t g = RepValue(f, true), p = RepValue(f, false);
        if (std::find(gaps.begin(), gaps.end(), g) == gaps.end()) gaps.push_back(g);
        if (std::find(periods.begin(), periods.end(), p) == periods.end()) periods.push_back(p);
    }
    // One common gap wins first, then one common period; if both vary, the one with fewer distinct
    // values is taken, the gap on a tie. Gaps of 40 and 42 ms with equal periods select period
    // mode. This is decided on the times before step 4 adjusts them.
    bool gapMode = gaps.size() == 1 ? true : periods.size() == 1 ? false : gaps.size() <= periods.size();
    if (gapMode) flags |= 0x04;
    // 3. Toggle.
    if (frames.size() > 1) flags |= 0x02;
    // 4. Adjustments for the remote's player.
    if (params.mode == 1 && kind != 0x00) {
        for (Frame& f : frames) {
            for (auto* list : {&f.once, &f.repeat}) {
                for (size_t i = 1; i < list->size(); i += 2) {
                    // The last once space of a code without repeat part is the gap.
                    if (list == &f.once && f.repeat.empty() && i + 1 == list->size()) continue;
                    TimeEntry& mark = (*list)[i - 1];
                    TimeEntry& space = (*list)[i];
                    if (kind == 0x80) {
                        // Marks are not written for this kind, so the space carries the whole
                        // mark-to-mark interval less 35 us, and at least 115. A mark of 10 and a
                        // space of 500 give 475.
                        uint32_t v = space.time + mark.time;
                        v = v > 35 ? v - 35 : 0;
                        space.time = std::max<uint32_t>(v, 115);
                    } else if (cc != 8) {
                        // A short space is stretched to 250 us at the expense of its mark, which
                        // keeps the length of the pair unless the mark runs out: 600/200 becomes
                        // 550/250.
                        if (space.time < 250) {
                            uint32_t delta = 250 - space.time;
                            space.time = 250;
                            mark.time = mark.time > delta ? mark.time - delta : 0;
                        }
                    } else if (mark.time < 49) {
                        // 49 us is the shortest time that still rounds to 1 in table units of
                        // 97544 ns; 48 would round to 0 and get no table entry. The space gives up
                        // the difference but keeps at least 49.
                        uint32_t delta = 49 - mark.time;
                        mark.time = 49;
                        space.time = space.time > delta + 49 ? space.time - delta : 49;
                    }
                }
            }
        }
    }
    // 5. Repetition code: the most frequent per-frame value (not 0 when another exists).
    std::vector<std::pair<uint32_t, unsigned>> repCounts;
    for (const Frame& f : frames) {
        uint32_t v = RepValue(f, gapMode);
        auto it = std::find_if(repCounts.begin(), repCounts.end(), [&](auto& p) { return p.first == v; });
        if (it == repCounts.end())
            repCounts.push_back({v, 1});
        else
            ++it->second;
    }
    std::stable_sort(repCounts.begin(), repCounts.end(), [](auto& a, auto& b) { return a.second > b.second; });
    uint32_t repValue = repCounts[0].first;
    // The stable sort leaves equal counts in frame order, so a first frame without a repeat part
    // would put 0 in front of a real value from the second.
    if (repValue == 0 && repCounts.size() > 1) repValue = repCounts[1].first;
    const uint8_t repCode = RepCode(uint64_t(repValue) * 1000, sb);
    // Times written to the stream, per frame.
    struct Written {
        std::vector<uint32_t> once, repeat;
        bool hasRepeat;
    };
    std::vector<Written> written;
    for (const Frame& f : frames) {
        Written w;
        w.hasRepeat = !f.repeat.empty();
        // Without a repeat part the final once space is left out as the gap. With one, the once
        // part is written whole and the last repeat space is dropped instead, since the repetition
        // code stands for it.
        size_t onceEnd = w.hasRepeat ? f.once.size() : (f.once.empty() ? 0 : f.once.size() - 1);
        for (size_t i = 0; i < onceEnd; ++i)
            if (kind != 0x80 || i % 2 == 1) w.once.push_back(f.once[i].time);
        for (size_t i = 0; i + 1 < f.repeat.size(); ++i)
            if (kind != 0x80 || i % 2 == 1) w.repeat.push_back(f.repeat[i].time);
        written.push_back(w);
    }
    // 6. Time table: the most frequent times that a table entry can hold.
    const uint64_t tableUnit = (flags & 0x10) ? uint64_t(sb.tableUnit) : uint64_t(cc) * 274;
    // Returns the table byte for a time, or 0 when no entry can hold it. With carrier code 91 the
    // unit is 24934 ns: 560 us gives 22, but 8572 us would need 344 and is written explicitly.
    auto tableValue = [&](uint32_t t) -> unsigned {
        if (kind == 0x00) return 0;
        uint64_t v = RoundedDiv(uint64_t(t) * 1000, tableUnit);
        return (v == 0 || v >= 255) ? 0 : unsigned(v);
    };
    // Distinct times with their counts, in order of first appearance.
    std::vector<std::pair<uint32_t, uint32_t>> seen;  // time, position of appearance
    for (const Written& w : written)
        for (const auto* list : {&w.once, &w.repeat})
            for (uint32_t t : *list)
                if (tableValue(t)) seen.push_back({t, uint32_t(seen.size())});
    // Sorting by time and then position puts equal times side by side with the earliest first.
    // Times 560, 1690, 560 become (560,0), (560,2), (1690,1), giving counts of 2 and 1; sorting
    // `firsts` then restores the order of appearance.
    std::sort(seen.begin(), seen.end());
    std::vector<std::pair<uint32_t, uint32_t>> firsts;  // first position, index into counts
    std::vector<std::pair<uint32_t, unsigned>> distinct;
    for (size_t i = 0; i < seen.size();) {
        size_t j = i;
        while (j < seen.size() && seen[j].first == seen[i].first) ++j;
        firsts.push_back({seen[i].second, uint32_t(distinct.size())});
        distinct.push_back({seen[i].first, unsigned(j - i)});
        i = j;
    }
    std::sort(firsts.begin(), firsts.end());
    std::vector<std::pair<uint32_t, unsigned>> counts;
    counts.reserve(distinct.size());
    for (const auto& f : firsts) counts.push_back(distinct[f.second]);
    // Only the first 15 places are kept, so the selection stops there.
    for (size_t pos = 0; pos < counts.size() && pos < 15; ++pos) {
        size_t best = pos;
        for (size_t k = pos + 1; k < counts.size(); ++k)
            if (counts[k].second > counts[best].second) best = k;
        // The swap is not stable, and the order decides the table indexes in the stream. Counts A
        // 1, B 1, C 3 end as C, B, A; a stable sort would give C, A, B and other bytes.
        std::swap(counts[pos], counts[best]);
    }
    if (counts.size() > 15) counts.resize(15);
    const unsigned n = unsigned(counts.size());
    // 7. Stream.
    std::vector<SifUnit> units;
    const uint8_t widthBits = uint8_t(WidthBits(n));
    auto writeTime = [&](uint32_t t) {
        for (unsigned k = 0; k < n; ++k)
            if (counts[k].first == t) {
                units.push_back(SifData(uint8_t(k), widthBits));
                return;
            }
        // Times the table cannot hold are written explicitly.
        units.push_back(SifCmd(SIF_CMD_TIME));
        units.push_back(SifRaw(RepCode(uint64_t(t) * 1000, sb)));
    };
    for (const Written& w : written) {
        units.push_back(SifCmd(SIF_CMD_START));
        units.push_back(SifCmd(WidthCommand(n)));
        for (uint32_t t : w.once) writeTime(t);
        if (w.hasRepeat) units.push_back(SifCmd(SIF_CMD_REPEAT));
        for (uint32_t t : w.repeat) writeTime(t);
    }
    units.push_back(SifCmd(SIF_CMD_END));
    std::vector<uint8_t> stream = WriteSifStream(units);
    uint8_t countByte = uint8_t(n);
    std::vector<uint8_t> offsets;
    if (stream.size() > params.streamLimit) {
        // One group holds both frames and starts the stream.
        countByte |= 0x20;
        offsets = {1, 0};
    }
    out = {0x00, 0x0F, flags, countByte, cc, repCode};
    for (unsigned k = 0; k < n; ++k) out.push_back(uint8_t(tableValue(counts[k].first)));
    out.insert(out.end(), offsets.begin(), offsets.end());
    out.insert(out.end(), stream.begin(), stream.end());
    return true;
}

bool AnalyseAndWriteSif(const HexCode& code, std::vector<uint8_t>& out) {
    HexCode t1, t2;
    if (!ExpandProtocolCode(code, t1)) return false;
    std::vector<Frame> frames(1);
    // The ECF set is needed here although SIF is written: its unit of 241 turns HEX counts into
    // time, and the 274 of kSifParams would stretch all times by about 14 percent.
    BuildFrame(t1, frames[0], kEcfParams);
    // A timing code expands to itself every time: no second frame to look for.
    if (!code.IsTiming()) {
        if (!ExpandProtocolCode(code, t2)) return false;
    }
    // The timing test must come first, because t2 is filled only for protocol codes. A second
    // expansion that differs from the first becomes the second frame, which makes WriteSif set the
    // toggle flag.
    if (!code.IsTiming() && FramesDiffer(t1, t2, kFrameTolerance)) {
        frames.emplace_back();
        BuildFrame(t2, frames[1], kEcfParams);
        // Set after BuildFrame, which clears it.
        frames[1].toggleVariant = true;
    }
    return WriteSif(frames, kSifParams, out);
}

}  // namespace raycode
