/*
 * Builds learnt-style timing codes for the tests, RC5 through the library's own expansion and NEC
 * word by word.
 */
#include "RayCodeTestUtil.h"

namespace rctest {

raycode::HexCode Rc5Timing(unsigned system, unsigned command, unsigned toggle) {
    raycode::HexCode in = Code(raycode::HEX_TYPE_RC5, 0, 0, 1, {uint16_t(system), uint16_t(command)});
    raycode::St().protocolToggle = uint8_t(toggle);
    raycode::HexCode out;
    EXPECT_TRUE(raycode::ExpandProtocolCode(in, out));
    return out;
}

raycode::HexCode NecTiming(uint32_t bits, uint16_t carrier) {
    std::vector<uint16_t> w = {343, 171};
    // Lowest bit first; a 1 has space 64, a 0 space 21.
    for (int i = 0; i < 32; ++i) {
        w.push_back(22);
        w.push_back(((bits >> i) & 1u) ? 64 : 21);
    }
    w.push_back(22);
    w.push_back(1500);
    // 68 words make 34 pairs.
    return Code(raycode::HEX_TYPE_MODULATED, carrier, uint16_t(w.size() / 2), 0, w);
}

}  // namespace rctest
