// ECF validation, decoding, carrier reduction and writing.
#include <random>

#include "RayCodeTestUtil.h"

using namespace raycode;
using rctest::Cat;
using rctest::F;
using rctest::MakeEcf;
using rctest::O;
using rctest::P;
using rctest::T;

namespace {

// Feeds hand-built ECF images to the validator, the decoder and the carrier reduction, and
// compares what the writer produces with exact bytes or with a second route. The token helpers
// give the stream bytes, and MakeEcf puts an 8-byte header and any sub-sections in front of them.
// Token times count in units of 20 ns, or 1280 ns in long tokens. Images from the writer and the
// reduction go back through the validator, so a wrong length or jump target shows up there.
// Decoding and protocol expansion depend on state kept between calls, so the number and order of
// calls matter in those tests.
class Ecf : public rctest::RayCodeTest {};

const std::vector<uint8_t> kBody = Cat({F(10, 1387), T(1000), O(1000), T(1000), O(5000)});

TEST_F(Ecf, HeaderFaults) {
    std::vector<uint8_t> good = MakeEcf(kBody);
    ASSERT_EQ(VKQ_ValidateECF(good.data(), good.size()), 1);
    // Each case spoils one header byte. Bytes 2 and 3 hold the size of the whole image, here 8 +
    // 15 = 23, and bytes 6 and 7 the offset of the main stream. That offset cannot be below 8,
    // where the header ends.
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {{"length field one less", 3, uint8_t(good[3] - 1)},
                 {"main offset 7", 7, 7},
                 {"main offset past the end", 7, uint8_t(good.size() + 1)},
                 {"byte 4", 4, 2},
                 {"byte 5", 5, 1}};
    for (const auto& c : cases) {
        // A fresh copy for each case, so that only one byte is wrong at a time.
        std::vector<uint8_t> e = good;
        e[c.at] = c.value;
        EXPECT_EQ(VKQ_ValidateECF(e.data(), e.size()), kEcfHeaderFault) << c.what;
    }
    EXPECT_EQ(VKQ_ValidateECF(nullptr, 8), kEcfHeaderFault);
    // One byte less than the header: the size has to be checked before the offset in bytes 6 and 7
    // is read.
    EXPECT_EQ(VKQ_ValidateECF(good.data(), 7), kEcfHeaderFault);
}

// The results show an order of checks. A token past the end (-8) or an invalid control byte (-9)
// wins wherever it stands, even after an earlier bad period or reference. The other faults, -10 to
// -13, are reported by whichever comes first in the stream.
TEST_F(Ecf, StreamChecks) {
    // Jump targets count bytes from the start of the stream and must hit the first byte of a
    // token. F, T and O take 3 bytes each, so the tokens start at 0, 3 and 6: target 3 passes and
    // target 4 gives -10. In the duty cases T(30000) is 30000 x 20 ns = 600 us, which passes at
    // duty 16 but fails at duty 20, where a mark of T(20000), 400 us, still passes.
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        int result;
    } cases[] = {
        {"plain", kBody, 1},
        {"token past the end", Cat({F(10, 1387), {0x60, 0x01}}), -8},
        {"invalid control byte", Cat({F(10, 1387), {0xC5}}), -9},
        {"j with byte 1 set", Cat({F(10, 1387), T(10), O(10), {0xC3, 0x01, 0x00, 0x00}}), -9},
        {"l with byte 1 not 1", Cat({F(10, 1387), T(10), O(10), {0xC4, 0x00, 0x02, 0x00, 0x00}}), -9},
        {"carrier period 14", Cat({F(10, 14), T(10), O(10)}), -12},
        {"reference before definition", Cat({{0x20}, T(10), O(10)}), -11},
        {"reference to carrier 1 of 1", Cat({F(10, 1387), {0x21}, T(10), O(10)}), -11},
        {"j into the middle of a token", Cat({F(10, 1387), T(10), O(10), {0xC3, 0x00, 0x00, 0x04}}), -10},
        {"j to a token", Cat({F(10, 1387), T(10), O(10), {0xC3, 0x00, 0x00, 0x03}}), 1},
        {"50 per cent duty, 600 us mark", Cat({F(16, 1387), T(30000)}), 1},
        {"20 of 32 duty, 600 us mark", Cat({F(20, 1387), T(30000)}), -13},
        {"20 of 32 duty, 600 us with a space", Cat({F(20, 1387), T(10000), O(100), T(20000)}), 1},
        {"long unmodulated pulses count only in the window of o and t", Cat({P(16000), P(16000), O(100)}), 1},
        {"j forward to a token", Cat({F(10, 1387), {0xC3, 0x00, 0x00, 0x07}, T(10), O(10)}), 1},
        {"l back to the start", Cat({F(10, 1387), T(10), O(10), {0xC4, 0x01, 0x03, 0x00, 0x00}}), 1},
        {"a token past the end after a bad period", Cat({F(10, 14), T(10), O(10), {0x60}}), -8},
        {"an invalid control byte after a bad reference", Cat({{0x21}, T(10), {0xC7}}), -9},
        {"a bad jump before a bad period", Cat({{0xC3, 0x00, 0x00, 0x01}, F(10, 14), T(10)}), -10},
        {"a bad period before a bad jump", Cat({F(10, 14), {0xC3, 0x00, 0x00, 0x01}, T(10)}), -12},
        {"a duty fault before a bad jump", Cat({F(20, 1387), T(30000), {0xC3, 0x00, 0x00, 0x02}}), -13},
        {"a duty window moved on by a space", Cat({F(20, 1387), T(20000), O(30000), T(20000), O(10)}), 1},
        {"a duty fault after the window moved on", Cat({F(20, 1387), T(20000), O(30000), T(30000)}), -13},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> e = MakeEcf(c.stream);
        EXPECT_EQ(VKQ_ValidateECF(e.data(), e.size()), c.result) << c.what;
    }
}

