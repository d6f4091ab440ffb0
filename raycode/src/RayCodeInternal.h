// Inner routines of the IR code translator. Not exported from libraycode.so;
// the tests link the static core and reach them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "raycode/RayCode.h"

namespace raycode {

// ---------------------------------------------------------------- HEX codes
// Protocol and timing type words of the HEX form.
enum : uint16_t {
    HEX_TYPE_MODULATED = 0x0000,
    HEX_TYPE_UNMODULATED = 0x0100,
    HEX_TYPE_NEC_A = 0x4000,
    HEX_TYPE_RC5 = 0x5000,
    HEX_TYPE_RC5X = 0x5001,
    HEX_TYPE_RC6 = 0x6000,
    HEX_TYPE_RC6_6A_SHORT = 0x606A,
    HEX_TYPE_RC6_6A_FIXED = 0x616A,
    HEX_TYPE_RC6_6A_LONG = 0x626A,
    HEX_TYPE_SYMBOLS = 0x7000,
    HEX_TYPE_PD = 0x9000,
    HEX_TYPE_PD_COMPL = 0x9001,
    HEX_TYPE_PD_A = 0x900A,
    HEX_TYPE_PD_E = 0x900E,
};

constexpr size_t kMaxDataWords = 512;  // a HEX block holds 4 + 512 words
constexpr size_t kMaxPairs = 256;

// One HEX code: the four header words and 2 x (once + repeat) data words.
struct HexCode {
    uint16_t type = 0;
    uint16_t carrier = 0;
    uint16_t once = 0;
    uint16_t repeat = 0;
    std::vector<uint16_t> data;

    size_t ByteSize() const { return 8 + 4 * (size_t(once) + repeat); }
    bool IsTiming() const { return type == HEX_TYPE_MODULATED || type == HEX_TYPE_UNMODULATED; }
};

// Reads a block of header + data words; fails when the counts exceed maxData.
bool HexFromWords(const uint16_t* words, size_t maxData, HexCode& out);
void HexToWords(const HexCode& code, uint16_t* out);
bool HexFromImage(const uint8_t* bytes, size_t len, HexCode& out);
void HexToImage(const HexCode& code, uint8_t* out);

// ---------------------------------------------------------------- state
// The HEX code control block that the HEX text reader fills.
struct IRDCB {
    uint16_t details = 0;
    uint16_t carrier = 0;
    uint16_t onceCtr = 0;
    uint16_t repeatCtr = 0;
    uint16_t data[kMaxDataWords] = {};

