// Properties over generated codes: HEX to ECF keeps the timings and every ECF
// the library writes validates; protocol forms expand to their timings.
#include <random>

#include "RayCodeTestUtil.h"

using namespace raycode;
using rctest::Code;
using rctest::Record;

namespace {

class RoundTrip : public rctest::RayCodeTest {};

// Durations (ns) of the words of an ECF stream: adjacent tokens of one kind add up.
std::vector<uint64_t> StreamWords(const uint8_t* s, size_t len) {
    std::vector<uint64_t> words;
    int lastMark = -1;
    for (size_t i = 0; i < len;) {
        uint8_t b = s[i];
        uint64_t ns = 0;
        int mark = -1;
        if ((b >> 6) == 0) {
            i += (b & 0x20) ? 1 : 3;
            continue;
        }
        if ((b >> 6) == 1) {
            uint64_t v = uint64_t(b & 0x0F) << 16 | uint64_t(s[i + 1]) << 8 | s[i + 2];
            ns = ((b & 0x10) ? v * 64 : v) * 20;
            mark = (b & 0x20) ? 1 : 0;
            i += 3;
        } else if ((b >> 6) == 2) {
            ns = (uint64_t(b & 0x3F) << 8 | s[i + 1]) * 20;
            mark = 1;
            i += 2;
        } else {
            i += b == 0xC3 ? 4 : 5;
            continue;
        }
        if (mark == lastMark)
            words.back() += ns;
        else
            words.push_back(ns);
        lastMark = mark;
    }
    return words;
}

HexCode RandomTiming(std::mt19937& rng, bool modulated) {
    std::uniform_int_distribution<int> pairs(2, 200), mark(8, 90), space(8, 400), rep(0, 1);
    int n = pairs(rng);
    HexCode c = Code(modulated ? HEX_TYPE_MODULATED : HEX_TYPE_UNMODULATED, modulated ? uint16_t(95 + rng() % 40) : 13,
                     0, 0, {});
    for (int i = 0; i < n; ++i) {
        c.data.push_back(uint16_t(modulated ? mark(rng) : 20 + rng() % 3));
        c.data.push_back(uint16_t(i == n - 1 ? 3000 : space(rng)));
    }
    if (rep(rng)) {
        c.once = uint16_t(n / 3);
        c.repeat = uint16_t(n - n / 3);
    } else {
        c.once = uint16_t(n);
    }
    return c;
}

TEST_F(RoundTrip, HexToEcfKeepsEveryDuration) {
    std::mt19937 rng(1234);
    for (int k = 0; k < 300; ++k) {
        bool modulated = k % 4 != 0;
        HexCode c = RandomTiming(rng, modulated);
        std::vector<uint8_t> ecf;
        ASSERT_TRUE(HexToEcf(c, ecf)) << k;
        ASSERT_EQ(VKQ_ValidateECF(ecf.data(), ecf.size()), 1) << k;
        const size_t mainAt = size_t(ecf[6] << 8 | ecf[7]);
        std::vector<uint64_t> got = StreamWords(ecf.data() + mainAt, ecf.size() - mainAt);
        ASSERT_EQ(got.size(), c.data.size()) << k;
        // The analysis keeps whole microseconds (unit 241 ns per carrier step);
        // the ECF then keeps them to 20 ns, a mark's carrier rounding moving
        // into the space after it.
        const double unitNs = c.carrier * 241.0;
        const double period = c.carrier * 241.0;
        double hexEnd = 0, ecfEnd = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const double want = std::floor((c.data[i] * unitNs + 500) / 1000) * 1000;
            hexEnd += want;
            ecfEnd += double(got[i]);
            if (i % 2 == 0 && modulated) {
                EXPECT_LE(std::fabs(double(got[i]) - want), period / 2 + 20) << k << " word " << i;
            }
            if (i % 2 == 1 || !modulated) {
                EXPECT_LE(std::fabs(ecfEnd - hexEnd), 20.0 * (i + 1)) << k << " word " << i;
            }
            // and against the HEX time itself: within the microsecond analysis.
            EXPECT_LE(std::fabs(want - c.data[i] * c.carrier * 241.25), 500 + c.data[i] * c.carrier * 0.25 + 1);
        }
        const bool hasJ = ecf.size() >= 4 && ecf[ecf.size() - 4] == 0xC3;
        EXPECT_EQ(hasJ, c.repeat > 0) << k;
    }
}

