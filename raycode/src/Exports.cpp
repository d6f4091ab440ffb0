// The exported C interface of libraycode.so.
#include <cstdlib>
#include <cstring>
#include <new>

#include "RayCodeInternal.h"

using namespace raycode;

namespace {

// The array size includes the terminator, so a copy of sizeof kVersion takes 7 bytes here and
// leaves a complete C string. VKQ_APIVersion accepts at most 47 characters, which bounds how long
// this text may grow.
const char kVersion[] = "2.1.26";

// Every block handed to a caller comes from malloc so that RayCode_Free can
// release it whatever the caller's runtime is.
char* CopyText(const std::string& text) {
    // One byte more than the text holds the terminator, so an empty string still yields a valid
    // one-byte block. A failed malloc comes back as null, and reporting it is left to the caller.
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (p) std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

// Final step of the converters that go through a byte buffer. Both limits are tested before the
// first write, so a refused result leaves the caller's record as it was. The caller must already
// have checked out and out->pdata.
bool PutResult(IrData* out, uint16_t format, const uint8_t* bytes, size_t len) {
    // The second limit protects the 16-bit length field: 65536 bytes would otherwise be recorded
    // as length 0.
    if (len > RAYCODE_OUTPUT_ROOM || len > 0xFFFF) return false;
    std::memcpy(out->pdata, bytes, len);
    out->format = format;
    out->len = uint16_t(len);
    return true;
}

bool PutHex(IrData* out, const HexCode& code) {
    // This must come before HexToImage, because image is a fixed stack array with 8 header bytes
    // and room for kMaxDataWords words.
    if (code.data.size() > kMaxDataWords) return false;
    uint8_t image[8 + 2 * kMaxDataWords];
    HexToImage(code, image);
    return PutResult(out, IR_FORMAT_HEX, image, code.ByteSize());
}

}  // namespace

extern "C" {

// Picks the format from the start of the text, and the order of the tests decides: FFFF lead, hex
// block, SIF prefix, then EECF. A block that parses as hex never reaches the later tests. Success
// also needs ValidateIrData to accept the finished record, so an ERR_INVALID from that last step
// leaves out already overwritten.
int16_t ConvertFromString(const char* text, IrData* out) {
    ClearLastError();
    if (!out || !out->pdata) {
        SetLastError("Error ConvertFromString 000: pdata pointer is NULL!");
        return RAYCODE_ERR_OUTPUT;
    }
    if (!text) {
        SetLastError("Error ConvertFromString 000: The String is NULL!");
        return RAYCODE_ERR_INVALID;
    }
    if (!*text) {
        SetLastError("Error ConvertFromString 001: The String is zero length!");
        return RAYCODE_ERR_INVALID;
    }
    // Static per thread, so the storage is reused from call to call while two threads never share
    // it.
    static thread_local std::vector<uint8_t> bytes;
    uint16_t format = IR_FORMAT_UNKNOWN;
    // The first four characters are read only as far as the text goes.
    auto isF = [](char c) { return c == 'F' || c == 'f'; };
    bool ecfLead = isF(text[0]) && isF(text[1]) && isF(text[2]) && isF(text[3]);
    if (ecfLead) {
        if (!TextToBytes(text, bytes)) {
            SetLastError("Error ConvertFromString 002: String To ECF Failed!");
            return RAYCODE_ERR_INVALID;
        }
        format = IR_FORMAT_ECF;
    } else if (St().irdcb.FromText(text)) {
        // The block's words go straight into the record (at most 1032 bytes).
        const IRDCB& b = St().irdcb;
        // The counters are in pairs of words: once 1 and repeat 2 give 6 words, which fill bytes 8
        // to 19 of the record.
        const size_t words = 2 * (size_t(b.onceCtr) + b.repeatCtr);
        uint8_t* p = out->pdata;
        // Stores the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
        auto put = [&](size_t at, uint16_t w) {
            p[at] = uint8_t(w & 0xFF);
            p[at + 1] = uint8_t(w >> 8);
        };
        put(0, b.details);
        put(2, b.carrier);
        put(4, b.onceCtr);
        put(6, b.repeatCtr);
        for (size_t i = 0; i < words; ++i) put(8 + 2 * i, b.data[i]);
        out->format = IR_FORMAT_HEX;
        // This branch fills the record itself and returns, bypassing PutResult and the shared tail
        // below.
        out->len = uint16_t(b.GetSize());
        return ValidateIrData(out) ? RAYCODE_OK : RAYCODE_ERR_INVALID;
    } else if (std::strncmp(text, "0 ", 2) == 0 || std::strncmp(text, "00 ", 3) == 0) {
        // Reached when the hex parser has refused the text. The prefix test includes the blank, so
        // "0 " and "00 " count but a four-digit group such as "0000" does not.
        if (!TextToSifBytes(text, bytes)) {
            SetLastError("Error ConvertFromString 002: String To SIF Failed!");
            return RAYCODE_ERR_INVALID;
        }
        format = IR_FORMAT_SIF;
    } else if (strncasecmp(text, "EECF", 4) == 0) {
        // The prefix is compared without regard to case, and the whole text is converted, prefix
        // included. The record is marked protected, which the four ConvertTo functions answer with
        // ERR_INVALID.
        if (!TextToBytes(text, bytes)) {
            SetLastError("Error ConvertFromString 002: String To EECF Failed!");
            return RAYCODE_ERR_INVALID;
        }
        format = IR_FORMAT_PROTECTED;
    } else {
        SetLastError("Error ConvertFromString 004: Unknown IR Format!");
        return RAYCODE_ERR_INVALID;
    }
    // Shared by the ECF, SIF and EECF branches; it fails when the bytes exceed the output room.
    if (!PutResult(out, format, bytes.data(), bytes.size())) {
        SetLastError("Error ConvertFromString 002: String To ECF Failed!");
        return RAYCODE_ERR_INVALID;
    }
    return ValidateIrData(out) ? RAYCODE_OK : RAYCODE_ERR_INVALID;
}

// No buffer size is passed, so text must have room for the longest result the caller expects plus
// its terminator. Nothing is written to it unless the conversion succeeds.
int16_t ConvertToString(IrData* in, char* text) {
    ClearLastError();
    if (!text) {
        SetLastError("Error ConvertToString 000: String pointer is NULL!");
        return RAYCODE_ERR_OUTPUT;
    }
    // Has to pass before in->format is read in the switch.
    if (!ValidateIrData(in)) {
        SetLastError("Error ConvertToString 000: The IrData is not valid!");
        return RAYCODE_ERR_INVALID;
    }
    std::string s;
    switch (in->format) {
    case IR_FORMAT_ECF:
        if (!EcfToText(in->pdata, in->len, s)) {
            SetLastError("Error ConvertToString 005: ECF To String Failed!");
            return RAYCODE_ERR_OUTPUT;
        }
        break;
    case IR_FORMAT_HEX: {
        HexCode code;
        HexFromImage(in->pdata, in->len, code);
        s = HexToText(code);
        break;
    }
    case IR_FORMAT_SIF: s = SifToText(in->pdata, in->len); break;
    case IR_FORMAT_PROTECTED:
        // A protected code is deliberately given no text form, and the error code marks it as bad
        // input rather than failed output.
        SetLastError("Error ConvertToString 002: IrData->format is protected IR!");
        return RAYCODE_ERR_INVALID;
    case IR_FORMAT_UNKNOWN:
        SetLastError("Error ConvertToString 003: IrData->format is unknown!");
        return RAYCODE_ERR_INVALID;
    default:
        SetLastError("Error ConvertToString 001: IrData->format has unsupported value!");
        return RAYCODE_ERR_INVALID;
    }
    std::memcpy(text, s.c_str(), s.size() + 1);
    return RAYCODE_OK;
}

// ECF is copied through, while HEX and SIF are encoded into a scratch vector first. The output is
// checked before the input, so when both are bad the caller sees ERR_OUTPUT. Formats that cannot
// be converted give ERR_INVALID; a conversion that was tried and failed gives ERR_OUTPUT.
int16_t ConvertToECF(IrData* in, IrData* out) {
    ClearLastError();
    if (!out || !out->pdata) {
        SetLastError("Error ConvertToECF 000: The Output Data pointer is NULL!");
        return RAYCODE_ERR_OUTPUT;
    }
    if (!ValidateIrData(in)) {
        SetLastError("Error ConvertToECF 000: The IrData is not valid!");
        return RAYCODE_ERR_INVALID;
    }
    // Reused between calls: one conversion per code on the compiler's road.
    static thread_local std::vector<uint8_t> ecf;
    static thread_local HexCode code;
    switch (in->format) {
    case IR_FORMAT_ECF:
        if (!PutResult(out, IR_FORMAT_ECF, in->pdata, in->len)) {
            SetLastError("Error ConvertToECF 005: HEX To ECF failed!");
            return RAYCODE_ERR_OUTPUT;
        }
        return RAYCODE_OK;
    case IR_FORMAT_HEX: {
        // The chain stops at the first failure and PutResult comes last, so out is not touched
        // unless reading and encoding both worked.
        if (!HexFromImage(in->pdata, in->len, code) || !HexToEcf(code, ecf) ||
            !PutResult(out, IR_FORMAT_ECF, ecf.data(), ecf.size())) {
            SetLastError("Error ConvertToECF 005: HEX To ECF failed!");
            return RAYCODE_ERR_OUTPUT;
        }
        return RAYCODE_OK;
    }
    case IR_FORMAT_SIF:
        if (!SifToEcf(in->pdata, in->len, ecf) || !PutResult(out, IR_FORMAT_ECF, ecf.data(), ecf.size())) {
            SetLastError("Error ConvertToECF 005: SIF To ECF failed!");
            return RAYCODE_ERR_OUTPUT;
        }
        return RAYCODE_OK;
    case IR_FORMAT_PROTECTED:
        SetLastError("Error ConvertToECF 002: IrData->format is protected IR!");
        return RAYCODE_ERR_INVALID;
    case IR_FORMAT_UNKNOWN:
        SetLastError("Error ConvertToECF 006: IrData->format is unknown!");
        return RAYCODE_ERR_INVALID;
    default:
        SetLastError("Error ConvertToECF 001: IrData->format has unsupported value!");
        return RAYCODE_ERR_INVALID;
    }
}

// RAYCODE_OK does not promise a HEX result. An ECF input that cannot be reduced or decoded is
// handed back as ECF, so the caller must look at out->format afterwards.
int16_t ConvertToHEX(IrData* in, IrData* out) {
    ClearLastError();
    if (!out || !out->pdata) {
        SetLastError("Error ConvertToHEX 000: The Output Data pointer is NULL!");
        return RAYCODE_ERR_OUTPUT;
    }
    if (!ValidateIrData(in)) {
        SetLastError("Error ConvertToHex 000: The OriginalData is not valid!");
        return RAYCODE_ERR_INVALID;
    }
    switch (in->format) {
    case IR_FORMAT_ECF: {
        // The reduction works on a copy, which keeps the input intact for the fallback that
        // returns it unchanged.
        std::vector<uint8_t> ecf(in->pdata, in->pdata + in->len);
        if (ReduceEcfCarrier(ecf) != 1) {
            // Takes the bytes from in, not from the working copy, so the caller gets the original
            // code back.
            if (!PutResult(out, IR_FORMAT_ECF, in->pdata, in->len)) {
                SetLastError("Error ConvertToHex 004: SIF To Hex failed!");
                return RAYCODE_ERR_OUTPUT;
            }
            return RAYCODE_OK;
        }
        HexCode code;
        int r = DecodeEcf(ecf.data(), ecf.size(), code);
        // Results 1, 96 and 97 count as decoded, the same three that ConvertToSIF accepts. A code
        // with too many words is treated as undecoded, so it falls back to ECF instead of failing.
        bool decoded = (r == 1 || r == 96 || r == 97) && code.data.size() <= kMaxDataWords;
        // Exactly one of the two writes runs: HEX when decoded, otherwise the ECF as it stands
        // after the reduction.
        if (decoded ? !PutHex(out, code) : !PutResult(out, IR_FORMAT_ECF, ecf.data(), ecf.size())) {
            SetLastError("Error ConvertToHex 004: SIF To Hex failed!");
            return RAYCODE_ERR_OUTPUT;
        }
        return RAYCODE_OK;
    }
    case IR_FORMAT_HEX:
        if (!PutResult(out, IR_FORMAT_HEX, in->pdata, in->len)) {
            SetLastError("Error ConvertToHex 004: SIF To Hex failed!");
            return RAYCODE_ERR_OUTPUT;
        }
        return RAYCODE_OK;
    case IR_FORMAT_SIF: {
        HexCode code;
        if (!SifToHex(in->pdata, in->len, code) || !PutHex(out, code)) {
            SetLastError("Error ConvertToHex 004: SIF To Hex failed!");
            return RAYCODE_ERR_OUTPUT;
        }
        return RAYCODE_OK;
    }
    case IR_FORMAT_PROTECTED:
        SetLastError("Error ConvertToHex 002: IrData->format is protected IR!");
        return RAYCODE_ERR_INVALID;
    case IR_FORMAT_UNKNOWN:
        SetLastError("Error ConvertToHex 006: IrData->format is unknown!");
        return RAYCODE_ERR_INVALID;
    default:
        SetLastError("Error ConvertToHex 001: IrData->format has unsupported value!");
        return RAYCODE_ERR_INVALID;
    }
}

// HEX is the common middle form: ECF and HEX input both fill code and break to the shared tail,
// while SIF input is copied and returns at once.
int16_t ConvertToSIF(IrData* in, IrData* out) {
    ClearLastError();
    if (!out || !out->pdata) {
        SetLastError("Error ConvertToSIF 000: The Output Data pointer is NULL!");
        return RAYCODE_ERR_OUTPUT;
    }
    if (!ValidateIrData(in)) {
        SetLastError("Error ConvertToSIF 000: The IrData is not valid!");
        return RAYCODE_ERR_INVALID;
    }
    HexCode code;
    switch (in->format) {
    case IR_FORMAT_ECF: {
        int r = DecodeEcf(in->pdata, in->len, code);
        // Unlike ConvertToHEX there is no fallback here, because a SIF can be built only from a
        // decoded code.
        if (!(r == 1 || r == 96 || r == 97)) {
            SetLastError("Error ConvertToSIF 004: ECF To Hex failed!");
            return RAYCODE_ERR_OUTPUT;
        }
        break;
    }
    case IR_FORMAT_HEX:
        HexFromImage(in->pdata, in->len, code);
        break;
    case IR_FORMAT_SIF:
        if (!PutResult(out, IR_FORMAT_SIF, in->pdata, in->len)) {
            SetLastError("Error ConvertToSIF 003: HEX To SIF failed!");
            return RAYCODE_ERR_OUTPUT;
        }
        return RAYCODE_OK;
    case IR_FORMAT_PROTECTED:
        SetLastError("Error ConvertToSIF 002: IrData->format is protected IR!");
        return RAYCODE_ERR_INVALID;
    case IR_FORMAT_UNKNOWN:
        SetLastError("Error ConvertToSIF 005: IrData->format is unknown!");
        return RAYCODE_ERR_INVALID;
    default:
        SetLastError("Error ConvertToSIF 001: IrData->format has unsupported value!");
        return RAYCODE_ERR_INVALID;
    }
    std::vector<uint8_t> sif;
    // The word limit is tested before the generator runs, and an empty SIF counts as failure even
    // when HexToSif reports success. RAYCODE_SIF_ROOM applies on top of the limits in PutResult.
    if (code.data.size() > kMaxDataWords || !HexToSif(code, sif) || sif.empty() || sif.size() > RAYCODE_SIF_ROOM ||
        !PutResult(out, IR_FORMAT_SIF, sif.data(), sif.size())) {
        SetLastError("Error ConvertToSIF 003: HEX To SIF failed!");
        return RAYCODE_ERR_OUTPUT;
    }
    return RAYCODE_OK;
}

// Failure is reported as 0, not as one of the RAYCODE_ERR values; the reason is in the last error.
int16_t GetIRType(IrData* data) {
    ClearLastError();
    if (!ValidateIrData(data)) {
        SetLastError("Error GetIRType 000: The IrData is not valid!");
        return 0;
    }
    return int16_t(data->format);
}

uint8_t IsValidIRCode(IrData* data) {
    ClearLastError();
    return ValidateIrData(data) ? 1 : 0;
}

// On entry size holds the room in bytes, on success the bytes written. With room for 100, a
// 90-byte SIF sets it to 90, while a 101-byte SIF returns 0 and leaves size at 0. The last error
// is not touched.
uint8_t Hex2SIF(const uint16_t* hex, uint8_t* sif, uint16_t* size) {
    if (!hex || !sif || !size) return 0;
    // Must be read before size is reset, since both use the same variable.
    uint16_t room = *size;
    *size = 0;
    HexCode code;
    if (!HexFromWords(hex, kMaxDataWords, code)) return 0;
    std::vector<uint8_t> out;
    if (!HexToSif(code, out) || out.empty() || out.size() > room) return 0;
    std::memcpy(sif, out.data(), out.size());
    *size = uint16_t(out.size());
    return 1;
}

// The length is one byte, so at most 255 bytes of SIF can be passed. On failure hex keeps its old
// contents.
uint8_t IxuSIF2HEX(const uint8_t* sif, uint8_t len, uint16_t* hex) {
    if (!sif || !hex) return 0;
    HexCode code;
    if (!SifToHex(sif, len, code) || code.data.size() > kMaxDataWords) return 0;
    HexToWords(code, hex);
    return 1;
}

// Works in place: the code is read from hex, cleaned in a local copy, and written back only after
// its size is checked again, so a failure leaves hex unchanged.
bool CleanupIRCmd(uint16_t* hex, const IrTolerance* tol) {
    if (!hex || !tol) return false;
    HexCode code;
    if (!HexFromWords(hex, kMaxDataWords, code)) return false;
    CleanupCode(code, tol, true);
    if (code.data.size() > kMaxDataWords) return false;
    HexToWords(code, hex);
    return true;
}

uint8_t VKQ_IsIRvalid(const char* hexText) {
    ClearLastError();
    if (!hexText) {
        SetLastError("Error 000: NULL pointer as parameter!");
        return 0;
    }
    // Parsing goes into the shared block in St(), so even this plain check can replace the code
    // kept there by an earlier call.
    return St().irdcb.FromText(hexText) ? 1 : 0;
}

uint8_t VKQ_IsSIFvalid(const uint8_t*) {
    ClearLastError();
    SetLastError("Error 000: Not Implemented Yet!");
    return 1;
}

// On success the caller owns the block in sif and releases it with RayCode_Free. On failure
// neither sif nor len is written.
uint8_t VKQ_IR2SIF(const char* hexText, uint8_t** sif, uint32_t* len) {
    ClearLastError();
    if (!hexText || !sif || !len) {
        SetLastError("Error 000: Parameter is NULL!");
        return 0;
    }
    if (!St().irdcb.FromText(hexText)) {
        SetLastError("Error 000: The IR-Code is not valid!");
        return 0;
    }
    // Serves as upper limit and as block size: a 90-byte SIF still gets a 10000-byte block, of
    // which only the first 90 bytes are set.
    const size_t kRoom = 10000;
    std::vector<uint8_t> out;
    if (!HexToSif(St().irdcb.ToCode(), out) || out.empty() || out.size() > kRoom) {
        SetLastError("Error 000: Something went wrong, but I don't know what!");
        return 0;
    }
    // The block exists for the caller only on success, so nothing leaks on
    // the failure paths above.
    uint8_t* block = static_cast<uint8_t*>(std::malloc(kRoom));
    if (!block) {
        SetLastError("Error 000: new failed!");
        return 0;
    }
    std::memcpy(block, out.data(), out.size());
    *sif = block;
    *len = uint32_t(out.size());
    return 1;
}

// Returns text owned by the caller, or null with the last error set. The decoded code also
// replaces the shared block in St().
char* VKQ_SIF2IR(const uint8_t* sif, uint8_t len) {
    ClearLastError();
    if (!sif) {
        SetLastError("Error 000: Parameter is NULL!");
        return nullptr;
    }
    VKQ_IsSIFvalid(sif);
    HexCode code;
    if (!SifToHex(sif, len, code) || code.data.size() > kMaxDataWords) {
        SetLastError("Error 000: Something went wrong, but I don't know what!");
        return nullptr;
    }
    // The word count was checked above, which bounds the copy into b.data.
    IRDCB& b = St().irdcb;
    b.details = code.type;
    b.carrier = code.carrier;
    b.onceCtr = code.once;
    b.repeatCtr = code.repeat;
    std::copy(code.data.begin(), code.data.end(), b.data);
    char* text = CopyText(HexToText(code));
    if (!text) SetLastError("Error 000: new failed!");
    return text;
}

// Returns 1 even for a null buffer; any other buffer needs at least 7 bytes for the present text.
int16_t VKQ_RequestVKQ_APISoftwareVersion(char* buffer) {
    if (buffer) std::memcpy(buffer, kVersion, sizeof kVersion);
    return 1;
}

bool VKQ_APIVersion(char** version) {
    ClearLastError();
    if (!version) {
        SetLastError("Error 000: Parameter is NULL!");
        return false;
    }
    char room[96] = {};
    if (VKQ_RequestVKQ_APISoftwareVersion(room) != 1) {
        SetLastError("Error 000: VKQ_RequestVKQ_APISoftwareVersion failed!");
        return false;
    }
    // The block below has 48 bytes, so 47 characters and the terminator are the most that fit.
    if (std::strlen(room) >= 48) {
        SetLastError("Error 000: VKQ_RequestVKQ_APISoftwareVersion failed");
        return false;
    }
    char* block = static_cast<char*>(std::calloc(48, 1));
    if (!block) {
        SetLastError("Error 000: new failed!");
        return false;
    }
    std::memcpy(block, room, std::strlen(room) + 1);
    *version = block;
    return true;
}

// Null means no error is recorded. Otherwise each call makes a fresh copy that the caller must
// free; the stored text stays, so it can be read again.
char* VKQ_GetLastError(void) {
    if (St().lastError.empty()) return nullptr;
    return CopyText(St().lastError);
}

char* ZMT_GetLastError(void) { return nullptr; }
char* ZMT_GetJobName(void) { return nullptr; }
int32_t ZMT_GetProgress(void) { return 0; }

// Passing null does nothing, so results of the calls that may return null can be handed over
// unchecked.
void RayCode_Free(void* block) { std::free(block); }

}  // extern "C"