TEST_F(Ecf, EveryFailingSubSectionMakesTheImageInvalid) {
    std::vector<uint8_t> bad = Cat({F(10, 14), T(10), O(10)});
    // A bad kind 1 followed by a good kind 2 is still invalid.
    std::vector<uint8_t> e = MakeEcf(kBody, {{1, bad}, {2, kBody}});
    EXPECT_EQ(VKQ_ValidateECF(e.data(), e.size()), -12);
    e = MakeEcf(kBody, {{1, kBody}, {2, kBody}, {3, kBody}});
    EXPECT_EQ(VKQ_ValidateECF(e.data(), e.size()), 1);
    // A sub-section reaching past the main-stream offset.
    e = MakeEcf(kBody, {{1, kBody}});
    // Bytes 8 and 9 are the length of the first sub-section, which starts right behind the header.
    // Two more bytes make it overlap the main stream.
    e[9] = uint8_t(e[9] + 2);
    EXPECT_EQ(VKQ_ValidateECF(e.data(), e.size()), kEcfHeaderFault);
    // A sub-section length below its own head would never advance.
    e = MakeEcf(kBody, {{1, kBody}});
    e[8] = 0;
    e[9] = 2;
    EXPECT_EQ(VKQ_ValidateECF(e.data(), e.size()), kEcfHeaderFault);
}

// The decoder remembers between calls which stream comes next: main first, then the alternative,
// then main again. A caller that decodes one image twice may therefore get two different codes.
TEST_F(Ecf, DecodeAlternatesBetweenMainAndAlternative) {
    std::vector<uint8_t> alt = Cat({F(10, 1387), T(2000), O(1000), T(1000), O(5000)});
    std::vector<uint8_t> e = MakeEcf(kBody, {{1, alt}});
    HexCode a, b, c;
    ASSERT_EQ(DecodeEcf(e.data(), e.size(), a), 1);
    ASSERT_EQ(DecodeEcf(e.data(), e.size(), b), 1);
    ASSERT_EQ(DecodeEcf(e.data(), e.size(), c), 1);
    EXPECT_EQ(a.data, c.data);
    EXPECT_NE(a.data, b.data);
    // The alternative starts with a mark of 40 us against 20 us in the main stream, so the larger
    // first word proves that the second call took the alternative.
    EXPECT_GT(b.data[0], a.data[0]);
    e = MakeEcf(kBody, {{1, alt}, {2, alt}});
    // The validator accepts several sub-sections, but the decoder takes no image with two of them.
    EXPECT_EQ(DecodeEcf(e.data(), e.size(), a), kEcfHeaderFault);
}

TEST_F(Ecf, DecodeWordsAndDutyCorrection) {
    // Carrier 1387 x 20 ns = 27740 ns: word 115; duty 16 of 32.
    std::vector<uint8_t> e = MakeEcf(Cat({F(16, 1387), T(44385), O(44385), T(44385), O(200000)}));
    HexCode h;
    ASSERT_EQ(DecodeEcf(e.data(), e.size(), h), 1);
    EXPECT_EQ(h.type, HEX_TYPE_MODULATED);
    EXPECT_EQ(h.carrier, 115);
    ASSERT_EQ(h.data.size(), 4u);
    // 887.7 us mark plus half a period (13.87 us) over 27.74 us units.
    EXPECT_EQ(h.data[0], 32);
    // What the correction adds to the mark is taken from the space: 887.7 - 13.87 = 873.83 us,
    // about 31.5 periods, which gives 31.
    EXPECT_EQ(h.data[1], 31);
}

