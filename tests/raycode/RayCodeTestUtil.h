// Helpers shared by the translator's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "raycode/RayCode.h"
#include "raycode/src/RayCodeInternal.h"

namespace rctest {

// Every test starts from the library's load-time state.
class RayCodeTest : public ::testing::Test {
protected:
    void SetUp() override { raycode::ResetRayCodeState(); }
    void TearDown() override { raycode::ResetRayCodeState(); }
};

// A caller-owned record with the compiler's buffer size.
struct Record {
    std::vector<uint8_t> buf = std::vector<uint8_t>(RAYCODE_OUTPUT_ROOM, 0xAB);
    IrData d{0, 0, buf.data()};
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(d.pdata, d.pdata + d.len); }
};

inline std::string LastError() {
    char* e = VKQ_GetLastError();
    std::string s = e ? e : "<null>";
    RayCode_Free(e);
    return s;
}

inline raycode::HexCode Code(uint16_t type, uint16_t carrier, uint16_t once, uint16_t repeat,
                             std::vector<uint16_t> data) {
    raycode::HexCode c;
    c.type = type;
    c.carrier = carrier;
    c.once = once;
    c.repeat = repeat;
    c.data = std::move(data);
    return c;
}

inline std::string Hex(const std::vector<uint8_t>& v, size_t n = SIZE_MAX) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < v.size() && i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", v[i]);
        if (!s.empty()) s += ' ';
        s += b;
    }
    return s;
}

// An RC5 frame as a learnt timing code: all repeat part, carrier 115.
raycode::HexCode Rc5Timing(unsigned system, unsigned command, unsigned toggle);
// A learnt NEC-type code (leader, 32 bits, stop, gap) without repeat part.
raycode::HexCode NecTiming(uint32_t bits, uint16_t carrier = 109);

}  // namespace rctest

namespace rctest {
// An ECF image around a main stream and optional sub-sections (kind, stream).
inline std::vector<uint8_t> MakeEcf(const std::vector<uint8_t>& main,
                                    const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& subs = {}) {
    std::vector<uint8_t> e = {0xFF, 0xFF, 0, 0, 0x01, 0x00, 0, 0};
    for (const auto& [kind, s] : subs) {
        size_t l = s.size() + 3;
        e.push_back(uint8_t(l >> 8));
        e.push_back(uint8_t(l));
        e.push_back(kind);
        e.insert(e.end(), s.begin(), s.end());
    }
    size_t mainAt = e.size();
    e.insert(e.end(), main.begin(), main.end());
    e[2] = uint8_t(e.size() >> 8);
    e[3] = uint8_t(e.size());
    e[6] = uint8_t(mainAt >> 8);
    e[7] = uint8_t(mainAt);
    return e;
}
// Tokens: carrier (duty of 32, period in 20 ns), mark, space, pulse (20 ns units).
inline std::vector<uint8_t> F(uint8_t duty, uint16_t period) { return {duty, uint8_t(period >> 8), uint8_t(period)}; }
inline std::vector<uint8_t> T(uint32_t v) { return {uint8_t(0x60 | (v >> 16)), uint8_t(v >> 8), uint8_t(v)}; }
inline std::vector<uint8_t> O(uint32_t v) { return {uint8_t(0x40 | (v >> 16)), uint8_t(v >> 8), uint8_t(v)}; }
inline std::vector<uint8_t> P(uint32_t v) { return {uint8_t(0x80 | (v >> 8)), uint8_t(v)}; }
inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> r;
    for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}
}  // namespace rctest
