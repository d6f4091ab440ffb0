/*
 * Turns lists of SIF units into packed bits and back. The reader knows a command only by four
 * one-bits at a unit's start, so the writer looks ahead from each data value and, where its bits
 * would begin 1111, writes command 14 or switches to four-bit data. The reader tracks the width
 * from the caller's default and the width commands it meets, while the writer relies on each data
 * unit's width already agreeing with those. Reading back can therefore yield width commands and
 * four-bit values that the written list did not have.
 */
#include "SifStream.h"

namespace raycode {

namespace {

// Bits least significant first, packed straight into bytes.
struct BitSink {
    std::vector<uint8_t> bytes;
    size_t count = 0;
    size_t size() const { return count; }
    void push_back(bool bit) {
        // A new byte starts as zero, so bits never pushed into the last one stay zero as padding.
        if (count % 8 == 0) bytes.push_back(0);
        if (bit) bytes.back() = uint8_t(bytes.back() | (1u << (count % 8)));
        ++count;
    }
};

template <class Bits>
void PushBits(Bits& bits, unsigned v, unsigned n) {
    for (unsigned i = 0; i < n; ++i) bits.push_back((v >> i) & 1u);
}

// Bits that a data value of the given width occupies (variable width: values
// 0-2 in two bits, 3-5 in four).
template <class Bits>
void DataBits(Bits& bits, unsigned v, unsigned width) {
    if (width == 3) {
        if (v < 3) {
            PushBits(bits, v, 2);
        } else {
            // Room for 3 to 6: value 5 becomes 3 then 2, the bits 1,1,0,1, while 6 becomes
            // 1,1,1,1, the same as an escape.
            PushBits(bits, 3, 2);
            PushBits(bits, v - 3, 2);
        }
        return;
    }
    PushBits(bits, v, width);
}

template <class Bits>
void UnitBits(Bits& bits, const SifUnit& u) {
    switch (u.kind) {
    case SifUnit::Data: DataBits(bits, u.value, u.width); break;
    case SifUnit::Cmd:
        PushBits(bits, 0xF, 4);
        PushBits(bits, u.value, 4);
        break;
    case SifUnit::Raw: PushBits(bits, u.value, 8); break;
    }
}

// Whether the next four bits of the planned stream, from unit `from`, are all ones.
bool PlannedOnes(const std::vector<SifUnit>& units, size_t from) {
    unsigned got = 0;
    for (size_t i = from; i < units.size() && got < 4; ++i) {
        const SifUnit& u = units[i];
        unsigned bits, n;
        switch (u.kind) {
        case SifUnit::Data:
            if (u.width == 3) {
                bits = u.value < 3 ? u.value : (3u | ((u.value - 3u) << 2));
                n = u.value < 3 ? 2 : 4;
            } else {
                bits = u.value;
                n = u.width;
            }
            break;
        case SifUnit::Cmd:
            bits = 0xFu | (unsigned(u.value) << 4);
            n = 8;
            break;
        default:
            bits = u.value;
            n = 8;
            break;
        }
        for (unsigned k = 0; k < n && got < 4; ++k, ++got)
            if (!((bits >> k) & 1u)) return false;
    }
    // A list that ends before four bits gives false: only zero padding or the end of the bytes
    // follows, so no escape can form.
    return got == 4;
}

}  // namespace

unsigned DefaultSifWidth(unsigned n) {
    if (n <= 2) return 1;
    if (n <= 4) return 2;
    if (n <= 6) return 3;
    return 4;
}
// Five or six entries get width 4 here, although DefaultSifWidth gives 3 for them. WidthBits has
// to match this choice.
uint8_t WidthCommand(unsigned n) { return n <= 2 ? SIF_CMD_WIDTH1 : n <= 4 ? SIF_CMD_WIDTH2 : SIF_CMD_WIDTH4; }
unsigned WidthBits(unsigned n) { return n <= 2 ? 1 : n <= 4 ? 2 : 4; }

std::vector<uint8_t> WriteSifStream(const std::vector<SifUnit>& units) {
    BitSink bits;
    bits.bytes.reserve(units.size() + 8);
    unsigned overridden = 0;  // width to restore after a forced switch to 4 bits
    size_t i = 0;
    while (i < units.size()) {
        const SifUnit& u = units[i];
        if (u.kind != SifUnit::Data) {
            // An explicit width command sets the width itself; a restore still pending would undo
            // it before the next data value.
            if (u.kind == SifUnit::Cmd && u.value >= SIF_CMD_WIDTH1 && u.value <= SIF_CMD_WIDTH4) overridden = 0;
            UnitBits(bits, u);
            ++i;
            continue;
        }
        if (overridden) {
            if (i > 0 && units[i - 1].kind != SifUnit::Data) {
                // A new run after a command: back to the run's own width.
                UnitBits(bits, SifCmd(uint8_t(SIF_CMD_WIDTH1 + overridden - 1)));
                // Width 2 gave command 4 + 2 - 1 = 5. The unit itself is still unwritten and goes
                // on to the escape check below.
                overridden = 0;
            } else {
                DataBits(bits, u.value, 4);
                ++i;
                continue;
            }
        }
        if (!PlannedOnes(units, i)) {
            DataBits(bits, u.value, u.width);
            ++i;
            continue;
        }
        // Four one-bits start here. Inside data they become command 14;
        // when they reach into a command, the rest of the run is written
        // four bits wide, where no index is all ones.
        std::vector<bool> run;
        size_t j = i;
        // Width 3 is left out, so its value 6 takes the four-bit switch below. At width 2, two
        // values of 3 fill the run and become one command 14.
        while (j < units.size() && units[j].kind == SifUnit::Data && run.size() < 4 && units[j].width != 3) {
            DataBits(run, units[j].value, units[j].width);
            ++j;
        }
        if (run.size() == 4) {
            UnitBits(bits, SifCmd(SIF_CMD_ONES));
            i = j;
            continue;
        }
        // A 3 at width 2 just before a command would put 1,1 ahead of the command's own ones. As
        // 1,1,0,0 it keeps the escape at the command's start.
        UnitBits(bits, SifCmd(SIF_CMD_WIDTH4));
        overridden = u.width;
        DataBits(bits, u.value, 4);
        ++i;
    }
    return std::move(bits.bytes);
}

// The starting width must be 1 to 4. On failure, units keeps what was read before the bits ran
// out.
bool ReadSifStream(const uint8_t* bytes, size_t len, unsigned width, std::vector<SifUnit>& units) {
    units.clear();
    const size_t total = len * 8;
    size_t pos = 0;
    auto bit = [&](size_t p) { return (bytes[p / 8] >> (p % 8)) & 1u; };
    auto read = [&](unsigned n, unsigned& v) {
        if (pos + n > total) return false;
        v = 0;
        for (unsigned i = 0; i < n; ++i) v |= bit(pos + i) << i;
        pos += n;
        return true;
    };
    while (true) {
        size_t at = pos;
        if (pos + 4 <= total && bit(pos) && bit(pos + 1) && bit(pos + 2) && bit(pos + 3)) {
            pos += 4;
            unsigned c;
            if (!read(4, c)) return false;
            if (c == SIF_CMD_ONES) {
                // Four data bits that are all ones, in the current width.
                unsigned n = width == 4 ? 1 : width == 2 ? 2 : width == 1 ? 4 : 1;
                unsigned v = width == 4 ? 15 : width == 2 ? 3 : width == 1 ? 1 : 6;
                for (unsigned k = 0; k < n; ++k) {
                    SifUnit u = SifData(uint8_t(v), uint8_t(width));
                    u.bitPos = at;
                    units.push_back(u);
                }
                continue;
            }
            SifUnit u = SifCmd(uint8_t(c));
            u.bitPos = at;
            units.push_back(u);
            if (c >= SIF_CMD_WIDTH1 && c <= SIF_CMD_WIDTH4) width = c - SIF_CMD_WIDTH1 + 1;
            if (c == SIF_CMD_TIME) {
                unsigned b;
                // Read without the escape test, because the low four bits of this byte may all be
                // ones.
                if (!read(8, b)) return false;
                SifUnit r = SifRaw(uint8_t(b));
                r.bitPos = pos - 8;
                units.push_back(r);
            }
            // The only successful exit; padding or bytes after the end command are ignored.
            if (c == SIF_CMD_END) return true;
            continue;
        }
        unsigned v;
        if (width == 3) {
            if (!read(2, v)) return false;
            // 3 is a prefix for two more bits. These are at most 2, since 1111 was caught above,
            // so the value ends at 5.
            if (v == 3) {
                unsigned u2;
                if (!read(2, u2)) return false;
                v = 3 + u2;
            }
        } else if (!read(width, v)) {
            return false;
        }
        SifUnit u = SifData(uint8_t(v), uint8_t(width));
        u.bitPos = at;
        units.push_back(u);
    }
}

}  // namespace raycode
