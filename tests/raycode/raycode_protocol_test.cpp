// Protocol table, recognition and the expansion of protocol forms.
#include "RayCodeTestUtil.h"

using namespace raycode;
using rctest::Code;

namespace {

class Protocols : public rctest::RayCodeTest {};

// The total is kept in 32 bits because a frame with its gap can pass 65535, which a 16-bit sum
// would wrap.
uint32_t Sum(const std::vector<uint16_t>& w) {
    uint32_t s = 0;
    for (uint16_t x : w) s += x;
    return s;
}

// The toggle lives in the shared state, not in the code passed in, so the same input gives
// different timings on the second call and the first timings again on the third.
TEST_F(Protocols, Rc5ExpansionAlternatesTheToggle) {
    HexCode in = Code(HEX_TYPE_RC5, 0, 0, 1, {5, 12}), a, b, c;
    ASSERT_TRUE(ExpandProtocolCode(in, a));
    ASSERT_TRUE(ExpandProtocolCode(in, b));
    ASSERT_TRUE(ExpandProtocolCode(in, c));
    EXPECT_NE(a.data, b.data);
    EXPECT_EQ(a.data, c.data);
    for (const HexCode* x : {&a, &b}) {
        EXPECT_EQ(x->type, HEX_TYPE_MODULATED);
        EXPECT_EQ(x->carrier, 115);
        EXPECT_EQ(x->once, 0);
        EXPECT_EQ(Sum(x->data), 4096u);  // the frame lasts 4096 periods
        // A word is one half bit (32 periods) or two merged half bits of equal level (64). The
        // last word is left out because it is the gap that fills the frame: for system 5, command
        // 12, toggle 0 the other words add up to 832 and the gap is 3264, together 4096.
        for (size_t i = 0; i + 1 < x->data.size(); ++i) EXPECT_TRUE(x->data[i] == 32 || x->data[i] == 64) << i;
    }
    // The state counts expansions instead of flipping between 0 and 1, so three calls from 0 leave
    // 3. The choice of frame depends on whether the count is odd or even.
    EXPECT_EQ(St().protocolToggle, 3);
}

TEST_F(Protocols, Rc5TimingsAreRecognisedAsTheProtocolForm) {
    // 63 and 64 lie on either side of the six-bit command field. RC5 sends the seventh command bit
    // inverted in the second start bit, so these values cover both states of that bit.
    for (unsigned cmd : {12u, 63u, 64u, 127u}) {
        for (unsigned toggle : {0u, 1u}) {
            HexCode t = rctest::Rc5Timing(5, cmd, toggle);
            ASSERT_TRUE(RecogniseProtocol(t));
            EXPECT_EQ(t.type, HEX_TYPE_RC5);
            EXPECT_EQ(t.once, 0);
            // Counts are in pairs of words, so the two fields make one pair. Both toggle values
            // must give this same form: the toggle is dropped on recognition and chosen afresh on
            // expansion.
            EXPECT_EQ(t.repeat, 1);
            EXPECT_EQ(t.data, (std::vector<uint16_t>{5, uint16_t(cmd)}));
        }
    }
}

TEST_F(Protocols, CarrierOutsideTwoPercentIsNotRc5) {
    // The nominal carrier word is 115 and two per cent of it is 2.3, so 113 and 117 are still
    // inside the band and 118 is just outside.
    for (uint16_t carrier : {uint16_t(113), uint16_t(117), uint16_t(118)}) {
        HexCode t = rctest::Rc5Timing(3, 9, 0);
        t.carrier = carrier;
        bool ok = RecogniseProtocol(t);
        if (carrier == 118) {
            // Another protocol may still claim the timings at 118, so only a result of type RC5
            // counts as a failure here.
            EXPECT_FALSE(ok && t.type == HEX_TYPE_RC5);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(t.type, HEX_TYPE_RC5) << carrier;
        }
    }
}

TEST_F(Protocols, Rc5ExtendedAndRc6RoundTrip) {
    struct Case {
        uint16_t type;
        std::vector<uint16_t> fields;
    } cases[] = {
        {HEX_TYPE_RC5X, {7, 33, 21, 0}},
        {HEX_TYPE_RC6, {0x12, 0xC4}},
        {HEX_TYPE_RC6_6A_FIXED, {0x35, 0xA7}},
    };
    for (const auto& c : cases) {
        // The repeat count is the number of word pairs: 2 for the four RC5X words, whose last word
        // 0 pads the third field to a full pair, and 1 for the two-field forms. The padding has to
        // come back as well, since the whole vector is compared below.
        HexCode in = Code(c.type, 0, 0, uint16_t(c.fields.size() / 2), c.fields), t;
        ASSERT_TRUE(ExpandProtocolCode(in, t));
        ASSERT_TRUE(RecogniseProtocol(t)) << std::hex << c.type;
        EXPECT_EQ(t.type, c.type);
        EXPECT_EQ(t.data, c.fields);
    }
}

TEST_F(Protocols, PioneerBecomesASymbolCode) {
    std::vector<uint16_t> w = {556, 12719};
    for (int i = 0; i < 32; ++i) {
        w.push_back(556);
        // Bits 0, 3, 6 and so on get the short space and the others the long one, so both symbols
        // occur and a shifted or reversed bit order would show.
        w.push_back(i % 3 ? 1668 : 556);
    }
    w.push_back(556);
    w.push_back(36858);
    // Taken before the repeat words are appended, so it counts the once part only: 2 lead words,
    // 64 bit words and 2 closing words are 68 words, or 34 pairs.
    uint16_t once = uint16_t(w.size() / 2);
    w.insert(w.end(), {8827, 4448, 556, 1668});
    HexCode c = Code(HEX_TYPE_MODULATED, 4, once, 2, w);
    ASSERT_TRUE(RecogniseProtocol(c));
    EXPECT_EQ(c.type, HEX_TYPE_SYMBOLS);
    EXPECT_EQ(c.carrier, 4);
    EXPECT_EQ(c.data[0], 5);  // pioneer's id
    const uint16_t n = c.data[1];
    // The symbol code holds the id, the element count and n elements, so n + 2 words rounded up to
    // whole pairs. With n = 35 that is 37 words and 19 pairs.
    EXPECT_EQ(c.repeat, (n + 3) / 2);
    EXPECT_EQ(c.once, 0);
    // Played back through the table: the same bits and the boundary.
    HexCode back;
    ASSERT_EQ(SymbolsToTimings(c, back), 0);
    EXPECT_EQ(back.carrier, 4);
    EXPECT_EQ(back.once, once);
    ASSERT_EQ(back.data.size(), w.size());
    // Only the 32 bit pairs are compared word for word. The lead pair and everything from word 66
    // on are covered by the size check alone.
    for (size_t i = 2; i < 66; ++i) EXPECT_EQ(back.data[i], w[i]) << i;
}

TEST_F(Protocols, FergusonSymbolCodeExpandsUnmodulated) {
    // id 13, elements: boundary, s s, toggle group at pattern position 4, nine bits, R.
    std::vector<uint16_t> el = {16, 4, 4, 25, 2, 3, 2, 3, 2, 3, 2, 3, 2, 0};
    std::vector<uint16_t> data = {13, uint16_t(el.size())};
    data.insert(data.end(), el.begin(), el.end());
    HexCode c = Code(HEX_TYPE_SYMBOLS, 12, 0, uint16_t(data.size() / 2), data), a, b;
    ASSERT_TRUE(ExpandProtocolCode(c, a));
    EXPECT_EQ(a.type, HEX_TYPE_UNMODULATED);
    EXPECT_EQ(a.carrier, 12);
    EXPECT_EQ(a.once, 0);
    ASSERT_TRUE(ExpandProtocolCode(c, b));
    EXPECT_NE(a.data, b.data);  // the toggle group alternates
    // Both symbols of the toggle group take the same number of words, so the alternation changes
    // durations but not the length.
    EXPECT_EQ(a.data.size(), b.data.size());
    EXPECT_EQ(a.data[0], 8);
    EXPECT_EQ(a.data[1], 1301);
}

TEST_F(Protocols, UnknownSymbolIdAndOverlongCodesFail) {
    HexCode out;
    // SymbolsToTimings returns 0 on success, unlike the bool functions around it; an id without a
    // table row gives 1.
    EXPECT_EQ(SymbolsToTimings(Code(HEX_TYPE_SYMBOLS, 4, 0, 2, {99, 1, 0, 0}), out), 1);
    // The limit is 512 words, or 256 pairs. 257 pairs are refused and 256 pass, with counts that
    // match the data in both cases, so size alone decides.
    HexCode big = Code(HEX_TYPE_MODULATED, 115, 257, 0, std::vector<uint16_t>(514, 20));
    EXPECT_FALSE(ExpandProtocolCode(big, out));
    big = Code(HEX_TYPE_MODULATED, 115, 256, 0, std::vector<uint16_t>(512, 20));
    EXPECT_TRUE(ExpandProtocolCode(big, out));
    // A symbol code whose playback needs more than 512 words stops.
    std::vector<uint16_t> data = {4, 500};
    for (int i = 0; i < 500; ++i) data.push_back(5);  // kenwood '1': a pair each
    // The 502 words match the 251 pairs declared, so the code itself is well formed. It fails on
    // its output: 500 elements of two words each would need 1000 words.
    HexCode sym = Code(HEX_TYPE_SYMBOLS, 9, 0, 251, data);
    EXPECT_FALSE(ExpandProtocolCode(sym, out));
    EXPECT_FALSE(ExpandProtocolCode(Code(0x1234, 0, 0, 0, {}), out));
}

TEST_F(Protocols, FixedFormsExpandToTheirTimings) {
    HexCode out;
    ASSERT_TRUE(ExpandProtocolCode(Code(HEX_TYPE_NEC_A, 0, 0, 1, {0, 0xA5C}), out));
    EXPECT_EQ(out.carrier, 72);
    EXPECT_EQ(out.once, 26);
    EXPECT_EQ(out.repeat, 26);
    EXPECT_EQ(out.data[0], 1120);
    // The once part is 26 pairs, so the repeat part starts at word 52. It differs from the once
    // part in its first mark, 224 instead of 1120.
    EXPECT_EQ(out.data[52], 224);  // the repeat copy's first mark
    // After the lead pair each bit is a mark and a space, most significant bit first, so the space
    // of bit 11 is word 3 and that of bit 10 is word 5. A 1 has the shorter space in this form.
    EXPECT_EQ(out.data[3], 56);   // bit 11 of 0xA5C is 1
    EXPECT_EQ(out.data[5], 112);  // bit 10 is 0

    ASSERT_TRUE(ExpandProtocolCode(Code(HEX_TYPE_PD_COMPL, 0, 0, 1, {0x04, 0x08}), out));
    EXPECT_EQ(out.carrier, 109);
    // One lead pair, 32 bit pairs and one closing pair make 34. The repeat part is the short
    // two-pair frame, which also lasts 4106 periods: 343 + 85 + 22 + 3656.
    EXPECT_EQ(out.once, 34);
    EXPECT_EQ(out.repeat, 2);
    std::vector<uint16_t> once(out.data.begin(), out.data.begin() + 68);
    EXPECT_EQ(Sum(once), 4106u);
    EXPECT_EQ(std::vector<uint16_t>(out.data.begin() + 68, out.data.end()), (std::vector<uint16_t>{343, 85, 22, 3656}));
    // Address 0x04 least significant bit first, then its complement.
    EXPECT_EQ(out.data[3], 21);
    // Word 7 is the space of bit 2, the one set bit of 0x04, so it is the long one.
    EXPECT_EQ(out.data[7], 64);

    ASSERT_TRUE(ExpandProtocolCode(Code(0x900E, 104, 0, 2, {0x1234, 0x5678, 0x9ABC, 0xDEF0}), out));
    // Four 16-bit words fill two frames of 32 bits. Each frame takes 34 pairs, hence 68 pairs in a
    // part, and the sum below covers the first frame only.
    EXPECT_EQ(out.once, 68);
    EXPECT_EQ(out.repeat, 68);
    EXPECT_EQ(Sum(std::vector<uint16_t>(out.data.begin(), out.data.begin() + 68)), 3986u);
}

TEST_F(Protocols, PulseDistanceFamilyNeedsAKnownCarrier) {
    HexCode out;
    for (uint16_t carrier : {uint16_t(0), uint16_t(101), uint16_t(115)})
        EXPECT_FALSE(ExpandProtocolCode(Code(0x900A, carrier, 0, 1, {0x00FF, 0x1234}), out)) << carrier;
    for (uint16_t type : {uint16_t(0x900B), uint16_t(0x900C), uint16_t(0x900D), uint16_t(0x900E)})
        EXPECT_FALSE(ExpandProtocolCode(Code(type, 100, 0, 2, {0x00FF, 0x1234, 0x0010, 0x0020}), out)) << type;
    // Carrier word 100 marks a 0x900A code as learnt timings: its words stay,
    // only the type word becomes 0x0000.
    ASSERT_TRUE(ExpandProtocolCode(Code(0x900A, 100, 0, 1, {0x00FF, 0x1234}), out));
    EXPECT_EQ(out.type, HEX_TYPE_MODULATED);
    EXPECT_EQ(out.carrier, 100);
    EXPECT_EQ(out.once, 0);
    EXPECT_EQ(out.repeat, 1);
    EXPECT_EQ(out.data, (std::vector<uint16_t>{0x00FF, 0x1234}));
    // Counts that do not match its words make it no code at all.
    EXPECT_FALSE(ExpandProtocolCode(Code(0x900A, 100, 1, 1, {0x00FF, 0x1234}), out));

    EXPECT_TRUE(ExpandProtocolCode(Code(0x900A, 109, 0, 1, {0x00FF, 0x1234}), out));
    EXPECT_EQ(out.once, 34);
    EXPECT_EQ(out.repeat, 2);
    // The gap fills the repeat frame up to 4106 periods after 343 + 85 + 22 = 450, which leaves
    // 3656.
    EXPECT_EQ(out.data[out.data.size() - 1], 4106 - 450);
}

TEST_F(Protocols, NecTimingsStayTimingsWithoutAMatchingRow) {
    HexCode t = rctest::NecTiming(0x12345678);
    // Recognition rewrites its argument in place, so a copy is needed to show that a failed
    // attempt leaves the words alone.
    HexCode before = t;
    EXPECT_FALSE(RecogniseProtocol(t));
    EXPECT_EQ(t.data, before.data);
}

HexCode SymbolCode(uint16_t id, uint16_t carrier, const std::vector<uint16_t>& el) {
    // The count word comes from the elements before any padding, so a reader can tell a padding 0
    // from symbol 0. Thirteen elements give 15 words, padded to 16, or 8 pairs.
    std::vector<uint16_t> data = {id, uint16_t(el.size())};
    data.insert(data.end(), el.begin(), el.end());
    if (data.size() % 2) data.push_back(0);
    return Code(HEX_TYPE_SYMBOLS, carrier, 0, uint16_t(data.size() / 2), data);
}

TEST_F(Protocols, SymbolCodesOfTableRowsAreRecognisedAgain) {
    struct Case {
        const char* row;
        uint16_t id;
        uint16_t carrier;  // of the code: the row's own, or any for rows of any carrier
        // Small values index the row's symbols in the order listed, 16 is the boundary, and a
        // toggle group is 21 plus the offset of its brace in the pattern, counted from 0. The
        // braces of saba are at offsets 1 and 5, giving 22 and 26.
        std::vector<uint16_t> elements;
    } cases[] = {
        // thomson1 "|2{12}[12]%9R": symbols R 2 1; toggle group at pattern position 3.
        {"thomson1", 10, 124, {16, 1, 23, 1, 2, 2, 1, 1, 2, 1, 2, 1, 0}},
        // echostar "|[01]%5R": symbols R 0 1.
        {"echostar", 15, 66, {16, 1, 2, 2, 1, 2, 0}},
        // crown "|2{12}[12]%9[RS]": symbols R S 2 1.
        {"crown", 17, 109, {16, 2, 23, 3, 2, 2, 3, 3, 2, 3, 2, 2, 1}},
        // ferguson "|s%2{01}[01]%9[RS]", unmodulated: symbols R S 0 1 s.
        {"ferguson", 13, 12, {16, 4, 4, 25, 2, 3, 3, 2, 2, 3, 2, 3, 3, 0}},
        // saba "|{01}{01}[01]%9[RS]", unmodulated: symbols R S 0 1.
        {"saba", 16, 8, {16, 22, 26, 2, 3, 3, 2, 2, 3, 2, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        // Playback picks the symbol of a toggle group from this state, so each row starts from the
        // same value whatever the rows before it did.
        St().protocolToggle = 0;
        HexCode timing;
        ASSERT_EQ(SymbolsToTimings(SymbolCode(c.id, c.carrier, c.elements), timing), 0) << c.row;
        ASSERT_TRUE(RecogniseProtocol(timing)) << c.row;
        EXPECT_EQ(timing.type, HEX_TYPE_SYMBOLS) << c.row;
        ASSERT_GE(timing.data.size(), 2u) << c.row;
        EXPECT_EQ(timing.data[0], c.id) << c.row;
        // The count word sets the end, which leaves out the padding: seven echostar elements make
        // 9 words and the tenth is filler.
        std::vector<uint16_t> got(timing.data.begin() + 2, timing.data.begin() + 2 + timing.data[1]);
        EXPECT_EQ(got, c.elements) << c.row;
    }
}

TEST_F(Protocols, PatternQuantifiers) {
    // thomson3: "|[12]%4{12}[12]%7[RST]" needs exactly four leading elements.
    const IrProtocol& row = kProtocols[12];
    std::vector<uint8_t> ok = {16, 4, 4, 3, 4, 3, 4, 4, 3, 4, 3, 4, 4, 0};
    // MatchPattern writes into the elements on a match, so the original is kept for the variants
    // below. It reads as a boundary, four symbols, one toggle symbol, seven symbols and a final R:
    // 14 elements.
    std::vector<uint8_t> el = ok;
    EXPECT_EQ(MatchPattern(row, el), 0);
    // The symbol 3 sent for the group is replaced by 28, because the brace is the eighth character
    // of the pattern counting from 1. This makes the result independent of which toggle was
    // received.
    EXPECT_EQ(el[5], 20 + 8);  // the toggle group records its pattern position
    std::vector<uint8_t> shortOne = {16, 4, 4, 3, 0};
    EXPECT_EQ(MatchPattern(row, shortOne), -1);
    std::vector<uint8_t> extra = ok;
    extra.push_back(4);
    // The pattern has to use up the whole sequence, so a symbol left over after the final R is a
    // mismatch, while a closing boundary is accepted.
    EXPECT_EQ(MatchPattern(row, extra), -1);
    std::vector<uint8_t> trailingBoundary = ok;
    trailingBoundary.push_back(16);
    EXPECT_EQ(MatchPattern(row, trailingBoundary), 0);
}

}  // namespace
