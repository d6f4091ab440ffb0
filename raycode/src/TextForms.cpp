// Text forms of IR codes and the validation of IrData records.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "RayCodeInternal.h"

namespace raycode {

namespace {

// Digit values by character; -1 for every other character.
struct HexTable {
    int8_t v[256];
    constexpr HexTable() : v() {
        for (int i = 0; i < 256; ++i) v[i] = -1;
        for (int i = 0; i < 10; ++i) v['0' + i] = int8_t(i);
        for (int i = 0; i < 6; ++i) {
            v['a' + i] = int8_t(10 + i);
            v['A' + i] = int8_t(10 + i);
        }
    }
};
constexpr HexTable kHex;

inline int HexValue(char c) { return kHex.v[uint8_t(c)]; }

// Four digits read at once: each character's value already in its place, and
// the top bit for every character that is no digit.
struct FourDigitTable {
    uint32_t v[4][256];
    constexpr FourDigitTable() : v() {
        constexpr HexTable hex;
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 256; ++c)
                v[k][c] = hex.v[c] < 0 ? 0x80000000u : uint32_t(hex.v[c]) << (12 - 4 * k);
    }
};
constexpr FourDigitTable kFourDigits;

// The value of the four characters at p (which must all exist), or a value
// above 0xFFFF when one of them is no digit.
inline uint32_t FourDigits(const char* p) {
    return kFourDigits.v[0][uint8_t(p[0])] | kFourDigits.v[1][uint8_t(p[1])] | kFourDigits.v[2][uint8_t(p[2])] |
           kFourDigits.v[3][uint8_t(p[3])];
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads one four-character word field: skips white space, converts up to four
// digits, then removes exactly four characters whatever was read.
bool ReadWord(const char* text, size_t size, size_t& pos, uint16_t& value) {
    while (pos < size && IsSpace(text[pos])) ++pos;
    size_t start = pos;
    // The usual field: four digits in a row.
    if (start + 4 <= size) {
        const int a = HexValue(text[start]), b = HexValue(text[start + 1]), c = HexValue(text[start + 2]),
                  d = HexValue(text[start + 3]);
        if ((a | b | c | d) >= 0) {
            value = uint16_t(a << 12 | b << 8 | c << 4 | d);
            pos = start + 4;
            return true;
        }
    }
    unsigned v = 0;
    size_t digits = 0;
    while (digits < 4 && start + digits < size) {
        int d = HexValue(text[start + digits]);
        if (d < 0) break;
        v = v * 16 + unsigned(d);
        ++digits;
    }
    if (digits == 0) return false;
    value = uint16_t(v);
    pos = start + 4 < size ? start + 4 : size;
    return true;
}

}  // namespace

bool IsHexDigitOrSpace(char c) { return c == ' ' || HexValue(c) >= 0; }

namespace {

// The usual text in one pass: words of four digits apart by spaces, as many
// as the header asks for. Anything else is left to the full reader, which
// knows the errors; what this reads, the full reader reads the same.
bool PlainWordsFromText(const char* p, IRDCB& block) {
    const char* const end = p + std::strlen(p);
    uint16_t words[4 + kMaxDataWords];
    size_t count = 0;
    for (;;) {
        while (*p == ' ') ++p;
        if (p == end) break;
        if (end - p < 4 || count == 4 + kMaxDataWords) return false;
        const uint32_t w = FourDigits(p);
        if (w > 0xFFFF) return false;
        words[count++] = uint16_t(w);
        p += 4;
    }
    if (count < 4 || count - 4 != 2 * (size_t(words[2]) + words[3])) return false;
    block.details = words[0];
    block.carrier = words[1];
    block.onceCtr = words[2];
    block.repeatCtr = words[3];
    std::memcpy(block.data, words + 4, (count - 4) * sizeof(uint16_t));
    return true;
}

}  // namespace

bool IRDCB::FromText(const char* text) {
    if (!text) return false;
    if (PlainWordsFromText(text, *this)) return true;
    size_t size = 0;
    for (; text[size]; ++size)
        if (!IsHexDigitOrSpace(text[size])) return false;
    while (size > 0 && IsSpace(text[size - 1])) --size;
    const char* t = text;

    size_t pos = 0;
    uint16_t header[4];
    static const char* const kHeaderErrors[4] = {
        "Error 001: IRDCB.details not correct", "Error 002: IRDCB.carrier not correct",
        "Error 003: IRDCB.onceCtr not correct", "Error 004: IRDCB.repeatCtr not correct"};
    for (int i = 0; i < 4; ++i) {
        if (!ReadWord(t, size, pos, header[i])) {
            SetLastError(kHeaderErrors[i]);
            return false;
        }
    }
    uint16_t words[kMaxDataWords];
    size_t count = 0;
    while (pos < size) {
        if (count == kMaxDataWords) {
            SetLastError("Error 005: Number of data bytes has to be less or equal to 512.");
            return false;
        }
        if (!ReadWord(t, size, pos, words[count])) {
            SetLastError("Error 007: IRDCB.data not correct");
            return false;
        }
        ++count;
    }
    if (count != 2 * (size_t(header[2]) + header[3])) {
        SetLastError("Error 006: 2 * (onceCtr + repeatCtr) is not equal to number of data groups.");
        return false;
    }
    details = header[0];
    carrier = header[1];
    onceCtr = header[2];
    repeatCtr = header[3];
    std::memcpy(data, words, count * sizeof(uint16_t));
    return true;
}

bool TextToBytes(const char* text, std::vector<uint8_t>& out) {
    out.clear();
    if (!text) return false;
    const size_t length = std::strlen(text);
    const char* const end = text + length;
    // Room for every byte the text can hold, up to the reader's room.
    out.resize(std::min(length / 2, kMaxTextBytes));
    uint8_t* bytes = out.data();
    size_t n = 0;
    const char* p = text;
    for (;;) {
        while (*p == ' ') ++p;
        if (p == end) break;
        // The usual group: four digits, two bytes.
        if (end - p >= 4 && n + 2 <= kMaxTextBytes) {
            const uint32_t w = FourDigits(p);
            if (w <= 0xFFFF) {
                bytes[n] = uint8_t(w >> 8);
                bytes[n + 1] = uint8_t(w & 0xFF);
                n += 2;
                p += 4;
                continue;
            }
        }
        int high = HexValue(p[0]);
        if (high < 0) return false;
        ++p;
        while (*p == ' ') ++p;
        if (p == end) break;  // a last odd digit is dropped
        int low = HexValue(p[0]);
        if (low < 0) return false;
        ++p;
        if (n == kMaxTextBytes) return false;  // never beyond the reader's room
        bytes[n++] = uint8_t(high * 16 + low);
    }
    out.resize(n);
    return true;
}

bool TextToSifBytes(const char* text, std::vector<uint8_t>& out) {
    out.clear();
    if (!text) return false;
    int high = -1;
    auto flushOdd = [&]() -> bool {
        if (high >= 0) {
            if (out.size() == kMaxTextBytes) return false;
            out.push_back(uint8_t(high));
            high = -1;
        }
        return true;
    };
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') {
            if (!flushOdd()) return false;
            continue;
        }
        int d = HexValue(*p);
        if (d < 0) return false;
        if (high < 0) {
            high = d;
        } else {
            if (out.size() == kMaxTextBytes) return false;
            out.push_back(uint8_t(high * 16 + d));
            high = -1;
        }
    }
    return flushOdd();
}

