// Repetition search, clean-up and the conversion of HEX into SIF.
#include "RayCodeTestUtil.h"
#include "raycode/src/SifStream.h"

using namespace raycode;
using rctest::Code;

namespace {

class Cleanup : public rctest::RayCodeTest {};

TEST_F(Cleanup, CodeWithRepeatPartIsLeftAlone) {
    std::vector<uint16_t> w = {4, 115, 3, 1, 20, 20, 20, 20, 20, 20, 20, 900};
    std::vector<uint16_t> before = w;
    EXPECT_TRUE(CleanupIRCmd(w.data(), kCleanupLevels[0]));
    EXPECT_EQ(w, before);
}

TEST_F(Cleanup, TwelveIdenticalPairsBecomeOneRepeatedPair) {
    std::vector<uint16_t> w = {0, 200, 12, 0};
    for (int i = 0; i < 12; ++i) w.insert(w.end(), {30, 90});
    ASSERT_TRUE(CleanupIRCmd(w.data(), kCleanupLevels[0]));
    EXPECT_EQ(w[2], 0);  // no lead-in
    EXPECT_EQ(w[3], 1);  // one pair repeated
    EXPECT_EQ(w[4], 30);
    EXPECT_EQ(w[5], 90);
}

TEST_F(Cleanup, LeadInAndPeriodWithinTolerance) {
    // Lead-in of two pairs, then a three-pair frame repeated with small jitter.
    std::vector<uint16_t> data = {300, 150, 40, 40};
    for (int k = 0; k < 4; ++k) data.insert(data.end(), {20, uint16_t(60 + k), 21, 20, 20, uint16_t(k == 3 ? 900 : 400)});
    Repetition r;
    ASSERT_TRUE(FindRepetition(data.data(), data.size(), 2, kCleanupLevels[0][0], r));
    EXPECT_EQ(r.leadIn, 4u);
    EXPECT_EQ(r.period, 6u);
    HexCode c = Code(HEX_TYPE_MODULATED, 200, uint16_t(data.size() / 2), 0, data);
    CleanupCode(c, kCleanupLevels[0], false);
    EXPECT_EQ(c.once, 2);
    EXPECT_EQ(c.repeat, 3);
    EXPECT_EQ(c.data.size(), 10u);
}

TEST_F(Cleanup, ToleranceDecidesAMatch) {
    // Marks 100 against 110: 10 per cent; level 0 allows 12, a stricter record does not.
    std::vector<uint16_t> data;
    for (int k = 0; k < 6; ++k) data.insert(data.end(), {uint16_t(k % 2 ? 110 : 100), 50, 30, 200});
    Repetition r;
    EXPECT_TRUE(FindRepetition(data.data(), data.size(), 2, kCleanupLevels[0][0], r));
    EXPECT_EQ(r.period, 4u);
    IrTolerance strict = kCleanupLevels[0][0];
    strict.markPercent = 5;
    strict.pairPercent = 5;
    EXPECT_TRUE(FindRepetition(data.data(), data.size(), 2, strict, r));
    EXPECT_EQ(r.period, 8u);  // only the two-frame period repeats exactly
}

TEST_F(Cleanup, Hex2SifOfRc5FormUsesTheGenerator) {
    std::vector<uint16_t> w = {0x5000, 0, 0, 1, 5, 12};
    uint8_t sif[256];
    uint16_t size = sizeof sif;
    ASSERT_EQ(Hex2SIF(w.data(), sif, &size), 1);
    EXPECT_EQ(rctest::Hex(std::vector<uint8_t>(sif, sif + size), 10), "00 0F 6A 02 65 B3 20 40 3F 4F");
    for (std::vector<uint16_t> bad : {std::vector<uint16_t>{0x5000, 0, 0, 1, 5, 128},
                                      std::vector<uint16_t>{0x5000, 0, 0, 1, 32, 1}}) {
        size = sizeof sif;
        EXPECT_EQ(Hex2SIF(bad.data(), sif, &size), 0);
        EXPECT_EQ(size, 0);
    }
    size = 10;  // room too small for the result
    EXPECT_EQ(Hex2SIF(w.data(), sif, &size), 0);
}

TEST_F(Cleanup, GenericSifsStaySmall) {
    // Once-only codes of growing length: every result fits the remote (below 120 bytes).
    for (int pairs : {8, 40, 120, 256}) {
        std::vector<uint16_t> w = {0, 109, uint16_t(pairs), 0};
        for (int i = 0; i < pairs; ++i) w.insert(w.end(), {uint16_t(20 + (i * 7) % 40), uint16_t(30 + (i * 13) % 200)});
        uint8_t sif[512];
        uint16_t size = sizeof sif;
        ASSERT_EQ(Hex2SIF(w.data(), sif, &size), 1) << pairs;
        EXPECT_LT(size, 120) << pairs;
        // The remote's reader takes it back.
        uint16_t hex[RAYCODE_HEX_BLOCK_WORDS];
        EXPECT_EQ(IxuSIF2HEX(sif, uint8_t(size), hex), 1) << pairs;
    }
}

TEST_F(Cleanup, ShortSpacesAreRaisedForTheRemote) {
    HexCode c = Code(HEX_TYPE_MODULATED, 115, 0, 2, {40, 7, 20, 3000});  // a 194 us space after a 1110 us mark
    std::vector<Frame> frames(1);
    BuildFrame(c, frames[0], kEcfParams);
    const uint32_t mark = frames[0].repeat[0].time, space = frames[0].repeat[1].time;
    ASSERT_LT(space, 250u);
    std::vector<uint8_t> sif;
    ASSERT_TRUE(WriteSif(frames, kSifParams, sif));
    HexCode back;
    ASSERT_EQ(InterpretSIF(sif, back), 0);
    // Words of 27.7 us: the space became 250 us, the mark shorter by the same.
    const double unit = 115 * 241.25 / 1000.0;
    EXPECT_NEAR(back.data[1] * unit, 250, unit);
    EXPECT_NEAR(back.data[0] * unit, mark - (250 - space), unit);
}

TEST_F(Cleanup, RepetitionModeFollowsTheCommonValue) {
    // Same gap, different periods: gap mode (bit 0x04).
    // Carrier word 8: words of 1928 ns, so 125 words are exactly 241 us.
    HexCode a = Code(0, 8, 0, 2, {125, 250, 125, 2500}), b = Code(0, 8, 0, 2, {250, 250, 125, 2500});
    std::vector<Frame> f(2);
    BuildFrame(a, f[0], kEcfParams);
    BuildFrame(b, f[1], kEcfParams);
    std::vector<uint8_t> sif;
    ASSERT_TRUE(WriteSif(f, kSifParams, sif));
    EXPECT_TRUE(sif[2] & 0x04);
    EXPECT_TRUE(sif[2] & 0x02);
    // Same period, different gaps: period mode.
    b = Code(0, 8, 0, 2, {250, 250, 125, 2375});
    BuildFrame(b, f[1], kEcfParams);
    ASSERT_TRUE(WriteSif(f, kSifParams, sif));
    EXPECT_FALSE(sif[2] & 0x04);
}

TEST_F(Cleanup, SixteenDistinctTimesKeepFifteenEntriesAndLoseNone) {
    std::vector<uint16_t> w;
    for (int i = 0; i < 16; ++i) w.insert(w.end(), {uint16_t(10 + 3 * i), uint16_t(12 + 3 * i)});
    w.back() = 3000;
    HexCode c = Code(0, 115, 0, 16, w);
    std::vector<Frame> f(1);
    BuildFrame(c, f[0], kEcfParams);
    std::vector<uint8_t> sif;
    ASSERT_TRUE(WriteSif(f, kSifParams, sif));
    EXPECT_EQ(sif[3] & 0x1F, 15);
    HexCode back;
    ASSERT_EQ(InterpretSIF(sif, back), 0);
    EXPECT_EQ(back.data.size(), w.size());  // times beyond the table are written explicitly
}

TEST_F(Cleanup, LearntRepeatsOfAnRc5FrameBecomeTheRc5Form) {
    // Three copies of one RC5 frame learnt as a once-only code.
    HexCode frame = rctest::Rc5Timing(7, 33, 0);
    std::vector<uint16_t> w = {0, 115, uint16_t(3 * frame.data.size() / 2), 0};
    for (int k = 0; k < 3; ++k) w.insert(w.end(), frame.data.begin(), frame.data.end());
    w.resize(RAYCODE_HEX_BLOCK_WORDS);
    ASSERT_TRUE(CleanupIRCmd(w.data(), kCleanupLevels[0]));
    EXPECT_EQ(w[0], HEX_TYPE_RC5);
    EXPECT_EQ(w[4], 7);
    EXPECT_EQ(w[5], 33);
}

TEST_F(Cleanup, GenericWriterKeepsBothToggleFrames) {
    std::vector<uint8_t> sif;
    ASSERT_TRUE(AnalyseAndWriteSif(Code(HEX_TYPE_RC5, 0, 0, 1, {5, 12}), sif));
    EXPECT_TRUE(sif[2] & 0x02);
    const size_t streamAt = 6 + (sif[3] & 0x1F);
    std::vector<SifUnit> units;
    ASSERT_TRUE(ReadSifStream(sif.data() + streamAt, sif.size() - streamAt, 1, units));
    size_t starts = 0;
    for (const SifUnit& u : units) starts += u.kind == SifUnit::Cmd && u.value == SIF_CMD_START;
    EXPECT_EQ(starts, 2u);
    // Read back, it is the same RC5 code again.
    HexCode a;
    ASSERT_TRUE(SifToHex(sif.data(), sif.size(), a));
    EXPECT_EQ(a.type, HEX_TYPE_RC5);
    EXPECT_EQ(a.data, (std::vector<uint16_t>{5, 12}));
}

}  // namespace
