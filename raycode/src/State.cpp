/*
 * Holds the single shared state and converts codes between HexCode, word arrays and little-endian
 * byte images. The layout is type, carrier, once and repeat, then 2 * (once + repeat) data words.
 */
#include "RayCodeInternal.h"

namespace raycode {

State& St() {
    static State state;
    return state;
}

void SetLastError(const std::string& text) { St().lastError = text; }
void ClearLastError() { St().lastError.clear(); }

// Assigns into the same object, so references taken from St() stay valid but see fresh values.
void ResetRayCodeState() { St() = State{}; }

// The four header words must exist, as the counts are read before the check; maxData counts data
// words only.
bool HexFromWords(const uint16_t* words, size_t maxData, HexCode& out) {
    if (!words) return false;
    size_t n = 2 * (size_t(words[2]) + words[3]);
    if (n > maxData) return false;
    out.type = words[0];
    out.carrier = words[1];
    out.once = words[2];
    out.repeat = words[3];
    out.data.assign(words + 4, words + 4 + n);
    return true;
}

// Needs room for 4 + data.size() words; the length comes from data, not from the counts.
void HexToWords(const HexCode& code, uint16_t* out) {
    out[0] = code.type;
    out[1] = code.carrier;
    out[2] = code.once;
    out[3] = code.repeat;
    for (size_t i = 0; i < code.data.size(); ++i) out[4 + i] = code.data[i];
}

static uint16_t ReadLe(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

bool HexFromImage(const uint8_t* bytes, size_t len, HexCode& out) {
    if (!bytes || len < 8) return false;
    out.type = ReadLe(bytes);
    out.carrier = ReadLe(bytes + 2);
    out.once = ReadLe(bytes + 4);
    out.repeat = ReadLe(bytes + 6);
    size_t n = 2 * (size_t(out.once) + out.repeat);
    // With once 1 and repeat 1, exactly 8 + 2 * 4 = 16 bytes are needed. On a mismatch the header
    // fields of out have already changed.
    if (len != 8 + 2 * n) return false;
    out.data.resize(n);
    for (size_t i = 0; i < n; ++i) out.data[i] = ReadLe(bytes + 8 + 2 * i);
    return true;
}

void HexToImage(const HexCode& code, uint8_t* out) {
    auto put = [&](size_t at, uint16_t w) {
        out[at] = uint8_t(w & 0xFF);
        out[at + 1] = uint8_t(w >> 8);
    };
    put(0, code.type);
    put(2, code.carrier);
    put(4, code.once);
    put(6, code.repeat);
    for (size_t i = 0; i < code.data.size(); ++i) put(8 + 2 * i, code.data[i]);
}

HexCode IRDCB::ToCode() const {
    HexCode c;
    c.type = details;
    c.carrier = carrier;
    c.once = onceCtr;
    c.repeat = repeatCtr;
    size_t n = 2 * (size_t(onceCtr) + repeatCtr);
    // Keeps the copy inside the array; the counts are passed on unchanged.
    if (n > kMaxDataWords) n = kMaxDataWords;
    c.data.assign(data, data + n);
    return c;
}

}  // namespace raycode
