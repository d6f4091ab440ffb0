// Expansion of every HEX form into a plain timing code.
#include "RayCodeInternal.h"

namespace raycode {

namespace {

// Half bits (true = carrier on) collected cell by cell. The longest form
// (RC6 with a 16-bit field) has 43 cells.
struct Halves {
    // Counts half bits, so there is room for 128 cells.
    static constexpr size_t kRoom = 256;
    bool h[kRoom];
    size_t n = 0;
    bool overflow = false;
    // A cell that does not fit is left out whole and sets `overflow`, which makes HalvesToWords
    // refuse the code instead of giving a shortened one.
    void Cell(bool a, bool b) {
        if (n + 2 > kRoom) {
            overflow = true;
            return;
        }
        h[n] = a;
        h[n + 1] = b;
        n += 2;
    }
};

// Turns half bits into merged times of `unit` periods, dropping leading
// spaces, and stretches the last space so that the frame lasts `frame`.
bool HalvesToWords(const Halves& hv, unsigned unit, unsigned frame, std::vector<uint16_t>& words) {
    words.clear();
    if (hv.overflow) return false;
    size_t i = 0;
    while (i < hv.n && !hv.h[i]) ++i;
    // One entry more than there are half bits, for the closing zero space. Leading spaces are gone
    // by now, so even entries are marks.
    unsigned times[Halves::kRoom + 1];
    size_t count = 0;
    bool last = true;
    for (; i < hv.n; ++i) {
        if (count > 0 && hv.h[i] == last)
            times[count - 1] += unit;
        else
            times[count++] = unit;
        last = hv.h[i];
    }
    if (count % 2) times[count++] = 0;  // the frame ends with a space
    unsigned total = 0;
    for (size_t k = 0; k < count; ++k) total += times[k];
    // A plain RC5 code has 29 half bits of 32 after the leading space, 928 in all, so its last
    // space grows by 3168 to reach 4096. A frame that is already longer stays as it is.
    if (count > 0 && total < frame) times[count - 1] += frame - total;
    for (size_t k = 0; k < count; ++k) {
        if (times[k] > 0xFFFF) return false;
        words.push_back(uint16_t(times[k]));
    }
    return true;
}

// Sends the highest of the `count` bits first. With oneIsSpaceMark the value 5 in three bits
// becomes space-mark, mark-space, space-mark; without it the halves of each cell are swapped.
void Bits(Halves& hv, uint32_t value, int count, bool oneIsSpaceMark) {
    for (int b = count - 1; b >= 0; --b) {
        bool one = (value >> b) & 1u;
        if (oneIsSpaceMark)
            hv.Cell(!one, one);
        else
            hv.Cell(one, !one);
    }
}

// Builds one RC5 frame that is all repeat. The shared toggle moves on only after success, so the
// next expansion gives the other frame.
bool ExpandRc5(const HexCode& in, HexCode& out) {
    bool extended = in.type == HEX_TYPE_RC5X;
    if (in.data.size() < (extended ? 3u : 2u)) return false;
    unsigned system = in.data[0], command = in.data[1];
    unsigned toggle = St().protocolToggle & 1u;
    Halves hv;
    Bits(hv, 1, 1, true);
    // The second bit carries the command's range: command 70 sends 0 here and 6 in the six command
    // bits below.
    Bits(hv, command < 64 ? 1 : 0, 1, true);
    Bits(hv, toggle, 1, true);
    // Two special cells stand in for the two upper system bits, so the frame keeps its length.
    // Their halves depend on the toggle and are not ordinary bits in both cells.
    if (system >= 32) {
        if (toggle == 0) {
            hv.Cell(true, true);
            hv.Cell(false, true);
        } else {
            hv.Cell(false, false);
            hv.Cell(true, false);
        }
        Bits(hv, system & 7u, 3, true);
    } else {
        Bits(hv, system, 5, true);
    }
    if (extended) {
        hv.Cell(false, false);
        hv.Cell(false, false);
    }
    Bits(hv, command & 63u, 6, true);
    if (extended) Bits(hv, in.data[2] & 63u, 6, true);
    // A closing space cell, which HalvesToWords then stretches to fill the frame.
    hv.Cell(false, false);
    out.type = HEX_TYPE_MODULATED;
    out.carrier = 115;
    if (!HalvesToWords(hv, 32, 4096, out.data)) return false;
    out.once = 0;
    out.repeat = uint16_t(out.data.size() / 2);
    ++St().protocolToggle;
    return true;
}

bool ExpandRc6(const HexCode& in, HexCode& out) {
    // These two types take their extra field from the third word; the fixed type sends constant
    // bytes instead.
    size_t need = (in.type == HEX_TYPE_RC6_6A_SHORT || in.type == HEX_TYPE_RC6_6A_LONG) ? 3 : 2;
    if (in.data.size() < need) return false;
    unsigned toggle = St().protocolToggle & 1u;
    Halves hv;
    // The leader is six half bits on and two off, followed by a start bit of 1 and three mode
    // bits.
    for (int i = 0; i < 3; ++i) hv.Cell(true, true);
    hv.Cell(false, false);
    Bits(hv, 1, 1, false);
    bool mode0 = in.type == HEX_TYPE_RC6;
    Bits(hv, mode0 ? 0u : 6u, 3, false);
    // This bit is twice as wide as the others. It carries the toggle in mode 0; in the other types
    // it stays 0 and the toggle goes out just before the seven bits of the first word.
    if (mode0 && toggle) {
        hv.Cell(true, true);
        hv.Cell(false, false);
    } else {
        hv.Cell(false, false);
        hv.Cell(true, true);
    }
    unsigned w4 = in.data[0], w5 = in.data[1];
    switch (in.type) {
    case HEX_TYPE_RC6:
        Bits(hv, w4 & 0xFFu, 8, false);
        Bits(hv, w5 & 0xFFu, 8, false);
        break;
    case HEX_TYPE_RC6_6A_SHORT:
        Bits(hv, in.data[2] & 0xFFu, 8, false);
        break;
    case HEX_TYPE_RC6_6A_FIXED:
        Bits(hv, 0x80, 8, false);
        Bits(hv, 0x0F, 8, false);
        break;
    case HEX_TYPE_RC6_6A_LONG:
        Bits(hv, in.data[2], 16, false);
        break;
    default: return false;
    }
    if (!mode0) {
        Bits(hv, toggle, 1, false);
        Bits(hv, w4 & 0x7Fu, 7, false);
        Bits(hv, w5 & 0xFFu, 8, false);
    }
    hv.Cell(false, false);
    out.type = HEX_TYPE_MODULATED;
    out.carrier = 115;
    if (!HalvesToWords(hv, 16, 3840, out.data)) return false;
    out.once = 0;
    out.repeat = uint16_t(out.data.size() / 2);
    ++St().protocolToggle;
    return true;
}

// Sends 12 bits and then their complement, so a frame has 12 short and 12 long spaces whatever the
// code, and all frames last equally long.
bool ExpandNecA(const HexCode& in, HexCode& out) {
    if (in.data.size() < 2) return false;
    unsigned code = in.data[1] & 0xFFFu;
    std::vector<uint16_t> frame = {1120, 224};
    for (int pass = 0; pass < 2; ++pass) {
        unsigned v = pass == 0 ? code : (~code & 0xFFFu);
        for (int b = 11; b >= 0; --b) {
            frame.push_back(28);
            frame.push_back(((v >> b) & 1u) ? 56 : 112);
        }
    }
    frame.push_back(56);
    frame.push_back(476);
    out.type = HEX_TYPE_MODULATED;
    out.carrier = 72;
    out.data = frame;
    out.data.insert(out.data.end(), frame.begin(), frame.end());
    // The repeated frame is a copy of the first except for its opening mark, which is 224 instead
    // of 1120.
    out.data[frame.size()] = 224;
    out.once = uint16_t(frame.size() / 2);
    out.repeat = uint16_t(frame.size() / 2);
    return true;
}

// One pulse-distance frame of two 16-bit words; the last space fills the frame.
void PdFrame(std::vector<uint16_t>& w, uint32_t bits32, bool lsbFirst32, unsigned frameLen) {
    // `w` may already hold words, so the sum must start at this frame's own first word.
    size_t start = w.size();
    w.push_back(343);
    w.push_back(171);
    for (int i = 0; i < 32; ++i) {
        unsigned bit = lsbFirst32 ? (bits32 >> i) & 1u : (bits32 >> (31 - i)) & 1u;
        w.push_back(22);
        w.push_back(bit ? 64 : 21);
    }
    unsigned sum = 0;
    for (size_t i = start; i < w.size(); ++i) sum += w[i];
    w.push_back(22);
    sum += 22;
    // With 16 ones and 16 zeros the frame comes to 2600 before this space, which leaves 1506 of
    // 4106.
    w.push_back(uint16_t(frameLen > sum ? frameLen - sum : 0));
}

// Bits of two words, each sent high byte first and each byte LSB first.
uint32_t ByteOrder(unsigned a, unsigned b) {
    // Reverses the bits of a byte, so 0x20 becomes 0x04. PdFrame then sends the result from the
    // top bit, which puts the original lowest bit first.
    auto rev = [](unsigned byte) {
        unsigned r = 0;
        for (int i = 0; i < 8; ++i) r |= ((byte >> i) & 1u) << (7 - i);
        return r;
    };
    // Build an MSB-first sequence: for each byte its bits LSB first.
    uint32_t v = 0;
    unsigned bytes[4] = {(a >> 8) & 0xFFu, a & 0xFFu, (b >> 8) & 0xFFu, b & 0xFFu};
    for (unsigned byte : bytes) v = (v << 8) | rev(byte);
    return v;
}

bool ExpandPd(const HexCode& in, HexCode& out) {
    out.type = HEX_TYPE_MODULATED;
    out.carrier = 109;
    out.data.clear();
    uint32_t w1, w2;
    if (in.type == HEX_TYPE_PD) {
        if (in.data.size() < 4) return false;
        w1 = (uint32_t(in.data[1] & 0xFFu) << 8 | in.data[0]) & 0xFFFFu;
        w2 = (uint32_t(in.data[3] & 0xFFu) << 8 | in.data[2]) & 0xFFFFu;
    } else {
        if (in.data.size() < 2) return false;
        unsigned a = in.data[0] & 0xFFu, c = in.data[1] & 0xFFu;
        // The complement goes into the high byte: 0x20 gives 0xDF20. Sent lowest bit first, the
        // plain byte leaves before its complement.
        w1 = a | ((~a & 0xFFu) << 8);
        w2 = c | ((~c & 0xFFu) << 8);
    }
    PdFrame(out.data, w1 | (w2 << 16), true, 4106);
    // The short repeat adds up to 343 + 85 + 22 + 3656 = 4106, the same length as the full frame
    // of 34 pairs before it.
    out.data.insert(out.data.end(), {343, 85, 22, 3656});
    out.once = 34;
    out.repeat = 2;
    return true;
}

// A 0x900A code stored with carrier word 100 holds learnt timings under the
// family's type word; stored codes rely on it converting as such.
constexpr uint16_t kPdLearntCarrier = 100;

bool ExpandPdFamily(const HexCode& in, HexCode& out) {
    if (in.type == 0x900A && in.carrier == kPdLearntCarrier) {
        if (size_t(in.once) + in.repeat > kMaxPairs || in.data.size() != 2 * (size_t(in.once) + in.repeat))
            return false;
        out = in;
        out.type = HEX_TYPE_MODULATED;
        return true;
    }
    unsigned frameLen;
    if (in.carrier == 104)
        frameLen = 3986;
    else if (in.carrier == 109)
        frameLen = 4106;
    else
        return false;  // field bytes are no timings under any other carrier
    // Types from 0x900C on carry two frames and so need four data words.
    bool two = in.type >= 0x900C;
    if (in.data.size() < (two ? 4u : 2u)) return false;
    std::vector<uint16_t> f1, f2;
    PdFrame(f1, ByteOrder(in.data[0], in.data[1]), false, frameLen);
    if (two) PdFrame(f2, ByteOrder(in.data[2], in.data[3]), false, frameLen);
    out.type = HEX_TYPE_MODULATED;
    out.carrier = in.carrier;
    out.data = f1;
    out.data.insert(out.data.end(), f2.begin(), f2.end());
    out.once = uint16_t(out.data.size() / 2);
    switch (in.type) {
    case 0x900A:
    // The three fixed times add up to 450, so this repeat also lasts exactly one frame length.
    case 0x900C: out.data.insert(out.data.end(), {343, 85, 22, uint16_t(frameLen - 450)}); break;
    case 0x900B: out.data.insert(out.data.end(), f1.begin(), f1.end()); break;
    case 0x900D: out.data.insert(out.data.end(), f2.begin(), f2.end()); break;
    case 0x900E:
        out.data.insert(out.data.end(), f1.begin(), f1.end());
        out.data.insert(out.data.end(), f2.begin(), f2.end());
        break;
    default: return false;
    }
    out.repeat = uint16_t(out.data.size() / 2 - out.once);
    return true;
}

}  // namespace

// Tells HexToEcf whether a second expansion can differ from the first. A type whose expansion
// moves the toggle must be listed here, or its ECF would hold one variant alone.
bool ExpansionToggles(uint16_t type) {
    switch (type) {
    case HEX_TYPE_RC5:
    case HEX_TYPE_RC5X:
    case HEX_TYPE_RC6:
    case HEX_TYPE_RC6_6A_SHORT:
    case HEX_TYPE_RC6_6A_FIXED:
    case HEX_TYPE_RC6_6A_LONG:
    case HEX_TYPE_SYMBOLS: return true;
    default: return false;
    }
}

// On false `out` may have been partly written and must not be used.
bool ExpandProtocolCode(const HexCode& in, HexCode& out) {
    bool ok = false;
    switch (in.type) {
    case HEX_TYPE_MODULATED:
    case HEX_TYPE_UNMODULATED:
        if (size_t(in.once) + in.repeat > kMaxPairs || in.data.size() != 2 * (size_t(in.once) + in.repeat))
            return false;
        out = in;
        return true;
    case HEX_TYPE_RC5:
    case HEX_TYPE_RC5X: ok = ExpandRc5(in, out); break;
    case HEX_TYPE_RC6:
    case HEX_TYPE_RC6_6A_SHORT:
    case HEX_TYPE_RC6_6A_FIXED:
    case HEX_TYPE_RC6_6A_LONG: ok = ExpandRc6(in, out); break;
    case HEX_TYPE_NEC_A: ok = ExpandNecA(in, out); break;
    case HEX_TYPE_PD:
    case HEX_TYPE_PD_COMPL: ok = ExpandPd(in, out); break;
    case 0x900A:
    case 0x900B:
    case 0x900C:
    case 0x900D:
    case 0x900E: ok = ExpandPdFamily(in, out); break;
    case HEX_TYPE_SYMBOLS: ok = SymbolsToTimings(in, out) == 0; break;
    default: return false;
    }
    // One final check for all the expanders: two words for each pair, and no more words than a
    // code may hold.
    return ok && out.data.size() <= kMaxDataWords && out.data.size() == 2 * (size_t(out.once) + out.repeat);
}

}  // namespace raycode
