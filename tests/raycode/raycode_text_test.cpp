// Records, validation and the four text forms.
#include "RayCodeTestUtil.h"

using namespace raycode;
using rctest::Record;

namespace {

// Checks the record validator and the converters between text and bytes by handing them small
// hand-made images and texts. A record holds a format number, a length and a pointer to its bytes,
// and ValidateIrData fills in the format itself when it comes as unknown. Failure is a false
// result, usually with a message in St().lastError, which is shared by the calls and so is read
// right after each one. Lengths are chosen on both sides of the accepted limits.
class TextForms : public rctest::RayCodeTest {};

TEST_F(TextForms, FormatZeroSixByteImageIsDetectedAsSif) {
    uint8_t image[] = {0x00, 0x0F, 0x6A, 0x03, 0x65, 0xA6};
    IrData d{IR_FORMAT_UNKNOWN, 6, image};
    ASSERT_TRUE(ValidateIrData(&d));
    EXPECT_EQ(d.format, IR_FORMAT_SIF);
}

TEST_F(TextForms, HexImageLengthMustMatchItsCounts) {
    // Four little-endian header words come first: 0, 0x73 and the counts 1 and 0. They ask for 2 *
    // (1 + 0) = 2 data words, so 6 words or 12 bytes are right; the last two zeros only back the
    // 14-byte try.
    uint8_t image[14] = {0x00, 0x00, 0x73, 0x00, 0x01, 0x00, 0x00, 0x00, 0x20, 0x00, 0x20, 0x00, 0, 0};
    IrData d{IR_FORMAT_HEX, 12, image};
    EXPECT_TRUE(ValidateIrData(&d));
    d.len = 14;
    EXPECT_FALSE(ValidateIrData(&d));
    EXPECT_EQ(St().lastError, "IsIRCmdValid: IRCmd size incorrect!");
    d.len = 6;  // shorter than a header: refused without reading its words
    EXPECT_FALSE(ValidateIrData(&d));
    EXPECT_EQ(St().lastError, "IsIRCmdValid: IRCmd size incorrect!");
}

TEST_F(TextForms, RecordFaultsGiveTheirTexts) {
    uint8_t b[8] = {};
    struct Case {
        IrData d;
        const char* text;
    } cases[] = {
        {{1, 8, nullptr}, "Error RET_ERROR_INVALID_IR 000: IrData->pdata is NULL pointer!"},
        {{1, 0, b}, "Error RET_ERROR_INVALID_IR 001: IrData->len is zero!"},
        {{9, 8, b}, "Error RET_ERROR_INVALID_IR 002: IrData->format has unknown value!"},
        {{1, 8, b}, "Error RET_ERROR_INVALID_ECF 002: VKQ_ValidateECF Failed!"},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(ValidateIrData(&c.d));
        EXPECT_EQ(St().lastError, c.text);
    }
}

TEST_F(TextForms, SifLongerThan255BytesIsInvalid) {
    std::vector<uint8_t> sif(256, 0);
    sif[1] = 0x0F;
    IrData d{IR_FORMAT_SIF, 256, sif.data()};
    EXPECT_FALSE(ValidateIrData(&d));
    EXPECT_EQ(St().lastError, "Error RET_ERROR_INVALID_SIF 002: SIF Size too large!");
    d.len = 255;
    EXPECT_TRUE(ValidateIrData(&d));
    // Five bytes are too few, while the six-byte image of the first test passes.
    d.len = 5;
    EXPECT_FALSE(ValidateIrData(&d));
}

TEST_F(TextForms, ProtectedNeedsItsTwoLeadBytes) {
    uint8_t p[] = {0xEE, 0xCF, 0x12};
    IrData d{IR_FORMAT_PROTECTED, 3, p};
    EXPECT_TRUE(ValidateIrData(&d));
    d.len = 1;
    EXPECT_FALSE(ValidateIrData(&d));
}

struct HexTextCase {
    const char* text;
    bool ok;
    const char* error;
};

TEST_F(TextForms, HexTextReader) {
    // 0100 is 256 repeats, so the header asks for 2 * (0 + 256) = 512 data words, exactly the
    // limit. With 513 both limit and count are broken, and error 005 shows that the limit is
    // tested first.
    std::string words513 = "0000 0073 0000 0100";
    for (int i = 0; i < 513; ++i) words513 += " 0020";
    std::string words512 = "0000 0073 0000 0100";
    for (int i = 0; i < 512; ++i) words512 += " 0020";
    const HexTextCase cases[] = {
        {"0000 0073 0000 0001 0020 0020", true, ""},
        {"0000 0073 0000 0001 0020 0020   ", true, ""},
        {"0000 0073 0000 0001 0020 0020 0020", false,
         "Error 006: 2 * (onceCtr + repeatCtr) is not equal to number of data groups."},
        // "0 73" is one word: four characters go whatever was read.
        {"0 73 0000 0001 0020 0020", false,
         "Error 006: 2 * (onceCtr + repeatCtr) is not equal to number of data groups."},
        {"0000 0073 0000", false, "Error 004: IRDCB.repeatCtr not correct"},
        {"", false, "Error 001: IRDCB.details not correct"},
        {words512.c_str(), true, ""},
        {words513.c_str(), false, "Error 005: Number of data bytes has to be less or equal to 512."},
        {"0000\t0073 0000 0001 0020 0020", false, ""},
        {"0000 0073 0000 0001 0020 002G", false, ""},
    };
    for (const auto& c : cases) {
        // A bad character fails without a message, so the text of an earlier row must not linger.
        St().lastError.clear();
        IRDCB b;
        EXPECT_EQ(b.FromText(c.text), c.ok) << c.text;
        EXPECT_EQ(St().lastError, c.error) << c.text;
    }
}

TEST_F(TextForms, FailedHexTextKeepsThePreviousBlock) {
    IRDCB& b = St().irdcb;
    ASSERT_TRUE(b.FromText("0000 0073 0000 0001 0020 0030"));
    // The counts ask for two data words and only one follows. The old carrier surviving shows that
    // a failed read leaves the block alone.
    EXPECT_FALSE(b.FromText("0000 0074 0000 0001 0020"));
    EXPECT_EQ(b.carrier, 0x73);
    EXPECT_EQ(b.data[1], 0x30);
    EXPECT_EQ(b.GetSize(), 12u);
}

TEST_F(TextForms, ByteReaders) {
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(TextToBytes("FFFF 0010", a));
    ASSERT_TRUE(TextToBytes("ff ff 00 10", b));
    EXPECT_EQ(a, (std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0x10}));
    EXPECT_EQ(a, b);
    // An odd last digit is dropped here, whereas TextToSifBytes makes a byte of it: 123 gives 12
    // and 03.
    ASSERT_TRUE(TextToBytes("FFF", a));
    EXPECT_EQ(a, (std::vector<uint8_t>{0xFF}));
    ASSERT_TRUE(TextToBytes("F F", a));  // spaces between the digits of a byte
    EXPECT_EQ(a, (std::vector<uint8_t>{0xFF}));
    EXPECT_FALSE(TextToBytes("FF-FF", a));
    // A space ends a byte in this reader, so "0 F" is two bytes, where TextToBytes would join the
    // digits into 0F.
    ASSERT_TRUE(TextToSifBytes("0 F 6A", a));
    EXPECT_EQ(a, (std::vector<uint8_t>{0x00, 0x0F, 0x6A}));
    ASSERT_TRUE(TextToSifBytes("123", a));
    EXPECT_EQ(a, (std::vector<uint8_t>{0x12, 0x03}));
    EXPECT_FALSE(TextToSifBytes("0 F x", a));
    ASSERT_TRUE(TextToSifBytes("", a));
    EXPECT_TRUE(a.empty());
}

