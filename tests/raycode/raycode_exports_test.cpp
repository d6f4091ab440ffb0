// The exported functions: results, error texts and caller buffers.
#include "RayCodeTestUtil.h"

using namespace raycode;
using rctest::LastError;
using rctest::Record;

namespace {

// Calls the exported functions as a client would, with records and buffers of its own, and checks
// the result, the exact error text and what was written. Most tests turn a text into a record with
// ConvertFromString, pass that to one of the ConvertTo functions and then read the last error,
// which is shared by all exports and so has to be read before the next call. Refused calls must
// leave the output record as it was. Blocks that the VKQ functions allocate go back through
// RayCode_Free.
class Exports : public rctest::RayCodeTest {};

// One repeat pair without a once part: the two data words are 5 and 12.
const char kRc5Hex[] = "5000 0000 0000 0001 0005 000c";

TEST_F(Exports, ConvertFromStringRefusals) {
    Record r;
    // A record without a buffer, as opposed to a null record pointer. Both give -8.
    IrData noBuf{0, 0, nullptr};
    // The order of the cases matters for the last one: its empty text shows that a call clears the
    // error left by the call before it, even when it fails without a text of its own.
    struct Case {
        const char* text;
        IrData* rec;
        int16_t result;
        const char* error;
    } cases[] = {
        {"", &noBuf, -8, "Error ConvertFromString 000: pdata pointer is NULL!"},  // before the text is looked at
        {nullptr, &r.d, -1, "Error ConvertFromString 000: The String is NULL!"},
        {"", &r.d, -1, "Error ConvertFromString 001: The String is zero length!"},
        {"hello", &r.d, -1, "Error ConvertFromString 004: Unknown IR Format!"},
        {"FFFF 00ZZ", &r.d, -1, "Error ConvertFromString 002: String To ECF Failed!"},
        {"0 F x", &r.d, -1, "Error ConvertFromString 002: String To SIF Failed!"},
        {"eecf zz", &r.d, -1, "Error ConvertFromString 002: String To EECF Failed!"},
        {"FFFF 0010", &r.d, -1, "Error RET_ERROR_INVALID_ECF 002: VKQ_ValidateECF Failed!"},
        {"0 F 6A", &r.d, -1, ""},  // too short for a SIF: invalid without a text
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertFromString(c.text, c.rec), c.result) << (c.text ? c.text : "null");
        EXPECT_EQ(St().lastError, c.error) << (c.text ? c.text : "null");
    }
    EXPECT_EQ(ConvertFromString("x", nullptr), -8);
}

TEST_F(Exports, ConvertFromStringRecognisesEachForm) {
    // HEX bytes are 16-bit words as they lie in memory, so the text 0073 becomes 73 00. The ECF,
    // SIF and protected forms keep the byte order of their text.
    struct Case {
        const char* text;
        uint16_t format;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"0000 0073 0000 0001 0020 0020", IR_FORMAT_HEX, {0, 0, 0x73, 0, 0, 0, 1, 0, 0x20, 0, 0x20, 0}},
        {"0 F 6A 03 65 A6", IR_FORMAT_SIF, {0x00, 0x0F, 0x6A, 0x03, 0x65, 0xA6}},
        {"00 0F 6A 03 65 A6 ", IR_FORMAT_SIF, {0x00, 0x0F, 0x6A, 0x03, 0x65, 0xA6}},
        {"eeCF 0102", IR_FORMAT_PROTECTED, {0xEE, 0xCF, 0x01, 0x02}},
        {"ffff 000B 0100 0008 0A00 59", IR_FORMAT_ECF, {0xFF, 0xFF, 0, 0x0B, 1, 0, 0, 8, 0x0A, 0x00, 0x59}},
    };
    for (const auto& c : cases) {
        Record r;
        ASSERT_EQ(ConvertFromString(c.text, &r.d), 0) << c.text << " " << St().lastError;
        EXPECT_EQ(r.d.format, c.format) << c.text;
        EXPECT_EQ(r.Bytes(), c.bytes) << c.text;
        // After a success the function gives a null pointer, not an empty string.
        EXPECT_EQ(VKQ_GetLastError(), nullptr);
    }
}