TEST_F(RoundTrip, EveryConvertedCodeIsAValidEcf) {
    std::mt19937 rng(99);
    std::vector<std::string> texts = {"5000 0000 0000 0001 0005 000c", "5000 0000 0000 0001 001f 007f",
                                      "5001 0000 0000 0002 0003 0021 0015 0000", "6000 0000 0000 0001 0012 00c4",
                                      "616a 0000 0000 0001 0035 00a7", "9001 0000 0000 0001 0004 0008",
                                      "9000 0000 0000 0002 0004 00fb 0008 00f7", "4000 0000 0000 0001 0000 0a5c",
                                      "900e 006d 0000 0002 1234 5678 9abc def0"};
    for (int k = 0; k < 40; ++k) {
        HexCode c = RandomTiming(rng, k % 3 != 0);
        texts.push_back(HexToText(c));
    }
    for (const std::string& t : texts) {
        Record in, out, sif, ecf2;
        ASSERT_EQ(ConvertFromString(t.c_str(), &in.d), 0) << t;
        ASSERT_EQ(ConvertToECF(&in.d, &out.d), 0) << t << " " << St().lastError;
        EXPECT_EQ(VKQ_ValidateECF(out.d.pdata, out.d.len), 1) << t;
        // Through SIF and back to ECF as well.
        ASSERT_EQ(ConvertToSIF(&in.d, &sif.d), 0) << t << " " << St().lastError;
        EXPECT_LT(sif.d.len, 120) << t;
        ASSERT_EQ(ConvertToECF(&sif.d, &ecf2.d), 0) << t << " " << St().lastError;
        EXPECT_EQ(VKQ_ValidateECF(ecf2.d.pdata, ecf2.d.len), 1) << t;
    }
}

TEST_F(RoundTrip, ToggleFormsWriteAnAlternativeStream) {
    for (const char* t : {"5000 0000 0000 0001 0005 000c", "6000 0000 0000 0001 0012 00c4"}) {
        Record in, out;
        ASSERT_EQ(ConvertFromString(t, &in.d), 0);
        ASSERT_EQ(ConvertToECF(&in.d, &out.d), 0);
        const size_t mainAt = size_t(out.d.pdata[6] << 8 | out.d.pdata[7]);
        ASSERT_GT(mainAt, 8u) << t;  // a sub-section of kind 1 holds the other toggle
        EXPECT_EQ(out.d.pdata[10], 1);
        // Decoding alternates between the two and recognises the protocol again.
        HexCode a, b;
        ASSERT_EQ(DecodeEcf(out.d.pdata, out.d.len, a), 1);
        ASSERT_EQ(DecodeEcf(out.d.pdata, out.d.len, b), 1);
        EXPECT_EQ(a.type, in.d.pdata[1] << 8 | in.d.pdata[0]) << t;
        EXPECT_EQ(a.data, b.data);
    }
}