TEST_F(Ecf, DecodeFaults) {
    // These streams are well formed, but one HEX code cannot express them: it has a single carrier
    // word and cannot mix modulated marks with pulses. A carrier reference has its own result, 82,
    // apart from the 71 of the others.
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        int result;
    } cases[] = {
        {"second carrier", Cat({F(10, 1387), T(100), O(100), F(10, 2000), T(100), O(100)}), 71},
        {"space shorter than the correction", Cat({F(0, 1387), T(1000), O(10)}), 71},
        {"pulse in a modulated code", Cat({F(10, 1387), T(100), O(1000), P(100), O(100)}), 71},
        {"pulses of different values", Cat({P(100), O(1000), P(200), O(100)}), 71},
        {"carrier reference", Cat({F(10, 1387), {0x20}, T(100), O(100)}), 82},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> e = MakeEcf(c.stream);
        HexCode h;
        EXPECT_EQ(DecodeEcf(e.data(), e.size(), h), c.result) << c.what;
    }
    // More than 511 words: the code is kept as far as it went.
    std::vector<uint8_t> many = {F(10, 1387)};
    many = F(10, 1387);
    // 300 pairs make 600 words, well past the limit.
    for (int i = 0; i < 300; ++i) {
        auto p = Cat({T(1000 + i), O(1000 + i)});
        many.insert(many.end(), p.begin(), p.end());
    }
    std::vector<uint8_t> e = MakeEcf(many);
    HexCode h;
    EXPECT_EQ(DecodeEcf(e.data(), e.size(), h), 96);
    EXPECT_LE(h.data.size(), 512u);
}

TEST_F(Ecf, ThirtyMillisecondsIsALongTokenAndARemainder) {
    Frame f;
    f.valid = true;
    // The third number is the time in microseconds. 30000 us are 30000000 ns = 23437 x 1280 + 640,
    // and the 640 ns left over need a short token. A single short token ends at 1048575 x 20 ns,
    // about 21 ms, so it could not hold the whole space.
    f.once = {{0, 100, 100}, {0, 0, 30000}};
    std::vector<uint8_t> e;
    ASSERT_TRUE(WriteEcf({f}, e));
    ASSERT_EQ(VKQ_ValidateECF(e.data(), e.size()), 1);
    // pulse, then o with L: 23437 = 0x5B8D, then o of (640 + 10) / 20 = 32 units.
    std::vector<uint8_t> tail(e.end() - 6, e.end());
    EXPECT_EQ(rctest::Hex(tail), "50 5B 8D 40 00 20");
}

TEST_F(Ecf, TimesBeyondOneLongTokenUseSeveral) {
    Frame f;
    f.valid = true;
    // A long token holds at most 1048575 x 1280 ns, about 1.34 s, so 3 s need at least three
    // tokens.
    f.once = {{0, 100, 50}, {0, 0, 3000000}};  // a 3 s space
    std::vector<uint8_t> e;
    ASSERT_TRUE(WriteEcf({f}, e));
    ASSERT_EQ(VKQ_ValidateECF(e.data(), e.size()), 1);
    uint64_t total = 0;
    // Starts behind the 8-byte header and the single 2-byte pulse token. All that follows are
    // 3-byte space tokens.
    for (size_t i = 8 + 2; i + 2 < e.size(); i += 3) {
        // The time has 20 bits: the low four of the first byte, then two whole bytes. Bit 0x10
        // selects the 1280 ns unit.
        uint64_t v = uint64_t(e[i] & 0x0F) << 16 | uint64_t(e[i + 1]) << 8 | e[i + 2];
        total += (e[i] & 0x10) ? v * 1280 : v * 20;
    }
    // The rest may be rounded once, so the sum can be off by one 20 ns unit at most.
    EXPECT_NEAR(double(total), 3e9, 20);
}