TEST_F(Exports, TextRoundTripsThroughEveryWrittenForm) {
    // The texts come back unchanged only because they are already in the written form: HEX in
    // lower case, SIF as upper-case bytes with a space after the last one, ECF in upper-case
    // groups of two bytes with an odd last byte alone.
    const char* texts[] = {"0000 0073 0000 0001 0020 0abc", "00 0F 6A 03 65 A6 ", "FFFF 000B 0100 0008 0A00 59"};
    for (const char* t : texts) {
        Record r;
        ASSERT_EQ(ConvertFromString(t, &r.d), 0) << t;
        std::vector<char> text(RAYCODE_TEXT_ROOM);
        ASSERT_EQ(ConvertToString(&r.d, text.data()), 0);
        EXPECT_STREQ(text.data(), t);
    }
}

TEST_F(Exports, ConvertToStringRefusals) {
    Record r;
    ASSERT_EQ(ConvertFromString("EECF 0102", &r.d), 0);
    // Filled with x so that a write by a refused call would be seen at the end.
    std::vector<char> text(64, 'x');
    // The record is a protected one, yet the null buffer is what gets reported: the buffer is
    // checked before the format.
    EXPECT_EQ(ConvertToString(&r.d, nullptr), -8);
    EXPECT_EQ(LastError(), "Error ConvertToString 000: String pointer is NULL!");
    EXPECT_EQ(ConvertToString(&r.d, text.data()), -1);
    EXPECT_EQ(LastError(), "Error ConvertToString 002: IrData->format is protected IR!");
    // Three bytes cannot be HEX, which consists of whole 16-bit words.
    IrData bad{IR_FORMAT_HEX, 3, r.buf.data()};
    EXPECT_EQ(ConvertToString(&bad, text.data()), -1);
    EXPECT_EQ(LastError(), "Error ConvertToString 000: The IrData is not valid!");
    EXPECT_EQ(text[0], 'x');
}