// A 0x900A code stored with carrier word 100 is a learnt code under the
// family's type word: it converts as the same code of type 0x0000 would and
// its ECF holds its own timings. The family's other carriers keep theirs.
TEST_F(RoundTrip, PulseDistanceCodeOfCarrier100ConvertsAsLearntTimings) {
    const std::vector<uint16_t> words = {0x00FF, 0x1234, 0x0016, 0x0040, 0x0016, 0x0015, 0x0158, 0x00AB};
    const char* stored = "900a 0064 0002 0002 00ff 1234 0016 0040 0016 0015 0158 00ab";
    const char* learnt = "0000 0064 0002 0002 00ff 1234 0016 0040 0016 0015 0158 00ab";
    Record in, out, plainIn, plainOut;
    ASSERT_EQ(ConvertFromString(stored, &in.d), 0);
    ASSERT_EQ(ConvertToECF(&in.d, &out.d), 0) << rctest::LastError();
    ASSERT_EQ(VKQ_ValidateECF(out.d.pdata, out.d.len), 1);
    ASSERT_EQ(ConvertFromString(learnt, &plainIn.d), 0);
    ASSERT_EQ(ConvertToECF(&plainIn.d, &plainOut.d), 0);
    EXPECT_EQ(out.Bytes(), plainOut.Bytes());

    const size_t mainAt = size_t(out.d.pdata[6] << 8 | out.d.pdata[7]);
    ASSERT_EQ(mainAt, 8u);  // no toggle: one stream
    const std::vector<uint64_t> got = StreamWords(out.d.pdata + mainAt, out.d.len - mainAt);
    ASSERT_EQ(got.size(), words.size());
    // The analysis counts 241 ns per carrier step and keeps whole
    // microseconds; a mark is cut to whole carrier periods (24.12 us), its rest
    // moving into the space after it.
    for (size_t i = 0; i < words.size(); ++i) {
        const double want = std::floor((words[i] * 100.0 * 241 + 500) / 1000) * 1000;
        EXPECT_LE(std::fabs(double(got[i]) - want), 24120 / 2 + 20) << "word " << i;
    }
    // Once part, then the structure token where the repeat part starts.
    ASSERT_GE(out.d.len, 4);
    EXPECT_EQ(out.d.pdata[out.d.len - 4], 0xC3);

    // The library's own decoder reads the same code back.
    HexCode back;
    ASSERT_EQ(DecodeEcf(out.d.pdata, out.d.len, back), 1);
    EXPECT_EQ(back.type, HEX_TYPE_MODULATED);
    EXPECT_EQ(back.carrier, 100);
    EXPECT_EQ(back.once, 2);
    EXPECT_EQ(back.repeat, 2);
    ASSERT_EQ(back.data.size(), words.size());
    // Back in steps of 241.25 ns: within one step and the analysis's 0.1 per cent.
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_LE(std::abs(int(back.data[i]) - int(words[i])), 1 + int(words[i]) / 500) << "word " << i;
}

TEST_F(RoundTrip, PulseDistanceFamilyKeepsItsOtherCarriers) {
    // 0x900B under carrier 100 has no meaning and stays refused.
    Record in, out;
    ASSERT_EQ(ConvertFromString("900b 0064 0000 0001 00ff 1234", &in.d), 0);
    EXPECT_EQ(ConvertToECF(&in.d, &out.d), -8);
    EXPECT_EQ(rctest::LastError(), "Error ConvertToECF 005: HEX To ECF failed!");
    EXPECT_EQ(out.buf[0], 0xAB);
    // 0x900A under carrier 104 still sends its two words as pulse-distance
    // frames of 3986 periods.
    Record pd, pdOut;
    ASSERT_EQ(ConvertFromString("900a 0068 0000 0001 00ff 1234", &pd.d), 0);
    ASSERT_EQ(ConvertToECF(&pd.d, &pdOut.d), 0) << rctest::LastError();
    HexCode timings;
    ASSERT_TRUE(ExpandProtocolCode(Code(0x900A, 104, 0, 1, {0x00FF, 0x1234}), timings));
    const size_t mainAt = size_t(pdOut.d.pdata[6] << 8 | pdOut.d.pdata[7]);
    const std::vector<uint64_t> got = StreamWords(pdOut.d.pdata + mainAt, pdOut.d.len - mainAt);
    ASSERT_EQ(got.size(), timings.data.size());
    EXPECT_EQ(timings.data[0], 343);
    EXPECT_EQ(timings.data[1], 171);
    for (size_t i = 0; i < got.size(); ++i) {
        const double want = std::floor((timings.data[i] * 104.0 * 241 + 500) / 1000) * 1000;
        EXPECT_LE(std::fabs(double(got[i]) - want), 104 * 241.25 / 2 + 20) << "word " << i;
    }
}