TEST_F(Ecf, ClassFourReduction) {
    // Carrier 27760 ns (1388 units): pulse 10 us, space 10 us, mark 500 us -> one 520 us mark.
    std::vector<uint8_t> e = MakeEcf(Cat({F(10, 1388), P(500), O(500), T(25000), O(5000)}));
    ASSERT_EQ(ReduceEcfCarrier(e), 1);
    // The reduction shortens the stream from 14 to 9 bytes in place, so this also checks that the
    // length field was brought up to date.
    EXPECT_EQ(VKQ_ValidateECF(e.data(), e.size()), 1);
    EXPECT_EQ(std::vector<uint8_t>(e.begin() + 8, e.end()), Cat({F(10, 1388), T(26000), O(5000)}));
    // With a 25 us space the three stay, and the short pulse is dropped afterwards.
    e = MakeEcf(Cat({F(10, 1388), P(500), O(1250), T(25000), O(5000)}));
    ASSERT_EQ(ReduceEcfCarrier(e), 1);
    EXPECT_EQ(std::vector<uint8_t>(e.begin() + 8, e.end()), Cat({F(10, 1388), O(1250), T(25000), O(5000)}));
}

TEST_F(Ecf, ClassThreeMergesCloseCarriers) {
    // The jump aims at byte 9, the second carrier token. When that token goes, the T behind it
    // moves to byte 9, so the target keeps its number although the jump itself moves from 18 to
    // 15.
    std::vector<uint8_t> e = MakeEcf(Cat({F(10, 1380), T(100), O(100), F(10, 1400), T(100), O(100), {0xC3, 0, 0, 9}}));
    ASSERT_EQ(ReduceEcfCarrier(e), 1);
    // One carrier of (1380 + 1400) / 2; the j position moves back over the dropped token.
    EXPECT_EQ(std::vector<uint8_t>(e.begin() + 8, e.end()),
              Cat({F(10, 1390), T(100), O(100), T(100), O(100), {0xC3, 0, 0, 9}}));
    std::vector<uint8_t> far = MakeEcf(Cat({F(10, 1000), T(100), O(100), F(10, 1400), T(100), O(100)}));
    std::vector<uint8_t> before = far;
    // The result is 1 even if nothing was merged: it does not tell whether the image changed.
    ASSERT_EQ(ReduceEcfCarrier(far), 1);
    EXPECT_EQ(far, before);
}

// The ECF of a code through its frames: the road HexToEcf takes in one step.
bool EcfThroughFrames(const HexCode& code, std::vector<uint8_t>& out) {
    HexCode t1, t2;
    // The code is expanded twice on purpose. Protocol codes may change from one sending to the
    // next, as the RC5 case does, and only then is a second frame written.
    if (!ExpandProtocolCode(code, t1) || !ExpandProtocolCode(code, t2)) return false;
    std::vector<Frame> frames(1);
    BuildFrame(t1, frames[0], kEcfParams);
    if (FramesDiffer(t1, t2, kFrameTolerance)) {
        frames.emplace_back();
        BuildFrame(t2, frames[1], kEcfParams);
    }
    return WriteEcf(frames, out);
}

TEST_F(Ecf, CodesWriteTheTokensOfTheirFrames) {
    std::vector<uint16_t> many;
    // Fills all 512 words that a code can hold. Every seventh space, from the first on, is 0xFFFF.
    for (int i = 0; i < 256; ++i) many.insert(many.end(), {uint16_t(1 + i % 60), uint16_t(i % 7 ? 40 + i : 0xFFFF)});
    const std::vector<uint16_t> longPulses(24, 0xFFFF);
    struct Case {
        const char* what;
        HexCode code;
        bool converts;
    } cases[] = {
        {"modulated, once only", rctest::Code(0x0000, 0x006d, 2, 0, {0x10, 0x20, 0x30, 0x0cef}), true},
        {"modulated, all repeat: the jump goes before the carrier",
         rctest::Code(0x0000, 0x006d, 0, 2, {0x10, 0x20, 0x30, 0x0cef}), true},
        {"modulated, once and repeat", rctest::Code(0x0000, 0x0073, 1, 1, {0x0001, 0x0002, 0x003b, 0xfff0}), true},
        {"long marks and spaces take long tokens", rctest::Code(0x0000, 0x0040, 1, 1, {0xffff, 0xffff, 0x8000, 0x9000}),
         true},
        {"256 pairs with long gaps", rctest::Code(0x0000, 0x0068, 128, 128, many), true},
        {"no carrier: marks are pulses", rctest::Code(0x0000, 0x0000, 1, 1, {0x10, 0x20, 0x30, 0x40}), true},
        {"unmodulated", rctest::Code(0x0100, 0x0000, 1, 1, {0x10, 0x20, 0x30, 0x40}), true},
        {"unmodulated, pulses of several p tokens", rctest::Code(0x0100, 0x0010, 1, 1, {0x2000, 0x20, 0x4000, 0x40}),
         true},
        {"no pairs", rctest::Code(0x0000, 0x006d, 0, 0, {}), true},
        {"carrier period below 15 units", rctest::Code(0x0000, 0x0001, 1, 0, {0x10, 0x20}), false},
        {"carrier period beyond 16 bits", rctest::Code(0x0000, 0xffff, 1, 0, {0x10, 0x20}), false},
        {"pulses longer than an ECF can hold", rctest::Code(0x0100, 0x0100, 6, 6, longPulses), false},
        {"RC5: two frames", rctest::Code(0x5000, 0, 0, 1, {0x05, 0x0c}), true},
        {"RC6", rctest::Code(0x6000, 0, 0, 1, {0x12, 0xc4}), true},
        {"pulse distance", rctest::Code(0x9000, 0, 0, 2, {0x04, 0xfb, 0x08, 0xf7}), true},
    };
    for (const auto& c : cases) {
        // Both routes have to start from the same state, since expanding a protocol code moves it
        // on. Without the second reset the framed bytes of RC5 could differ for that reason alone.
        ResetRayCodeState();
        std::vector<uint8_t> direct;
        const bool converts = HexToEcf(c.code, direct);
        EXPECT_EQ(converts, c.converts) << c.what;
        ResetRayCodeState();
        std::vector<uint8_t> framed;
        // Both routes must also refuse the same codes. Bytes are compared only after a success.
        EXPECT_EQ(EcfThroughFrames(c.code, framed), converts) << c.what;
        if (!converts) continue;
        EXPECT_EQ(rctest::Hex(direct), rctest::Hex(framed)) << c.what;
        EXPECT_EQ(VKQ_ValidateECF(direct.data(), direct.size()), 1) << c.what;
    }
}