TEST_F(TextForms, ByteReadersStopAtTheirRoom) {
    std::string big(2 * kMaxTextBytes, 'A');
    std::vector<uint8_t> out;
    EXPECT_TRUE(TextToBytes(big.c_str(), out));
    EXPECT_EQ(out.size(), kMaxTextBytes);
    // Two more digits are one byte over the room.
    big += "AA";
    EXPECT_FALSE(TextToBytes(big.c_str(), out));
    EXPECT_FALSE(TextToSifBytes(big.c_str(), out));
}

TEST_F(TextForms, Writers) {
    HexCode c = rctest::Code(0, 0x73, 0, 1, {0x20, 0xABC});
    EXPECT_EQ(HexToText(c), "0000 0073 0000 0001 0020 0abc");
    uint8_t sif[] = {0x00, 0x0F, 0x6A};
    EXPECT_EQ(SifToText(sif, 3), "00 0F 6A ");
    uint8_t ecf[] = {0xFF, 0xFF, 0x00, 0x0B, 0x01, 0x00, 0x00, 0x08, 0x0A, 0x00, 0x59};
    std::string s;
    ASSERT_TRUE(EcfToText(ecf, sizeof ecf, s));
    EXPECT_EQ(s, "FFFF 000B 0100 0008 0A00 59");
    EXPECT_FALSE(EcfToText(ecf, 7, s));
}

}  // namespace
