// SIF codes: generators, recognisers, variant selection and the interpreter.
#include <cstring>

#include "RayCodeInternal.h"
#include "SifStream.h"

namespace raycode {

namespace {

// Integer division rounded to nearest with halves going up; y must not be 0. The repeat codes
// below rely on it: 113778000 / 2244608 is about 50.7 and gives 51, where plain division would
// give 50.
uint32_t Rdiv(uint64_t x, uint64_t y) { return uint32_t((x + y / 2) / y); }

// Manchester half bits of an MSB-first word: a one is space then mark.
void Manchester(std::vector<bool>& halves, uint32_t value, int bits) {
    for (int b = bits - 1; b >= 0; --b) {
        bool one = (value >> b) & 1u;
        halves.push_back(!one);
        halves.push_back(one);
    }
}

// Run lengths (in half bits) of merged halves, from the first mark on, with a
// trailing space left out: the repetition code carries the gap.
std::vector<unsigned> Runs(const std::vector<bool>& halves, size_t from) {
    std::vector<unsigned> runs;
    bool last = false;
    for (size_t i = from; i < halves.size(); ++i) {
        // The empty test makes the first half open a run whatever its value, so the caller must
        // choose from so that halves[from] is a mark. Even indexes of the result are then marks
        // and odd ones spaces.
        if (!runs.empty() && halves[i] == last)
            ++runs.back();
        else
            runs.push_back(1);
        last = halves[i];
    }
    // An even count means the last run is a space.
    if (runs.size() % 2 == 0 && !runs.empty()) runs.pop_back();
    return runs;
}

// Replaces out, so it has to run before Finish, which only appends. The bytes land where View
// reads them: flags at 2, table size at 3, carrier code at 4, repeat code at 5, table from 6. View
// takes the table size from the low five bits, so a table can have 31 entries at most.
void Header(std::vector<uint8_t>& out, uint8_t flags, std::initializer_list<uint8_t> table, uint8_t rep) {
    out = {0x00, 0x0F, flags, uint8_t(table.size()), 101, rep};
    out.insert(out.end(), table.begin(), table.end());
}

void Finish(std::vector<uint8_t>& out, std::vector<SifUnit>& units) {
    units.push_back(SifCmd(SIF_CMD_END));
    std::vector<uint8_t> stream = WriteSifStream(units);
    out.insert(out.end(), stream.begin(), stream.end());
}

}  // namespace

// Writes two frames that differ only in the toggle bit. Flag 0x02 in 0x6A marks the pair, and
// Stage later picks one frame through SelectToggleVariant.
bool BuildRC5SIF(unsigned system, unsigned command, std::vector<uint8_t>& out) {
    // With command below 128 the sum test bounds system: 31 * 256 + 127 = 8063 passes, 32 * 256 =
    // 8192 does not.
    if ((command & 0x80u) || system * 256u + command > 8191u) return false;
    Header(out, 0x6A, {32, 64}, uint8_t(0x80 | Rdiv(113778000, 2244608)));
    std::vector<SifUnit> units;
    for (unsigned toggle = 0; toggle < 2; ++toggle) {
        // Bit 13 is the start bit, bit 12 the inverse of command bit 6, bit 11 the toggle, then
        // five system and six command bits. Command 70 gives a 0 in bit 12 and 6 in the low bits;
        // RecogniseRC5SIF undoes this.
        uint32_t word = (1u << 13) | ((command < 64 ? 1u : 0u) << 12) | (toggle << 11) | ((system & 31u) << 6) |
                        (command & 63u);
        std::vector<bool> halves;
        Manchester(halves, word, 14);
        units.push_back(SifCmd(SIF_CMD_START));
        units.push_back(SifCmd(SIF_CMD_WIDTH1));
        units.push_back(SifCmd(SIF_CMD_REPEAT));
        // The start bit is a one, so half 0 is a space and the signal begins at half 1. Manchester
        // runs are one or two halves long, so r - 1 is an index into {32, 64} and fits one bit.
        for (unsigned r : Runs(halves, 1)) units.push_back(SifData(uint8_t(r - 1), 1));
    }
    Finish(out, units);
    return true;
}

bool BuildRC5xSIF(unsigned system, unsigned command, unsigned data, std::vector<uint8_t>& out) {
    // Same limits as the plain form; the data field has six bits.
    if ((command & 0x80u) || system > 31u || data > 63u) return false;
    // Both frames are worked out before the header is written, because the third table entry
    // depends on the longest run found in them.
    std::vector<std::vector<unsigned>> frames;
    unsigned longRun = 0;
    for (unsigned toggle = 0; toggle < 2; ++toggle) {
        uint32_t lead = (1u << 7) | ((((command >> 6) & 1u) ^ 1u) << 6) | (toggle << 5) | (system & 31u);
        std::vector<bool> halves;
        Manchester(halves, lead, 8);
        // Four space halves separate the lead from the command and data bits. They merge with a
        // space half on either side, so this run is 4, 5 or 6 halves long. The toggle bit is not
        // next to it, so both frames share one length.
        for (int i = 0; i < 4; ++i) halves.push_back(false);
        Manchester(halves, ((command & 63u) << 6) | (data & 63u), 12);
        std::vector<unsigned> runs = Runs(halves, 1);
        for (unsigned r : runs)
            if (r >= 4) longRun = r;
        frames.push_back(runs);
    }
    // The long entry is 128, 160 or 192, the three centres that RecogniseRC5SIF tests for. Three
    // table entries need two-bit indexes, hence WIDTH2 below.
    Header(out, 0x6A, {32, 64, uint8_t(32 * longRun)}, uint8_t(0x80 | Rdiv(113778000, 2244608)));
    std::vector<SifUnit> units;
    for (const auto& runs : frames) {
        units.push_back(SifCmd(SIF_CMD_START));
        units.push_back(SifCmd(SIF_CMD_WIDTH2));
        units.push_back(SifCmd(SIF_CMD_REPEAT));
        for (unsigned r : runs) units.push_back(SifData(uint8_t(r >= 4 ? 2 : r - 1), 2));
    }
    Finish(out, units);
    return true;
}

bool BuildRC6SIF(unsigned system, unsigned command, std::vector<uint8_t>& out) {
    if (system > 255u || command > 255u) return false;
    Header(out, 0x6A, {16, 32, 48, 96}, uint8_t(0x80 | Rdiv(106700000, 2244608)));
    std::vector<SifUnit> units;
    for (unsigned toggle = 0; toggle < 2; ++toggle) {
        // A leader of six mark and two space halves, then a one as start bit. Here a one is mark
        // then space, the reverse of Manchester(), which is why the halves are pushed by hand.
        std::vector<bool> h = {true, true, true, true, true, true, false, false, true, false};
        for (int i = 0; i < 3; ++i) {
            h.push_back(false);
            h.push_back(true);
        }
        bool a = toggle != 0;
        // The toggle bit has double width: two equal halves, then two of the opposite level.
        // Joined to a neighbouring half it can form a run of three, the reason for table entry 48.
        h.insert(h.end(), {a, a, !a, !a});
        uint32_t fields = (system << 8) | command;
        for (int b = 15; b >= 0; --b) {
            bool one = (fields >> b) & 1u;
            h.push_back(one);
            h.push_back(!one);
        }
        units.push_back(SifCmd(SIF_CMD_START));
        units.push_back(SifCmd(SIF_CMD_WIDTH2));
        units.push_back(SifCmd(SIF_CMD_REPEAT));
        // Runs are 1, 2, 3 or 6 halves long. The first three map to r - 1 and the leader's 6 to
        // index 3, the entry 96.
        for (unsigned r : Runs(h, 0)) units.push_back(SifData(uint8_t(r == 6 ? 3 : r - 1), 2));
    }
    Finish(out, units);
    return true;
}

namespace {

// Header fields of a SIF as View splits them. count keeps the raw byte with its 0x40 and 0x20
// bits, n is the bare table size, and streamAt is the offset of the command stream.
struct SifView {
    uint8_t flags = 0, count = 0, carrier = 0, rep = 0;
    unsigned n = 0;
    size_t streamAt = 0;
};

// Succeeds only if the duration table and the optional selection table lie wholly inside s, so
// callers may index both without further tests. streamAt may equal s.size(), which leaves an empty
// stream. On failure v can be partly filled.
bool View(const std::vector<uint8_t>& s, SifView& v) {
    if (s.size() < 6 || s[0] != 0x00 || s[1] != 0x0F) return false;
    v.flags = s[2];
    v.count = s[3];
    v.n = s[3] & 0x1Fu;
    v.carrier = s[4];
    v.rep = s[5];
    size_t at = 6 + v.n;
    // A selection table follows the durations: a count byte, then one byte per entry for a key
    // (0x40), one for an offset (0x20), or both. With both bits set and a count of 3 it takes 1 +
    // 3 * 2 = 7 bytes.
    if (v.count & 0x60) {
        if (at >= s.size()) return false;
        size_t entry = ((v.count & 0x40) ? 1 : 0) + ((v.count & 0x20) ? 1 : 0);
        at += 1 + size_t(s[at]) * entry;
    }
    if (at > s.size()) return false;
    v.streamAt = at;
    return true;
}

// Table values of the stream's data, in order, up to the end command.
bool StreamValues(const std::vector<uint8_t>& s, const SifView& v, std::vector<unsigned>& values) {
    std::vector<SifUnit> units;
    if (!ReadSifStream(s.data() + v.streamAt, s.size() - v.streamAt, DefaultSifWidth(v.n), units)) return false;
    values.clear();
    for (size_t i = 0; i < units.size(); ++i) {
        const SifUnit& u = units[i];
        if (u.kind == SifUnit::Data) {
            if (u.value >= v.n) return false;
            values.push_back(s[6 + u.value]);
            // The fiftieth value already fails, so a list holds 49 at most.
            if (values.size() >= 50) return false;
        } else if (u.kind == SifUnit::Cmd) {
            unsigned c = u.value;
            if (c == SIF_CMD_END) return true;
            // The unit after a time command is its operand and must not be taken for a command.
            // Its duration does not enter values.
            if (c == SIF_CMD_TIME) ++i;  // its byte
            if (c == 1 || c == 2 || c == 3 || (c >= 4 && c <= 7) || c == 10 || c == 11 || c == 12) continue;
            return false;
        }
    }
    // Running out of units without an end command counts as failure.
    return false;
}

bool In(unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; }

// Half bits from alternating times, first a mark; each time is `units` halves.
bool HalvesFrom(const std::vector<unsigned>& halfCounts, std::vector<bool>& h) {
    bool mark = true;
    for (unsigned c : halfCounts) {
        for (unsigned k = 0; k < c; ++k) h.push_back(mark);
        mark = !mark;
    }
    return true;
}

}  // namespace

// Turns the table times back into half bits, then into the word that BuildRC5SIF or BuildRC5xSIF
// packs. The toggle bit is read but not returned, so a rebuilt SIF carries both toggle frames
// again.
bool RecogniseRC5SIF(const std::vector<uint8_t>& s, unsigned& system, unsigned& command, unsigned& data,
                     bool& extended) {
    SifView v;
    if (!View(s, v) || !In(v.carrier, 96, 106)) return false;
    extended = false;
    for (unsigned i = 0; i < v.n; ++i) {
        unsigned e = s[6 + i];
        if (In(e, 30, 34) || In(e, 60, 68)) continue;
        // At most one long entry is allowed, and it alone selects the extended form.
        if (In(e, 118, 202) && !extended) {
            extended = true;
            continue;
        }
        return false;
    }
    std::vector<unsigned> values;
    if (!StreamValues(s, v, values)) return false;
    if (extended) {
        std::vector<unsigned> r;
        for (size_t i = 0; i < values.size(); ++i) {
            unsigned x = values[i];
            // Takes the four pause halves out so that the rest decodes as one unbroken bit row. A
            // 128 is pure pause, so the marks around it are joined: 32, 128, 32 becomes 64. A 160
            // leaves one space half (32) and a 192 leaves two (64).
            if (In(x, 119, 137)) {
                if (i + 1 < values.size() && !r.empty()) r.back() += values[i + 1];
                ++i;
            } else if (In(x, 151, 169)) {
                r.push_back(32);
            } else if (In(x, 183, 201)) {
                r.push_back(64);
            } else {
                r.push_back(x);
            }
        }
        values = r;
    }
    std::vector<unsigned> halves;
    for (unsigned x : values) {
        // Narrower than the table check above: an entry of 30 is tolerated in the table but fails
        // once the stream uses it.
        if (In(x, 31, 33))
            halves.push_back(1);
        else if (In(x, 61, 67))
            halves.push_back(2);
        else
            return false;
    }
    std::vector<bool> h = {false};  // the start bit's first half
    HalvesFrom(halves, h);
    // Index of the last bit, so the word has 20 or 14 bits. The padding after it restores the
    // final space half that Runs leaves out.
    unsigned bits = extended ? 19 : 13;
    while (h.size() < 2 * (bits + 1)) h.push_back(false);
    uint32_t word = 0;
    for (unsigned b = 0; b <= bits; ++b) {
        bool a = h[2 * b], c = h[2 * b + 1];
        // Equal halves are not a Manchester bit. This also rejects an empty value list, whose
        // padded halves are all spaces.
        if (a == c) return false;
        word = (word << 1) | (c ? 1u : 0u);
    }
    if (h.size() > 2 * (bits + 1) + 1) return false;
    if (extended) {
        unsigned second = (word >> 18) & 1u;
        system = (word >> 12) & 31u;
        command = ((word >> 6) & 63u) | (second ? 0u : 64u);
        data = word & 63u;
    } else {
        unsigned second = (word >> 12) & 1u;
        system = (word >> 6) & 31u;
        command = (word & 63u) | (second ? 0u : 64u);
        data = 0;
    }
    return true;
}

// Same method as RecogniseRC5SIF with the opposite bit polarity. The first eight values must match
// the fixed start of the frame; the ninth begins with the last mode bit's mark, possibly merged
// with the toggle bit.
bool RecogniseRC6SIF(const std::vector<uint8_t>& s, unsigned& system, unsigned& command) {
    SifView v;
    if (!View(s, v) || !In(v.carrier, 96, 106)) return false;
    for (unsigned i = 0; i < v.n; ++i) {
        unsigned e = s[6 + i];
        if (!(In(e, 14, 18) || In(e, 28, 36) || In(e, 42, 54) || In(e, 90, 102))) return false;
    }
    std::vector<unsigned> values;
    if (!StreamValues(s, v, values) || values.size() < 8) return false;
    if (!In(values[0], 90, 102) || !In(values[1], 28, 36) || !In(values[2], 14, 18) || !In(values[3], 28, 36))
        return false;
    for (int i = 4; i < 8; ++i)
        if (!In(values[size_t(i)], 14, 18)) return false;
    std::vector<unsigned> halves = {6, 2, 1, 2, 1, 1, 1, 1};
    for (size_t i = 8; i < values.size(); ++i) {
        unsigned x = values[i];
        if (In(x, 15, 17))
            halves.push_back(1);
        else if (In(x, 28, 36))
            halves.push_back(2);
        else if (In(x, 42, 54))
            halves.push_back(3);
        else
            return false;
    }
    std::vector<bool> h;
    HalvesFrom(halves, h);
    // leader 8 halves, start bit 2, mode bits 6, trailer 4, then 16 bits.
    const size_t need = 8 + 2 + 6 + 4 + 32;
    while (h.size() < need) h.push_back(false);
    if (h.size() > need + 1) return false;
    size_t at = 16;
    // Accepts either toggle level, as long as the two double halves differ. The level is then
    // dropped.
    if (!((h[at] == h[at + 1]) && (h[at + 2] == h[at + 3]) && (h[at] != h[at + 2]))) return false;
    at += 4;
    uint32_t word = 0;
    for (int b = 0; b < 16; ++b, at += 2) {
        if (h[at] == h[at + 1]) return false;
        word = (word << 1) | (h[at] ? 1u : 0u);
    }
    system = word >> 8;
    command = word & 0xFFu;
    return true;
}

// Accepts one exact header with a single table entry near 176 and rewrites its stream as time
// commands. Data 0 becomes time 19, and each time byte snaps to 39, 59, 79 or 99; a byte of 45,
// for instance, becomes 39. A time outside the four ranges fails and leaves out untouched.
bool RecodeLegacySIF(const std::vector<uint8_t>& s, std::vector<uint8_t>& out) {
    if (s.size() < 7 || s[0] != 0x00 || s[1] != 0x0F || s[2] != 0x9C || s[3] != 1 || s[5] != 0) return false;
    if (!In(s[6], 168, 184)) return false;
    std::vector<SifUnit> in;
    if (!ReadSifStream(s.data() + 7, s.size() - 7, 1, in)) return false;
    std::vector<SifUnit> units = {SifCmd(SIF_CMD_START), SifCmd(SIF_CMD_WIDTH1)};
    for (size_t i = 0; i < in.size(); ++i) {
        const SifUnit& u = in[i];
        if (u.kind == SifUnit::Data) {
            if (u.value == 0) {
                units.push_back(SifCmd(SIF_CMD_TIME));
                units.push_back(SifRaw(19));
            }
            continue;
        }
        if (u.kind != SifUnit::Cmd) continue;
        if (u.value == SIF_CMD_END) break;
        if (u.value == SIF_CMD_TIME && i + 1 < in.size()) {
            unsigned t = in[++i].value;
            uint8_t m;
            if (In(t, 42, 48)) m = 39;
            else if (In(t, 62, 72)) m = 59;
            else if (In(t, 82, 96)) m = 79;
            else if (In(t, 100, 120)) m = 99;
            else return false;
            units.push_back(SifCmd(SIF_CMD_TIME));
            units.push_back(SifRaw(m));
        }
    }
    units.push_back(SifCmd(SIF_CMD_END));
    out = {0x00, 0x0F, 0x6C, 0x01, 0x08, 0x00, 0x02};
    std::vector<uint8_t> stream = WriteSifStream(units);
    out.insert(out.end(), stream.begin(), stream.end());
    return true;
}

// Cuts one frame out of a SIF that holds several and writes it as a SIF without selection table.
// key is looked up in the key table if there is one; otherwise it is a position counted from 1.
// out must be a different vector from s, and it may already be filled when the result is false.
bool SelectToggleVariant(const std::vector<uint8_t>& s, unsigned key, unsigned toggle, std::vector<uint8_t>& out) {
    SifView v;
    if (!View(s, v)) return false;
    std::vector<SifUnit> units;
    if (!ReadSifStream(s.data() + v.streamAt, s.size() - v.streamAt, DefaultSifWidth(v.n), units)) return false;
    const bool keys = v.count & 0x40, offsets = v.count & 0x20;
    const bool toggled = v.flags & 0x02;
    size_t first = SIZE_MAX;  // unit index of the group's first start command
    auto isStart = [&](size_t i) {
        return units[i].kind == SifUnit::Cmd && (units[i].value == SIF_CMD_START || units[i].value == SIF_CMD_START_ALT);
    };
    auto nthStart = [&](size_t nth) {
        size_t seen = 0;
        for (size_t i = 0; i < units.size(); ++i)
            if (isStart(i) && ++seen == nth) return i;
        return SIZE_MAX;
    };
    if (keys || offsets) {
        size_t at = 6 + v.n;
        unsigned k = s[at];
        size_t entry = (keys ? 1 : 0) + (offsets ? 1 : 0);
        size_t index = SIZE_MAX;
        if (keys) {
            for (unsigned i = 0; i < k && index == SIZE_MAX; ++i)
                if (s[at + 1 + i * entry] == key) index = i;
        } else if (key >= 1 && key <= k) {
            index = key - 1;
        }
        if (index == SIZE_MAX) return false;
        if (offsets) {
            size_t byte = 0;
            // Offsets are stored as differences, so the position is the sum up to and including
            // the chosen entry: entries 4, 6, 5 put the third variant at byte 15. The first start
            // command at or beyond that byte is taken.
            for (size_t i = 0; i <= index; ++i) byte += s[at + 1 + i * entry + (keys ? 1 : 0)];
            for (size_t i = 0; i < units.size() && first == SIZE_MAX; ++i)
                if (isStart(i) && units[i].bitPos / 8 >= byte) first = i;
        } else {
            // A toggled SIF has two start commands per variant, so index 1 begins at the third
            // start instead of the second.
            first = nthStart(toggled ? 2 * index + 1 : index + 1);
        }
    } else {
        // Without a selection table, key 0 means the first frame just as 1 does.
        first = nthStart(key == 0 ? 1 : key);
    }
    if (first == SIZE_MAX) return false;
    // A frame: its start command, a width command right after it, and its
    // content up to the next start command of the same value or the end.
    auto frameEnd = [&](size_t from, uint8_t startValue) {
        size_t i = from + 1;
        while (i < units.size() && !(units[i].kind == SifUnit::Cmd &&
                                     (units[i].value == startValue || units[i].value == SIF_CMD_END)))
            ++i;
        return i;
    };
    auto hasWidth = [&](size_t from) {
        for (size_t i = from + 1; i < units.size() && i <= from + 2; ++i)
            if (units[i].kind == SifUnit::Cmd && units[i].value >= SIF_CMD_WIDTH1 && units[i].value <= SIF_CMD_WIDTH4)
                return true;
        return false;
    };
    uint8_t startValue = units[first].value;
    if (!hasWidth(first)) return false;
    size_t begin = first, end = frameEnd(first, startValue);
    // The second toggle frame must begin exactly where the first one ends. If the end command or
    // the end of the units comes there instead, the selection fails.
    if (toggle) {
        if (end >= units.size() || !isStart(end)) return false;
        begin = end;
        end = frameEnd(begin, startValue);
    }
    std::vector<SifUnit> frame;
    // A shared section before the group goes ahead of the frame, whose data
    // then keep the shared section's width.
    size_t shared = SIZE_MAX;
    for (size_t i = 0; i < first; ++i)
        if (units[i].kind == SifUnit::Cmd && units[i].value == SIF_CMD_SHARED) shared = i;
    bool skipWidth = false;
    if (shared != SIZE_MAX) {
        if (shared == 0 && !offsets) return false;
        size_t stop = shared + 1;
        while (stop < units.size() && !isStart(stop)) ++stop;
        frame.assign(units.begin() + long(shared), units.begin() + long(stop));
        skipWidth = true;
    }
    for (size_t i = begin; i < end; ++i) {
        if (skipWidth && i == begin + 1 && units[i].kind == SifUnit::Cmd && units[i].value >= SIF_CMD_WIDTH1 &&
            units[i].value <= SIF_CMD_WIDTH4)
            continue;
        frame.push_back(units[i]);
    }
    frame.push_back(SifCmd(SIF_CMD_END));
    out.assign(s.begin(), s.begin() + long(6 + v.n));
    // The selection table is not copied, so its two bits must go too; otherwise View would read
    // stream bytes as a table.
    out[3] = uint8_t(out[3] & 0x1F);
    std::vector<uint8_t> stream = WriteSifStream(frame);
    out.insert(out.end(), stream.begin(), stream.end());
    return out.size() <= kToggleRoom;
}

namespace {

// Scale factors that UnitsOf derives once per SIF and that EntryWord and RepWord use to turn code
// bytes into HEX timing words. carrierNs is the carrier period in nanoseconds.
struct SifUnits {
    uint32_t carrierNs = 0;
    uint32_t carrierWord = 0;
    uint32_t divisor = 0;
    uint32_t tableUnit = 0, shortUnit = 0, longUnit = 0;
    uint8_t kind = 0, flags = 0, code = 0;
};

// The top two flag bits select the kind, and 0x20 selects a 274 ns step for the carrier code
// instead of 250. Carrier 101 with flags 0x6A gives 101 * 274 = 27674 ns and a carrier word of
// 115.
SifUnits UnitsOf(uint8_t flags, uint8_t code) {
    SifUnits u;
    u.flags = flags;
    u.code = code;
    u.kind = flags & 0xC0;
    bool b20 = flags & 0x20;
    u.carrierNs = uint32_t(code) * ((b20 || u.kind == 0x80) ? 274u : 250u);
    if (u.kind == 0x80)
        u.carrierWord = 13;
    else if (!b20)
        u.carrierWord = u.carrierNs / 241;
    else if (u.kind == 0x40)
        u.carrierWord = Rdiv(u.carrierNs, 241);
    else
        u.carrierWord = 1;
    if (b20 && u.kind == 0x40)
        u.divisor = u.carrierWord * 274;
    else if (u.kind == 0x80)
        u.divisor = 13;
    else if (!b20)
        u.divisor = u.carrierNs / 274;
    else
        u.divisor = 1;
    bool code8 = u.kind == 0x40 && code == 8;
    u.tableUnit = code8 ? 97544 : 17536;
    if (flags & 0x08) {
        u.shortUnit = code8 ? 154536 : (u.kind == 0x80 ? 140288 : 561152);
        u.longUnit = code8 ? 558960 : 2244608;
    } else {
        u.shortUnit = 500000;
        u.longUnit = 4000000;
    }
    return u;
}

bool EntryWord(const SifUnits& u, unsigned entry, uint32_t& word) {
    uint64_t w;
    // Without flag 0x10 an entry counts carrier periods, corrected for the rounding of the carrier
    // word: 32 * 27674 / (115 * 241) is 31.95 and gives 32. With the flag it counts tableUnit
    // steps.
    if (!(u.flags & 0x10)) {
        if (u.carrierWord == 0) return false;
        w = Rdiv(uint64_t(entry) * u.carrierNs, uint64_t(u.carrierWord) * 241);
    } else if (u.kind == 0x80) {
        w = Rdiv(uint64_t(entry) * u.tableUnit, 13 * 241);
    } else {
        if (u.divisor == 0) return false;
        w = uint64_t(entry) * u.tableUnit / u.divisor;
    }
    if (w > 0xFFFF) return false;
    word = uint32_t(w);
    return true;
}

bool RepWord(const SifUnits& u, unsigned code, uint32_t& word) {
    // Bit 7 selects the long unit and the low seven bits are the count. 0xB3 with carrier 101 and
    // flags 0x6A is 51 * 2244608 ns, which divided by 27674 ns gives 4137.
    unsigned value = code & 0x7F;
    uint64_t unit = (code & 0x80) ? u.longUnit : u.shortUnit;
    uint64_t ns = value * unit;
    uint64_t w;
    if (!(u.flags & 0x08)) {
        if (u.divisor == 0) return false;
        w = ns / u.divisor;
    } else if (u.kind == 0x80) {
        w = Rdiv(ns, 3562);
    } else if (u.carrierNs == 0) {
        return false;
    } else if (u.kind == 0x00 && !(code & 0x80)) {
        w = ns / u.carrierNs;
    } else {
        w = Rdiv(ns, u.carrierNs);
    }
    if (w > 0xFFFF) return false;
    word = uint32_t(w);
    return true;
}

}  // namespace

// Runs through the stream once and collects words that alternate mark and space, then closes the
// sequence and splits it into once and repeat pairs. out is written only on success.
int InterpretSIF(const std::vector<uint8_t>& s, HexCode& out) {
    if (s.size() > kMaxSifInterpret) return kSifFail;
    SifView v;
    if (!View(s, v) || 6 + v.n > s.size()) return kSifFail;
    SifUnits u = UnitsOf(v.flags, v.carrier);
    std::vector<SifUnit> units;
    if (!ReadSifStream(s.data() + v.streamAt, s.size() - v.streamAt, DefaultSifWidth(v.n), units)) return kSifFail;
    const uint32_t fixedMark = Rdiv(274u * v.carrier, 241);
    std::vector<uint32_t> words;
    size_t onceWords = SIZE_MAX;
    bool started = false, skipping = false, ended = false;
    auto append = [&](uint32_t w) {
        // Kind 0x80 stores spaces only, so a mark of fixed length goes in front of each one.
        if (u.kind == 0x80) words.push_back(fixedMark);
        words.push_back(w);
    };
    for (size_t i = 0; i < units.size() && !ended; ++i) {
        const SifUnit& x = units[i];
        if (x.kind == SifUnit::Cmd) {
            switch (x.value) {
            // What follows a frame end is ignored until the next start command.
            case SIF_CMD_FRAME_END: skipping = true; break;
            case SIF_CMD_START:
                skipping = false;
                // A SIF that still has a key table never counts as started and fails at the end;
                // one variant must be selected first.
                if (!(v.count & 0x40)) started = true;
                break;
            case SIF_CMD_REPEAT:
                if (!skipping && onceWords == SIZE_MAX) onceWords = words.size();
                break;
            case SIF_CMD_TIME: {
                if (i + 1 >= units.size()) return kSifFail;
                uint32_t w;
                // The operand is consumed and converted even while skipping, so an unusable one
                // fails the whole code there as well.
                if (!RepWord(u, units[++i].value, w)) return kSifFail;
                if (!skipping) append(w);
                break;
            }
            case SIF_CMD_END: ended = true; break;
            default: break;
            }
        } else if (x.kind == SifUnit::Data && !skipping) {
            uint32_t w;
            if (x.value >= v.n || !EntryWord(u, s[6 + x.value], w)) return kSifFail;
            append(w);
        }
        if (words.size() > 619) return kSifFail;
    }
    if (!ended || !started) return kSifFail;
    bool inRepeat = onceWords != SIZE_MAX;
    if (!inRepeat) onceWords = words.size();
    uint32_t rep = 0;
    if (inRepeat && (v.rep & 0x7F) != 0) {
        if (!RepWord(u, v.rep, rep)) return kSifFail;
        uint32_t last = rep;
        // With flag 0x04 clear the repeat code is the full period, and the closing gap is what the
        // repeat part leaves of it: 4137 - 864 = 3273. A part longer than the period gets a gap of
        // 0. With the flag set the code is the gap itself.
        if (!(v.flags & 0x04)) {
            uint64_t sum = 0;
            for (size_t k = onceWords; k < words.size(); ++k) sum += words[k];
            // append puts one more fixed mark before the gap, and that mark belongs to the period
            // too.
            if (u.kind == 0x80) sum += fixedMark;
            last = sum >= rep ? 0 : uint32_t(rep - sum);
        }
        append(last);
    } else if (words.size() >= 2) {
        // With no usable repeat time the first space serves as the closing one. If there was no
        // repeat command, the whole sequence stays in the once part.
        uint32_t firstSpace = words[1];
        if (u.kind == 0x80) words.push_back(fixedMark);
        words.push_back(firstSpace);
        if (!inRepeat) onceWords = words.size();
    }
    if (words.size() % 2) words.push_back(0);
    if (words.size() > 619) return kSifFail;
    // once and repeat count pairs, so an odd split moves up by one word, which then belongs to the
    // once part.
    if (onceWords % 2) ++onceWords;
    if (onceWords > words.size()) onceWords = words.size();
    out.type = (u.kind == 0x40 || u.kind == 0xC0) ? HEX_TYPE_MODULATED : HEX_TYPE_UNMODULATED;
    out.carrier = uint16_t(u.carrierWord);
    out.once = uint16_t(onceWords / 2);
    out.repeat = uint16_t((words.size() - onceWords) / 2);
    out.data.clear();
    for (uint32_t w : words) out.data.push_back(uint16_t(w > 0xFFFF ? 0xFFFF : w));
    return 0;
}

namespace {

// True when the header parses and ReadSifStream accepts the stream.
bool HasEnd(const std::vector<uint8_t>& s) {
    SifView v;
    if (!View(s, v)) return false;
    std::vector<SifUnit> units;
    return ReadSifStream(s.data() + v.streamAt, s.size() - v.streamAt, DefaultSifWidth(v.n), units);
}

// Reduces a toggled SIF to the frame for the current toggle state and checks that the result can
// be interpreted. s must have at least six bytes, since s[2] is read without a test.
bool Stage(std::vector<uint8_t>& s) {
    if (s.size() >= 6 && (s[2] & 0x02)) {
        std::vector<uint8_t> sel;
        if (SelectToggleVariant(s, 1, St().sifToggle, sel)) {
            // With the bit cleared, a second Stage call on the same SIF neither selects again nor
            // moves the toggle. The process-wide toggle flips only after a successful selection; a
            // failed one leaves s as it was.
            sel[2] = uint8_t(sel[2] & ~0x02);
            s = sel;
            St().sifToggle ^= 1u;
        }
    }
    if (s.size() > kMaxSifInterpret) return false;
    if (!(s[2] & 0x04) && !HasEnd(s)) return false;
    return true;
}

}  // namespace

bool SifToHex(const uint8_t* sif, size_t len, HexCode& out) {
    if (!sif || len < 6 || len > 255) return false;
    std::vector<uint8_t> s(sif, sif + len);
    // Selection comes first because the recognisers expect a single frame.
    if (!Stage(s)) return false;
    unsigned system = 0, command = 0, data = 0;
    bool extended = false;
    std::vector<uint8_t> rebuilt;
    if (RecogniseRC5SIF(s, system, command, data, extended)) {
        if (extended ? BuildRC5xSIF(system, command, data, rebuilt) : BuildRC5SIF(system, command, rebuilt))
            s = rebuilt;
    } else if (RecogniseRC6SIF(s, system, command)) {
        if (BuildRC6SIF(system, command, rebuilt)) s = rebuilt;
    } else if (RecodeLegacySIF(s, rebuilt)) {
        s = rebuilt;
    }
    // A rebuilt RC5 or RC6 SIF has two frames and flag 0x02 again, so it needs its own selection
    // before the interpreter. For other codes this pass mostly repeats the checks.
    if (!Stage(s)) return false;
    if (InterpretSIF(s, out) != 0) return false;
    // The interpreter accepts up to 619 words, more than a HEX block holds, so the tighter limit
    // is applied here. out is already filled when this fails.
    if (out.data.size() > kMaxDataWords) return false;
    // The result is ignored: the conversion succeeds whether or not a protocol is found.
    RecogniseProtocol(out);
    return true;
}

}  // namespace raycode