std::string HexToText(const HexCode& code) {
    std::string s;
    s.reserve(20 + 5 * code.data.size());
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04x %04x %04x %04x", code.type, code.carrier, code.once, code.repeat);
    s += buf;
    for (uint16_t w : code.data) {
        std::snprintf(buf, sizeof buf, " %04x", w);
        s += buf;
    }
    return s;
}

std::string SifToText(const uint8_t* sif, size_t len) {
    std::string s;
    s.reserve(3 * len);
    char buf[8];
    for (size_t i = 0; i < len; ++i) {
        std::snprintf(buf, sizeof buf, "%02X ", sif[i]);
        s += buf;
    }
    return s;
}

bool EcfToText(const uint8_t* e, size_t len, std::string& out) {
    if (!e || len < 8) return false;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02X%02X %04X %02X%02X %04X", e[0], e[1], unsigned(e[2] << 8 | e[3]), e[4], e[5],
                  unsigned(e[6] << 8 | e[7]));
    out = buf;
    out.reserve(out.size() + 3 * len);
    for (size_t i = 8; i < len; ++i) {
        std::snprintf(buf, sizeof buf, (i % 2 == 0) ? " %02X" : "%02X", e[i]);
        out += buf;
    }
    return true;
}

bool IsValidECF(const uint8_t* image, size_t len) {
    ClearLastError();
    if (!image) {
        SetLastError("Error RET_ERROR_INVALID_ECF 000: NULL pointer as parameter!");
        return false;
    }
    if (len == 0) {
        SetLastError("Error RET_ERROR_INVALID_ECF 001: ECF Size zero!");
        return false;
    }
    // A code on the compiler's road is validated when it is read and again
    // when it is converted: the bytes last found valid are kept, and the
    // same bytes again need no second walk through their streams.
    static thread_local std::vector<uint8_t> lastValid;
    if (len == lastValid.size() && std::memcmp(image, lastValid.data(), len) == 0) return true;
    if (VKQ_ValidateECF(image, len) != 1) {
        SetLastError("Error RET_ERROR_INVALID_ECF 002: VKQ_ValidateECF Failed!");
        return false;
    }
    lastValid.assign(image, image + len);
    return true;
}