TEST_F(RoundTrip, Rc5ExpandsToTheHalfBitTimings) {
    St().protocolToggle = 0;
    HexCode out;
    ASSERT_TRUE(ExpandProtocolCode(Code(HEX_TYPE_RC5, 0, 0, 1, {5, 12}), out));
    EXPECT_EQ(out.data, (std::vector<uint16_t>{32, 32, 64, 32, 32, 32, 32, 64, 64, 64, 64, 32, 32, 64, 32, 32, 64, 32,
                                               32, 3264}));
    EXPECT_EQ(out.repeat, 10);
}

TEST_F(RoundTrip, NecFormExpandsToPulseDistanceTimings) {
    HexCode out;
    ASSERT_TRUE(ExpandProtocolCode(Code(HEX_TYPE_PD_COMPL, 0, 0, 1, {0x04, 0x08}), out));
    std::vector<uint16_t> want = {343, 171};
    const uint32_t bits = 0x04u | (0xFBu << 8) | (0x08u << 16) | (0xF7u << 24);
    for (int i = 0; i < 32; ++i) want.insert(want.end(), {22, uint16_t((bits >> i) & 1u ? 64 : 21)});
    want.insert(want.end(), {22, 1506, 343, 85, 22, 3656});
    EXPECT_EQ(out.data, want);
    // The 0x9000 form with the same bytes written out gives the same code.
    HexCode same;
    ASSERT_TRUE(ExpandProtocolCode(Code(HEX_TYPE_PD, 0, 0, 2, {0x04, 0xFB, 0x08, 0xF7}), same));
    EXPECT_EQ(same.data, want);
}

// Forms whose expansion reads no toggle expand to the same timings again and
// leave the toggle as it was; the toggled forms move it.
TEST_F(RoundTrip, OnlyToggledFormsExpandDifferentlyTheNextTime) {
    struct Case {
        HexCode code;
        bool toggles;
    } cases[] = {
        {Code(HEX_TYPE_RC5, 0, 0, 1, {5, 12}), true},
        {Code(HEX_TYPE_RC5X, 0, 0, 2, {5, 12, 7, 0}), true},
        {Code(HEX_TYPE_RC6, 0, 0, 1, {0x12, 0xc4}), true},
        {Code(HEX_TYPE_RC6_6A_FIXED, 0, 0, 1, {0x35, 0xa7}), true},
        {Code(HEX_TYPE_RC6_6A_LONG, 0, 0, 2, {0x35, 0xa7, 0x1234, 0}), true},
        {Code(HEX_TYPE_NEC_A, 0, 0, 1, {0, 0x0a5c}), false},
        {Code(HEX_TYPE_PD, 0, 0, 2, {0x04, 0xFB, 0x08, 0xF7}), false},
        {Code(HEX_TYPE_PD_COMPL, 0, 0, 1, {0x04, 0x08}), false},
        {Code(0x900A, 109, 0, 1, {0x00FF, 0x1234}), false},
        {Code(0x900E, 104, 0, 2, {0x00FF, 0x1234, 0x5678, 0x9abc}), false},
        {Code(HEX_TYPE_MODULATED, 0x6d, 1, 1, {10, 20, 30, 3000}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpansionToggles(c.code.type), c.toggles) << std::hex << c.code.type;
        HexCode a, b;
        const uint8_t before = St().protocolToggle;
        ASSERT_TRUE(ExpandProtocolCode(c.code, a)) << std::hex << c.code.type;
        ASSERT_TRUE(ExpandProtocolCode(c.code, b)) << std::hex << c.code.type;
        EXPECT_EQ(St().protocolToggle != before, c.toggles) << std::hex << c.code.type;
        if (!c.toggles) {
            EXPECT_EQ(a.data, b.data) << std::hex << c.code.type;
        }
    }
}

}  // namespace
