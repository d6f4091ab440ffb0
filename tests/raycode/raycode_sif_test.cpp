// SIF generators, recognisers, variant selection and the interpreter.
#include "RayCodeTestUtil.h"
#include "raycode/src/SifStream.h"

using namespace raycode;
using rctest::Code;
using rctest::Hex;

namespace {

class Sif : public rctest::RayCodeTest {};

TEST_F(Sif, Rc5GeneratorHeader) {
    std::vector<uint8_t> s;
    ASSERT_TRUE(BuildRC5SIF(5, 12, s));
    // The fourth byte counts the table entries, here the two times 0x20 and 0x40 (32 and 64), and
    // the fifth is the carrier. The table starts at byte 6, so the stream starts at 6 + 2 = 8.
    EXPECT_EQ(Hex(s, 11), "00 0F 6A 02 65 B3 20 40 3F 4F AF");
    std::vector<SifUnit> units;
    ASSERT_TRUE(ReadSifStream(s.data() + 8, s.size() - 8, 1, units));
    ASSERT_FALSE(units.empty());
    EXPECT_EQ(units.back().value, SIF_CMD_END);
    // Bit positions count from the start of the stream, so the 8 header bytes are taken off the
    // size. The end command starts in the last byte but one.
    EXPECT_EQ(units.back().bitPos / 8, s.size() - 8 - 2);  // the end command closes the stream
}

// Each field is tried at its largest value and just above it: system 31, command 127 and extended
// data 63 pass, while 32, 128 and 64 are refused. RC6 takes a system of up to eight bits, so 256
// is the first one too large.
TEST_F(Sif, GeneratorLimits) {
    std::vector<uint8_t> s;
    EXPECT_FALSE(BuildRC5SIF(5, 128, s));
    EXPECT_FALSE(BuildRC5SIF(32, 0, s));
    EXPECT_TRUE(BuildRC5SIF(31, 127, s));
    EXPECT_FALSE(BuildRC5xSIF(32, 1, 1, s));
    EXPECT_FALSE(BuildRC5xSIF(1, 128, 1, s));
    EXPECT_FALSE(BuildRC5xSIF(1, 1, 64, s));
    EXPECT_TRUE(BuildRC5xSIF(31, 127, 63, s));
    EXPECT_FALSE(BuildRC6SIF(256, 0, s));
}

TEST_F(Sif, RecognisersReadTheGeneratorsBack) {
    for (unsigned sys : {0u, 5u, 31u})
        for (unsigned cmd : {0u, 12u, 63u, 64u, 127u}) {
            std::vector<uint8_t> s, sel;
            ASSERT_TRUE(BuildRC5SIF(sys, cmd, s));
            for (unsigned toggle : {0u, 1u}) {
                // The generator writes both toggle frames into one code. The recogniser is given a
                // single frame, so one has to be selected first, and either must yield the same
                // system and command.
                ASSERT_TRUE(SelectToggleVariant(s, 1, toggle, sel));
                unsigned rs, rc, rd;
                bool ext;
                ASSERT_TRUE(RecogniseRC5SIF(sel, rs, rc, rd, ext)) << sys << " " << cmd;
                EXPECT_FALSE(ext);
                EXPECT_EQ(rs, sys);
                EXPECT_EQ(rc, cmd);
            }
            // The extended form goes through the same recogniser; the ext flag tells the two
            // apart, and only then is the data field checked.
            ASSERT_TRUE(BuildRC5xSIF(sys, cmd, 45, s));
            ASSERT_TRUE(SelectToggleVariant(s, 1, 0, sel));
            unsigned rs, rc, rd;
            bool ext;
            ASSERT_TRUE(RecogniseRC5SIF(sel, rs, rc, rd, ext)) << sys << " " << cmd;
            EXPECT_TRUE(ext);
            EXPECT_EQ(rs, sys);
            EXPECT_EQ(rc, cmd);
            EXPECT_EQ(rd, 45u);
            ASSERT_TRUE(BuildRC6SIF(sys, cmd, s));
            ASSERT_TRUE(SelectToggleVariant(s, 1, 1, sel));
            ASSERT_TRUE(RecogniseRC6SIF(sel, rs, rc)) << sys << " " << cmd;
            EXPECT_EQ(rs, sys);
            EXPECT_EQ(rc, cmd);
        }
}

TEST_F(Sif, Rc5CarrierOutsideTheBandIsNotRecognised) {
    std::vector<uint8_t> s, sel;
    ASSERT_TRUE(BuildRC5SIF(5, 12, s));
    ASSERT_TRUE(SelectToggleVariant(s, 1, 0, sel));
    unsigned a, b, c;
    bool e;
    for (uint8_t carrier : {uint8_t(95), uint8_t(107)}) {
        // The fifth byte is the carrier, which the generator sets to 0x65, or 101. Changing it
        // leaves table and stream intact, so the carrier alone decides: 95 and 107 fall outside
        // the band and 96 is inside.
        sel[4] = carrier;
        EXPECT_FALSE(RecogniseRC5SIF(sel, a, b, c, e)) << int(carrier);
    }
    sel[4] = 96;
    EXPECT_TRUE(RecogniseRC5SIF(sel, a, b, c, e));
}

TEST_F(Sif, InterpreterRefusesOverlongAndStartlessCodes) {
    std::vector<uint8_t> s;
    ASSERT_TRUE(BuildRC5SIF(5, 12, s));
    HexCode out;
    // Shows that the unmodified code is accepted, so the failure below is due to the added length.
    EXPECT_EQ(InterpretSIF(s, out), 0);
    std::vector<uint8_t> longOne = s;
    // The zeros come after the end command and add nothing to the signal; the code is refused for
    // its 254 bytes.
    longOne.resize(254, 0);
    EXPECT_EQ(InterpretSIF(longOne, out), kSifFail);
    // No start command: 00 0F 6A 02 65 B3 20 40, width 1, data, end.
    std::vector<uint8_t> noStart = {0x00, 0x0F, 0x6A, 0x02, 0x65, 0xB3, 0x20, 0x40, 0x4F, 0x00, 0xDF};
    EXPECT_EQ(InterpretSIF(noStart, out), kSifFail);
    // A stream that runs out before its end command.
    std::vector<uint8_t> cut = {0x00, 0x0F, 0x6A, 0x02, 0x65, 0xB3, 0x20, 0x40, 0x3F, 0x4F, 0x00};
    EXPECT_EQ(InterpretSIF(cut, out), kSifFail);
}

TEST_F(Sif, Rc5SifGivesTheRc5ProtocolForm) {
    std::vector<uint8_t> s;
    ASSERT_TRUE(BuildRC5SIF(5, 12, s));
    HexCode h;
    ASSERT_TRUE(SifToHex(s.data(), s.size(), h));
    // The result is the protocol form with system and command, not timings, so the toggle is left
    // to a later expansion.
    EXPECT_EQ(h.type, HEX_TYPE_RC5);
    EXPECT_EQ(h.data, (std::vector<uint16_t>{5, 12}));
}

TEST_F(Sif, ToggleStateOfForeignAndRc5Codes) {
    // A toggle SIF that is no RC5: frames with different times.
    HexCode a = Code(HEX_TYPE_MODULATED, 96, 0, 3, {40, 40, 80, 40, 40, 2000});
    // The long time moves from the third word to the fourth, so both frames have equal length and
    // times but can be told apart.
    HexCode b = Code(HEX_TYPE_MODULATED, 96, 0, 3, {40, 40, 40, 80, 40, 2000});
    std::vector<Frame> frames(2);
    BuildFrame(a, frames[0], kEcfParams);
    BuildFrame(b, frames[1], kEcfParams);
    std::vector<uint8_t> s;
    ASSERT_TRUE(WriteSif(frames, kSifParams, s));
    // This bit of the flags byte marks a code with toggle frames. It is also set in the 0x6A of
    // the RC5 header.
    ASSERT_TRUE(s[2] & 0x02);
    const std::vector<uint8_t> given = s;
    HexCode first, second, third;
    ASSERT_TRUE(SifToHex(s.data(), s.size(), first));
    // One conversion flips the state once, so the next call takes the other frame and the third
    // returns to the first.
    EXPECT_EQ(St().sifToggle, 1);
    ASSERT_TRUE(SifToHex(s.data(), s.size(), second));
    ASSERT_TRUE(SifToHex(s.data(), s.size(), third));
    EXPECT_NE(first.data, second.data);
    EXPECT_EQ(first.data, third.data);
    // The conversion selects its frame in a copy, so the caller's bytes stay as they were.
    EXPECT_EQ(s, given);
    // An RC5 toggle SIF flips the state twice per call: the same code each time.
    std::vector<uint8_t> rc5;
    ASSERT_TRUE(BuildRC5SIF(1, 2, rc5));
    // Three conversions have left the state flipped, so it is set back to give the check below a
    // known start.
    St().sifToggle = 0;
    HexCode x, y;
    ASSERT_TRUE(SifToHex(rc5.data(), rc5.size(), x));
    EXPECT_EQ(St().sifToggle, 0);
    ASSERT_TRUE(SifToHex(rc5.data(), rc5.size(), y));
    EXPECT_EQ(x.data, y.data);
}

TEST_F(Sif, StreamWriterNeverLetsDataReadAsAnEscape) {
    // Every mix of 1- and 2-bit indexes, followed by commands, reads back.
    for (unsigned width : {1u, 2u, 4u}) {
        // At width 4 the all-ones value 15 is left out of the data. Widths 1 and 2 use their full
        // ranges, 0 to 1 and 0 to 3.
        const unsigned maxValue = width == 4 ? 14 : (1u << width) - 1;
        for (unsigned seed = 0; seed < 200; ++seed) {
            // The width command is computed from the first one, so the width constants have to be
            // consecutive: width 4 is WIDTH1 + 3.
            std::vector<SifUnit> units = {SifCmd(SIF_CMD_START), SifCmd(uint8_t(SIF_CMD_WIDTH1 + width - 1))};
            std::vector<unsigned> values;
            unsigned x = seed * 2654435761u;
            for (int i = 0; i < 24; ++i) {
                // A fixed generator in wrapping unsigned arithmetic keeps each seed reproducible.
                // The value is taken from the upper half because the low bits of such a generator
                // repeat quickly.
                x = x * 1103515245u + 12345u;
                unsigned v = (x >> 16) % (maxValue + 1);
                // Positions 6, 13 and 20 become repeat commands in the middle of the data, so 21
                // values and 3 repeats must come back.
                if (i % 7 == 6) {
                    units.push_back(SifCmd(SIF_CMD_REPEAT));
                    continue;
                }
                units.push_back(SifData(uint8_t(v), uint8_t(width)));
                values.push_back(v);
            }
            units.push_back(SifCmd(SIF_CMD_END));
            std::vector<uint8_t> bytes = WriteSifStream(units);
            std::vector<SifUnit> back;
            ASSERT_TRUE(ReadSifStream(bytes.data(), bytes.size(), 1, back));
            std::vector<unsigned> got;
            unsigned repeats = 0;
            for (const SifUnit& u : back) {
                if (u.kind == SifUnit::Data) got.push_back(u.value);
                if (u.kind == SifUnit::Cmd && u.value == SIF_CMD_REPEAT) ++repeats;
            }
            EXPECT_EQ(got, values) << "width " << width << " seed " << seed;
            EXPECT_EQ(repeats, 3u);
        }
    }
}

TEST_F(Sif, SharedSectionGoesAheadOfTheSelectedFrame) {
    // Table 10, 20, 30; a shared section (width 2, index 2) then two toggle frames.
    std::vector<uint8_t> head = {0x00, 0x0F, 0x6A, 0x03, 0x65, 0xB3, 10, 20, 30};
    // The index 0 of the first group must not show up in the result; index 2 belongs to the shared
    // section and the two groups after it are the toggle frames.
    std::vector<SifUnit> units = {SifCmd(SIF_CMD_START), SifCmd(SIF_CMD_WIDTH2), SifData(0, 2),
                                  SifCmd(SIF_CMD_SHARED), SifCmd(SIF_CMD_WIDTH2), SifData(2, 2),
                                  SifCmd(SIF_CMD_START), SifCmd(SIF_CMD_WIDTH2), SifData(0, 2), SifData(1, 2),
                                  SifCmd(SIF_CMD_START), SifCmd(SIF_CMD_WIDTH2), SifData(1, 2), SifData(0, 2),
                                  SifCmd(SIF_CMD_END)};
    std::vector<uint8_t> s = head;
    std::vector<uint8_t> stream = WriteSifStream(units);
    s.insert(s.end(), stream.begin(), stream.end());
    // Key 2 of a code without tables: the second group, here the frame after the shared section.
    std::vector<uint8_t> out;
    ASSERT_TRUE(SelectToggleVariant(s, 2, 0, out));
    std::vector<SifUnit> back;
    ASSERT_TRUE(ReadSifStream(out.data() + 9, out.size() - 9, 2, back));
    std::vector<unsigned> data;
    for (const SifUnit& u : back)
        if (u.kind == SifUnit::Data) data.push_back(u.value);
    // The 2 comes from the shared section, then 0 and 1 from the frame of toggle 0. The shared
    // command itself is kept at the front, since the index after it belongs to that section.
    EXPECT_EQ(data, (std::vector<unsigned>{2, 0, 1}));
    EXPECT_EQ(back.front().value, SIF_CMD_SHARED);
}

TEST_F(Sif, LegacyCodesAreRecoded) {
    // flags 0x9C, one table entry 176, explicit times 45 and 110, a data index 0.
    std::vector<SifUnit> units = {SifCmd(SIF_CMD_START), SifCmd(SIF_CMD_WIDTH1), SifCmd(SIF_CMD_TIME), SifRaw(45),
                                  SifData(0, 1), SifCmd(SIF_CMD_TIME), SifRaw(110), SifCmd(SIF_CMD_END)};
    std::vector<uint8_t> s = {0x00, 0x0F, 0x9C, 0x01, 0x03, 0x00, 176};
    std::vector<uint8_t> stream = WriteSifStream(units);
    s.insert(s.end(), stream.begin(), stream.end());
    std::vector<uint8_t> out;
    ASSERT_TRUE(RecodeLegacySIF(s, out));
    // The flags change from 0x9C to 0x6C and the single table entry 176 is replaced by 2, so the
    // stream still starts at byte 7.
    EXPECT_EQ(Hex(out, 7), "00 0F 6C 01 08 00 02");
    std::vector<SifUnit> back;
    ASSERT_TRUE(ReadSifStream(out.data() + 7, out.size() - 7, 1, back));
    std::vector<unsigned> times;
    // The unit after a time command is its raw value. The loop stops one unit early so that back[i
    // + 1] exists.
    for (size_t i = 0; i + 1 < back.size(); ++i)
        if (back[i].kind == SifUnit::Cmd && back[i].value == SIF_CMD_TIME) times.push_back(back[i + 1].value);
    // The data index is written out as a time of its own, so two explicit times become three, in
    // the order sent: 45 gives 39, the index gives 19 and 110 gives 99.
    EXPECT_EQ(times, (std::vector<unsigned>{39, 19, 99}));
    s[6] = 150;  // first entry outside 168..184: not a legacy code
    EXPECT_FALSE(RecodeLegacySIF(s, out));
}

}  // namespace