TEST_F(Exports, ProtectedCodesAreRefusedByEveryConversion) {
    Record in, out;
    ASSERT_EQ(ConvertFromString("EECF 0102 0304", &in.d), 0);
    // Marker values that no conversion would produce. One output record serves all three
    // functions, so a write by any of them would be noticed.
    out.d.format = 77;
    out.d.len = 5;
    // The texts are compared exactly, including the two spellings ConvertToHEX and ConvertToHex.
    struct Case {
        int16_t (*fn)(IrData*, IrData*);
        const char* error;
    } cases[] = {
        {ConvertToECF, "Error ConvertToECF 002: IrData->format is protected IR!"},
        {ConvertToHEX, "Error ConvertToHex 002: IrData->format is protected IR!"},
        {ConvertToSIF, "Error ConvertToSIF 002: IrData->format is protected IR!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fn(&in.d, &out.d), -1);
        EXPECT_EQ(LastError(), c.error);
        EXPECT_EQ(out.d.format, 77);  // output untouched
        EXPECT_EQ(out.d.len, 5);
        EXPECT_EQ(out.buf[0], 0xAB);
    }
}

TEST_F(Exports, ConversionRefusalsForMissingOutputAndInvalidInput) {
    Record in;
    ASSERT_EQ(ConvertFromString(kRc5Hex, &in.d), 0);
    IrData noBuf{0, 0, nullptr};
    // Three bytes are too short for a SIF, so the record fails validation although its format and
    // buffer are set.
    IrData invalid{IR_FORMAT_SIF, 3, in.buf.data()};
    Record out;
    struct Case {
        int16_t (*fn)(IrData*, IrData*);
        const char* noOut;
        const char* badIn;
    } cases[] = {
        {ConvertToECF, "Error ConvertToECF 000: The Output Data pointer is NULL!",
         "Error ConvertToECF 000: The IrData is not valid!"},
        {ConvertToHEX, "Error ConvertToHEX 000: The Output Data pointer is NULL!",
         "Error ConvertToHex 000: The OriginalData is not valid!"},
        {ConvertToSIF, "Error ConvertToSIF 000: The Output Data pointer is NULL!",
         "Error ConvertToSIF 000: The IrData is not valid!"},
    };
    for (const auto& c : cases) {
        // Output problems give -8 and input problems -1, for null pointers as well as for unusable
        // records.
        EXPECT_EQ(c.fn(&in.d, &noBuf), -8);
        EXPECT_EQ(LastError(), c.noOut);
        EXPECT_EQ(c.fn(&in.d, nullptr), -8);
        EXPECT_EQ(c.fn(&invalid, &out.d), -1);
        EXPECT_EQ(LastError(), c.badIn);
        EXPECT_EQ(c.fn(nullptr, &out.d), -1);
    }
}

TEST_F(Exports, HexToEachForm) {
    Record in, ecf, hex, sif;
    ASSERT_EQ(ConvertFromString(kRc5Hex, &in.d), 0);
    ASSERT_EQ(ConvertToECF(&in.d, &ecf.d), 0) << St().lastError;
    EXPECT_EQ(ecf.d.format, IR_FORMAT_ECF);
    EXPECT_EQ(VKQ_ValidateECF(ecf.d.pdata, ecf.d.len), 1);
    EXPECT_EQ(VKQ_GetLastError(), nullptr);
    ASSERT_EQ(ConvertToHEX(&in.d, &hex.d), 0);
    // HEX to HEX gives the same bytes: the protocol form is not expanded into timings.
    EXPECT_EQ(hex.Bytes(), in.Bytes());
    ASSERT_EQ(ConvertToSIF(&in.d, &sif.d), 0);
    // Only the first ten bytes are compared.
    EXPECT_EQ(rctest::Hex(sif.Bytes(), 10), "00 0F 6A 02 65 B3 20 40 3F 4F");
}

TEST_F(Exports, EcfToHexTellsItsOutcomeByFormat) {
    using rctest::Cat;
    // A carrier reference cannot be reduced: the input comes back unchanged.
    std::vector<uint8_t> withRef = rctest::MakeEcf(Cat({rctest::F(10, 1387), rctest::T(1000), rctest::O(1000), {0x20},
                                                        rctest::T(1000), rctest::O(5000)}));
    // Two sub-sections reduce but cannot be decoded.
    std::vector<uint8_t> body = Cat({rctest::F(10, 1387), rctest::T(1000), rctest::O(5000)});
    std::vector<uint8_t> twoSubs = rctest::MakeEcf(body, {{1, body}, {2, body}});
    for (const auto& e : {withRef, twoSubs}) {
        // Both images are valid, so what follows is not the refusal of invalid input.
        ASSERT_EQ(VKQ_ValidateECF(e.data(), e.size()), 1);
        std::vector<uint8_t> copy = e;
        IrData in{IR_FORMAT_ECF, uint16_t(copy.size()), copy.data()};
        Record out;
        // The result is 0 although no HEX was made. A caller has to look at the format of the
        // output to know what it got.
        EXPECT_EQ(ConvertToHEX(&in, &out.d), 0);
        EXPECT_EQ(out.d.format, IR_FORMAT_ECF);
        EXPECT_EQ(out.Bytes(), e);
    }
    // A plain one-carrier ECF decodes to HEX.
    std::vector<uint8_t> plain = rctest::MakeEcf(body);
    IrData in{IR_FORMAT_ECF, uint16_t(plain.size()), plain.data()};
    Record out;
    ASSERT_EQ(ConvertToHEX(&in, &out.d), 0);
    EXPECT_EQ(out.d.format, IR_FORMAT_HEX);
}

TEST_F(Exports, GetIRTypeAndIsValid) {
    Record r;
    ASSERT_EQ(ConvertFromString("00 0F 6A 03 65 A6", &r.d), 0);
    // The format is wiped first to show that the type is found from the bytes and also written
    // back into the record.
    r.d.format = IR_FORMAT_UNKNOWN;
    EXPECT_EQ(GetIRType(&r.d), IR_FORMAT_SIF);
    EXPECT_EQ(r.d.format, IR_FORMAT_SIF);
    EXPECT_EQ(IsValidIRCode(&r.d), 1);
    r.d.len = 0;
    EXPECT_EQ(GetIRType(&r.d), 0);
    EXPECT_EQ(LastError(), "Error GetIRType 000: The IrData is not valid!");
    EXPECT_EQ(IsValidIRCode(&r.d), 0);
    EXPECT_EQ(GetIRType(nullptr), 0);
}

TEST_F(Exports, VkqTextExports) {
    EXPECT_EQ(VKQ_IsIRvalid(nullptr), 0);
    EXPECT_EQ(LastError(), "Error 000: NULL pointer as parameter!");
    EXPECT_EQ(VKQ_IsIRvalid("0000 0073 0000 0001 0020 0020"), 1);
    // One repeat pair needs two data words, and here the second is missing.
    EXPECT_EQ(VKQ_IsIRvalid("0000 0073 0000 0001 0020"), 0);
    EXPECT_EQ(VKQ_IsSIFvalid(nullptr), 1);
    EXPECT_EQ(LastError(), "Error 000: Not Implemented Yet!");

    // Starts as null so that the check after the three failing calls can tell that none of them
    // stored a block.
    uint8_t* block = nullptr;
    uint32_t len = 0;
    EXPECT_EQ(VKQ_IR2SIF(nullptr, &block, &len), 0);
    EXPECT_EQ(LastError(), "Error 000: Parameter is NULL!");
    EXPECT_EQ(VKQ_IR2SIF("nonsense", &block, &len), 0);
    EXPECT_EQ(LastError(), "Error 000: The IR-Code is not valid!");
    // The text itself is a valid code, so the failure comes later, in the conversion: 0x80 is
    // beyond the highest RC5 command, 127.
    EXPECT_EQ(VKQ_IR2SIF("5000 0000 0000 0001 0005 0080", &block, &len), 0);  // command 128
    EXPECT_EQ(LastError(), "Error 000: Something went wrong, but I don't know what!");
    EXPECT_EQ(block, nullptr);
    ASSERT_EQ(VKQ_IR2SIF(kRc5Hex, &block, &len), 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(rctest::Hex(std::vector<uint8_t>(block, block + len), 10), "00 0F 6A 02 65 B3 20 40 3F 4F");

    char* text = VKQ_SIF2IR(block, uint8_t(len));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "5000 0000 0000 0001 0005 000c");
    EXPECT_EQ(LastError(), "Error 000: Not Implemented Yet!");
    // The text and the block are separate allocations, and the caller has to free each of them.
    RayCode_Free(text);
    RayCode_Free(block);
    EXPECT_EQ(VKQ_SIF2IR(nullptr, 6), nullptr);
    EXPECT_EQ(LastError(), "Error 000: Parameter is NULL!");
    // Six bytes, as long as the shortest SIF accepted above, so it is the content that is refused
    // and not the length.
    uint8_t junk[] = {0x00, 0x0F, 0x6A, 0x00, 0x65, 0x00};
    EXPECT_EQ(VKQ_SIF2IR(junk, 6), nullptr);
    EXPECT_EQ(LastError(), "Error 000: Something went wrong, but I don't know what!");
}

TEST_F(Exports, VersionAndZmt) {
    char buf[16] = {};
    EXPECT_EQ(VKQ_RequestVKQ_APISoftwareVersion(buf), 1);
    EXPECT_STREQ(buf, "2.1.26");
    char* v = nullptr;
    ASSERT_TRUE(VKQ_APIVersion(&v));
    EXPECT_STREQ(v, "2.1.26");
    // The version takes six characters and a terminating zero, bytes 0 to 6, so the rest starts at
    // 7.
    for (int i = 7; i < 48; ++i) EXPECT_EQ(v[i], 0);  // the whole 48-byte block is the caller's
    RayCode_Free(v);
    EXPECT_FALSE(VKQ_APIVersion(nullptr));
    EXPECT_EQ(LastError(), "Error 000: Parameter is NULL!");
    EXPECT_EQ(ZMT_GetProgress(), 0);
    EXPECT_EQ(ZMT_GetJobName(), nullptr);
    EXPECT_EQ(ZMT_GetLastError(), nullptr);
}

TEST_F(Exports, BadInputNeverCrashes) {
    // 0x12c is 300 repeat pairs, which matches the 600 words added below. The header is
    // consistent, and the size is the only thing wrong.
    std::string words600 = "0000 0073 0000 012c";
    for (int i = 0; i < 600; ++i) words600 += " 0020";
    std::vector<uint8_t> truncated = rctest::MakeEcf(rctest::Cat({rctest::F(10, 1387), rctest::T(1000)}));
    // The length field still says 14 while only 13 bytes are left.
    truncated.pop_back();
    std::string truncatedText;
    for (uint8_t b : truncated) {
        char x[4];
        std::snprintf(x, sizeof x, "%02X", b);
        truncatedText += x;
    }
    const std::string texts[] = {words600, truncatedText, "0 F", std::string(70000, 'F'), "0 F 6A 03 65 A6 FF FF FF",
                                 "EECF", "   ", "0000 0100 0001 0000 0000 0000"};
    for (const auto& t : texts) {
        Record in, out;
        int16_t r = ConvertFromString(t.c_str(), &in.d);
        if (r == 0) {
            // The results do not matter here. The calls only have to return, whatever the text
            // turned into.
            ConvertToECF(&in.d, &out.d);
            ConvertToHEX(&in.d, &out.d);
            ConvertToSIF(&in.d, &out.d);
        } else {
            EXPECT_EQ(r, -1) << t.substr(0, 40);
            // A refusal must leave an error text, except for the two SIF texts named here, whose
            // length is refused without one.
            EXPECT_FALSE(St().lastError.empty() && t != "0 F" && t != "0 F 6A 03 65 A6 FF FF FF") << t.substr(0, 40);
        }
    }
    // 600 words: refused with the reader's size error.
    Record in;
    // The two functions report the same text differently: ConvertFromString only says that the
    // format is unknown, while VKQ_IsIRvalid passes on the size error.
    EXPECT_EQ(ConvertFromString(words600.c_str(), &in.d), -1);
    EXPECT_EQ(LastError(), "Error ConvertFromString 004: Unknown IR Format!");
    EXPECT_EQ(VKQ_IsIRvalid(words600.c_str()), 0);
    EXPECT_EQ(LastError(), "Error 005: Number of data bytes has to be less or equal to 512.");
    // Raw HEX words that claim more than a block holds are refused before reading.
    std::vector<uint16_t> hdr = {0, 0x73, 300, 0};
    uint8_t sif[16];
    uint16_t size = sizeof sif;
    EXPECT_EQ(Hex2SIF(hdr.data(), sif, &size), 0);
    // The size goes in as the room of the buffer and comes back as 0 on failure.
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(CleanupIRCmd(hdr.data(), kCleanupLevels[0]));
}

TEST_F(Exports, TimesBeyondWhatAnEcfHoldsFailCleanly) {
    // An unmodulated pulse of 65535 x 65535 carrier steps would need millions
    // of pulse tokens; the conversion stops instead of building them.
    Record in, out;
    // With a carrier step of about 0.241 us the pulse would last some 1036 seconds.
    ASSERT_EQ(ConvertFromString("0100 ffff 0001 0000 ffff ffff", &in.d), 0);
    EXPECT_EQ(ConvertToECF(&in.d, &out.d), -8);
    EXPECT_EQ(LastError(), "Error ConvertToECF 005: HEX To ECF failed!");
    // The conversion fails before anything is copied to the caller.
    EXPECT_EQ(out.buf[0], 0xAB);
    // A long modulated mark is fine: L tokens hold it.
    ASSERT_EQ(ConvertFromString("0000 0073 0001 0000 ffff 0010", &in.d), 0);
    ASSERT_EQ(ConvertToECF(&in.d, &out.d), 0);
    EXPECT_EQ(VKQ_ValidateECF(out.d.pdata, out.d.len), 1);
}

TEST_F(Exports, OutputLargerThanTheRoomFails) {
    // An ECF image that validates but is larger than an output record holds.
    std::vector<uint8_t> main;
    // Each pair takes 2 + 3 bytes, so the image has 35008 bytes: too many for the output, but
    // still within the 16-bit length of the header and of the record.
    for (int i = 0; i < 7000; ++i) {
        auto t = rctest::Cat({rctest::P(100), rctest::O(100)});
        main.insert(main.end(), t.begin(), t.end());
    }
    std::vector<uint8_t> e = rctest::MakeEcf(main);
    // Guards the premise: if the room were ever made larger than this image, the test would no
    // longer show anything.
    ASSERT_GT(e.size(), RAYCODE_OUTPUT_ROOM);
    ASSERT_EQ(VKQ_ValidateECF(e.data(), e.size()), 1);
    IrData in{IR_FORMAT_ECF, uint16_t(e.size()), e.data()};
    Record out;
    EXPECT_EQ(ConvertToECF(&in, &out.d), -8);
    EXPECT_EQ(out.buf[0], 0xAB);
}

}  // namespace