TEST_F(Ecf, RandomTimingCodesWriteTheTokensOfTheirFrames) {
    // Every carrier word from short periods to the longest, times from zero
    // to the longest word: rounding of marks to whole periods, the rest owed
    // to the spaces, long tokens.
    std::mt19937 rng(99);
    // There is no reset between the two routes here, so the codes must not depend on the kept
    // state: only the timing types 0x0000 and 0x0100 are made. The fixed seed lets k name the same
    // code in every run.
    for (int k = 0; k < 3000; ++k) {
        const uint16_t type = k % 5 == 0 ? 0x0100 : 0x0000;
        // The first 1000 rounds take the words 2 to 1001 in turn. Later ones take any word, many
        // of them too long for the 16-bit period of an ECF, so refusals are compared as well.
        const uint16_t carrier = uint16_t(k < 1000 ? 2 + k : rng() % 0x10000);
        const int pairs = 1 + int(rng() % 40), once = int(rng() % uint32_t(pairs + 1));
        std::vector<uint16_t> words;
        for (int i = 0; i < 2 * pairs; ++i) {
            const uint32_t r = rng();
            words.push_back(uint16_t(r % 4 == 0 ? rng() % 0x10000 : rng() % 400));
        }
        const HexCode code = rctest::Code(type, carrier, uint16_t(once), uint16_t(pairs - once), words);
        std::vector<uint8_t> direct, framed;
        const bool converts = HexToEcf(code, direct);
        ASSERT_EQ(EcfThroughFrames(code, framed), converts) << k;
        if (converts) {
            ASSERT_EQ(direct, framed) << k;
        }
    }
}

TEST(EcfDivider, QuotientsAreThoseOfTheDivision) {
    const uint64_t divisors[] = {1, 2, 3, 7, 241, 26269, 1000000, 15794935, 0xFFFFFFFFull, (1ull << 40) + 3,
                                 UINT64_MAX / 3, UINT64_MAX};
    for (uint64_t d : divisors) {
        const Divider divide(d);
        // For the largest divisor d + 1 wraps to 0, which is still a fair value to test.
        std::vector<uint64_t> xs = {0, 1, d - 1, d, d + 1, UINT64_MAX, UINT64_MAX - 1};
        // A quotient that is slightly off shows first next to a multiple of d. The guard keeps k *
        // d within 64 bits. With UINT64_MAX / 3 and k = 3 the product is UINT64_MAX itself and k *
        // d + 1 wraps to 0, which does no harm because the expected value comes from the same x.
        for (uint64_t k : {2ull, 3ull, 1000ull, 123456789ull, 1ull << 30, 1ull << 42})
            if (d <= UINT64_MAX / k) xs.insert(xs.end(), {k * d - 1, k * d, k * d + 1});
        for (uint64_t x : xs) EXPECT_EQ(divide(x), x / d) << x << " / " << d;
    }
}

}  // namespace