bool IsIRCmdValid(const uint8_t* image, size_t len) {
    ClearLastError();
    if (!image) {
        SetLastError("Error RET_ERROR_INVALID_HEX 000: NULL pointer as parameter!");
        return false;
    }
    if (len < 8) {
        SetLastError("IsIRCmdValid: IRCmd size incorrect!");
        return false;
    }
    uint32_t once = uint32_t(image[4] | image[5] << 8);
    uint32_t repeat = uint32_t(image[6] | image[7] << 8);
    if (len != 8 + 4 * (once + repeat)) {
        SetLastError("IsIRCmdValid: IRCmd size incorrect!");
        return false;
    }
    return true;
}

bool IsValidSIF(const uint8_t* image, size_t len) {
    ClearLastError();
    if (!image) {
        SetLastError("Error RET_ERROR_INVALID_SIF 000: NULL pointer as parameter!");
        return false;
    }
    if (len == 0) {
        SetLastError("Error RET_ERROR_INVALID_SIF 001: SIF Size zero!");
        return false;
    }
    // A SIF length is an 8-bit value everywhere it is used: a longer image
    // would be read as its low byte and lose its end.
    if (len > 255) {
        SetLastError("Error RET_ERROR_INVALID_SIF 002: SIF Size too large!");
        return false;
    }
    return len >= 6 && image[0] == 0x00 && image[1] == 0x0F;
}

bool IsProtectedIR(const uint8_t* image, size_t len) {
    ClearLastError();
    if (!image) {
        SetLastError("Error RET_ERROR_INVALID_ECF 000: NULL pointer as parameter!");
        return false;
    }
    if (len == 0) {
        SetLastError("Error RET_ERROR_INVALID_ECF 001: ECF Size zero!");
        return false;
    }
    return len >= 2 && image[0] == 0xEE && image[1] == 0xCF;
}

bool ValidateIrData(IrData* d) {
    ClearLastError();
    if (!d || !d->pdata) {
        SetLastError("Error RET_ERROR_INVALID_IR 000: IrData->pdata is NULL pointer!");
        return false;
    }
    ClearLastError();
    if (d->len == 0) {
        SetLastError("Error RET_ERROR_INVALID_IR 001: IrData->len is zero!");
        return false;
    }
    ClearLastError();
    switch (d->format) {
    case IR_FORMAT_ECF: return IsValidECF(d->pdata, d->len);
    case IR_FORMAT_HEX: return IsIRCmdValid(d->pdata, d->len);
    case IR_FORMAT_SIF: return IsValidSIF(d->pdata, d->len);
    case IR_FORMAT_PROTECTED: return IsProtectedIR(d->pdata, d->len);
    case IR_FORMAT_UNKNOWN: {
        if (IsValidECF(d->pdata, d->len)) { d->format = IR_FORMAT_ECF; return true; }
        if (IsIRCmdValid(d->pdata, d->len)) { d->format = IR_FORMAT_HEX; return true; }
        if (IsValidSIF(d->pdata, d->len)) { d->format = IR_FORMAT_SIF; return true; }
        if (IsProtectedIR(d->pdata, d->len)) { d->format = IR_FORMAT_PROTECTED; return true; }
        return false;
    }
    default:
        SetLastError("Error RET_ERROR_INVALID_IR 002: IrData->format has unknown value!");
        return false;
    }
}

}  // namespace raycode