    bool FromText(const char* text);
    uint32_t GetSize() const { return 8u + 4u * (uint32_t(onceCtr) + repeatCtr); }
    HexCode ToCode() const;
};

struct State {
    std::string lastError;
    IRDCB irdcb;
    uint8_t sifToggle = 0;       // toggle state of SIF variant selection
    uint8_t protocolToggle = 0;  // toggle counter of the protocol forms
    uint32_t ecfVariant = 0;     // variant counter of the ECF decoder
};

State& St();
void SetLastError(const std::string& text);
void ClearLastError();
// Puts every piece of process-wide state back to its load-time value.
void ResetRayCodeState();

// ---------------------------------------------------------------- text forms
bool IsHexDigitOrSpace(char c);
constexpr size_t kMaxTextBytes = 32768;
bool TextToBytes(const char* text, std::vector<uint8_t>& out);
bool TextToSifBytes(const char* text, std::vector<uint8_t>& out);
std::string HexToText(const HexCode& code);
std::string SifToText(const uint8_t* sif, size_t len);
bool EcfToText(const uint8_t* ecf, size_t len, std::string& out);

bool ValidateIrData(IrData* data);
bool IsValidECF(const uint8_t* image, size_t len);
bool IsIRCmdValid(const uint8_t* image, size_t len);
bool IsValidSIF(const uint8_t* image, size_t len);
bool IsProtectedIR(const uint8_t* image, size_t len);

// ---------------------------------------------------------------- tolerances
extern const IrTolerance kCleanupLevels[3][2];
extern const IrTolerance kFrameTolerance[2];
// Segment comparison of two stretches of timing words starting at a mark:
// marks against the mark fields, mark plus space against the pair fields.
bool SegmentsMatch(const uint16_t* a, const uint16_t* b, size_t count, const IrTolerance& tol);

// ---------------------------------------------------------------- protocols
struct IrSymbol {
    char ch;
    int32_t durations[4];
};
struct IrProtocol {
    const char* name;
    const char* pattern;
    const char* layout;  // two type bytes then field groups; null when none
    uint16_t layoutType;
    uint8_t flags;
    int32_t id;
    int32_t carrier;
    int32_t firstSymbol;
    int32_t symbolCount;
    int32_t alternateCount;
    int32_t tolerance;
    IrSymbol symbols[9];
};
extern const IrProtocol kProtocols[24];

size_t DecodeSymbols(const IrProtocol& row, const HexCode& code, int start, std::vector<uint8_t>& elements);
int MatchPattern(const IrProtocol& row, std::vector<uint8_t>& elements);
bool BuildProtocolCode(const IrProtocol& row, const std::vector<uint8_t>& elements, HexCode& code);
bool RecogniseProtocol(HexCode& code);
// 0 on success, 1 when the protocol id is unknown, 2 when the code is too long.
int SymbolsToTimings(const HexCode& code, HexCode& out);

// ---------------------------------------------------------------- expansion
bool ExpandProtocolCode(const HexCode& in, HexCode& out);
// Whether expanding a code of this type reads or moves a toggle: only such a
// code expands differently the next time.
bool ExpansionToggles(uint16_t type);

// ---------------------------------------------------------------- clean-up
struct Repetition {
    size_t leadIn = 0;
    size_t period = 0;
};
bool FindRepetition(const uint16_t* words, size_t n, unsigned minCopies, const IrTolerance& tol, Repetition& out);
bool CleanupCode(HexCode& code, const IrTolerance* tolPair, bool recognise);

// ---------------------------------------------------------------- SIF
constexpr int kSifFail = 32;
constexpr size_t kMaxSifInterpret = 253;
constexpr size_t kToggleRoom = 119;
bool BuildRC5SIF(unsigned system, unsigned command, std::vector<uint8_t>& out);
bool BuildRC5xSIF(unsigned system, unsigned command, unsigned data, std::vector<uint8_t>& out);
bool BuildRC6SIF(unsigned system, unsigned command, std::vector<uint8_t>& out);
bool RecogniseRC5SIF(const std::vector<uint8_t>& sif, unsigned& system, unsigned& command, unsigned& data, bool& extended);
bool RecogniseRC6SIF(const std::vector<uint8_t>& sif, unsigned& system, unsigned& command);
bool RecodeLegacySIF(const std::vector<uint8_t>& sif, std::vector<uint8_t>& out);
bool SelectToggleVariant(const std::vector<uint8_t>& sif, unsigned key, unsigned toggle, std::vector<uint8_t>& out);
// 0 on success, kSifFail otherwise.
int InterpretSIF(const std::vector<uint8_t>& sif, HexCode& out);
// Whole SIF-to-HEX conversion (variant selection, re-coding, interpreter,
// protocol recognition). Result limited to 512 data words.
bool SifToHex(const uint8_t* sif, size_t len, HexCode& out);

// ---------------------------------------------------------------- analysis
struct TimeEntry {
    uint32_t carrier = 0;  // ns; 0 for spaces and unmodulated marks
    uint16_t duty = 0;     // per cent
    uint32_t time = 0;     // microseconds
};
struct Frame {
    bool valid = false;
    bool toggleVariant = false;
    std::vector<TimeEntry> once;
    std::vector<TimeEntry> repeat;
};
struct SubBlock {
    uint8_t flags, countFlags, carrierCode, repeatCode;
    double unit, tableUnit, repeatShort, repeatLong;
    double tol[4];
};
struct IrAnalysisParams {
    uint8_t sections;
    uint8_t variant;
    uint16_t mode;
    SubBlock sub[4];
    uint32_t pulseLimit;
    uint32_t streamLimit;
    uint8_t framesPerGroup;
};
extern const IrAnalysisParams kSifParams;
extern const IrAnalysisParams kEcfParams;

bool BuildFrame(const HexCode& timing, Frame& frame, const IrAnalysisParams& params);
bool FramesDiffer(const HexCode& a, const HexCode& b, const IrTolerance* tolPair);
bool WriteSif(std::vector<Frame> frames, const IrAnalysisParams& params, std::vector<uint8_t>& out);
bool AnalyseAndWriteSif(const HexCode& code, std::vector<uint8_t>& out);

// ---------------------------------------------------------------- ECF
// Division of many numbers by one divisor (not 0): a multiplication by its
// reciprocal, which comes out one short at most, and a correction.
class Divider {
public:
    explicit Divider(uint64_t divisor) : d_(divisor), reciprocal_(UINT64_MAX / divisor) {}
    uint64_t operator()(uint64_t x) const {
        uint64_t q = uint64_t((unsigned __int128)x * reciprocal_ >> 64);
        if (x - q * d_ >= d_) ++q;
        return q;
    }

private:
    uint64_t d_, reciprocal_;
};

constexpr int kEcfHeaderFault = 80;
int VKQ_ValidateECF(const uint8_t* image, size_t len);
int CheckEcfStream(const uint8_t* stream, size_t len);
int DecodeEcf(const uint8_t* image, size_t len, HexCode& out);
int ReduceEcfCarrier(std::vector<uint8_t>& ecf);
bool WriteEcf(const std::vector<Frame>& frames, std::vector<uint8_t>& out);
bool HexToEcf(const HexCode& code, std::vector<uint8_t>& out);
bool SifToEcf(const uint8_t* sif, size_t len, std::vector<uint8_t>& out);

// ---------------------------------------------------------------- HEX to SIF
bool HexToSIFGeneric(const HexCode& code, std::vector<uint8_t>& out);
bool HexToSif(const HexCode& code, std::vector<uint8_t>& out);

}  // namespace raycode
