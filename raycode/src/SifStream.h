// Bit stream of SIF codes: values and commands as units, and a writer that
// never lets data bits be read as an escape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace raycode {

struct SifUnit {
    enum Kind : uint8_t { Data, Cmd, Raw } kind;
    uint8_t value;  // data value, command number or raw byte
    uint8_t width;  // bits of a data value (1, 2, 3 = variable, 4)
    size_t bitPos = 0;  // where the unit started when read
};

inline SifUnit SifData(uint8_t v, uint8_t w) { return {SifUnit::Data, v, w}; }
inline SifUnit SifCmd(uint8_t c) { return {SifUnit::Cmd, c, 0}; }
inline SifUnit SifRaw(uint8_t b) { return {SifUnit::Raw, b, 8}; }

enum : uint8_t {
    SIF_CMD_FRAME_END = 0,
    SIF_CMD_SHARED = 1,
    SIF_CMD_START_ALT = 2,
    SIF_CMD_START = 3,
    SIF_CMD_WIDTH1 = 4,
    SIF_CMD_WIDTH2 = 5,
    SIF_CMD_WIDTH3 = 6,
    SIF_CMD_WIDTH4 = 7,
    SIF_CMD_REPEAT = 10,
    SIF_CMD_TIME = 11,
    SIF_CMD_END = 13,
    SIF_CMD_ONES = 14,
};

// Serialises units to bytes, bits least significant first, padding the last
// byte with zero bits.
std::vector<uint8_t> WriteSifStream(const std::vector<SifUnit>& units);
// Reads a stream into units (command 14 becomes its data values). Stops
// after the end command. False when the stream runs out first.
bool ReadSifStream(const uint8_t* bytes, size_t len, unsigned defaultWidth, std::vector<SifUnit>& units);
unsigned DefaultSifWidth(unsigned entries);
uint8_t WidthCommand(unsigned entries);
unsigned WidthBits(unsigned entries);

}  // namespace raycode
