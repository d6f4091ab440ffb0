// Fuzz target: text reading, conversion to ECF and ECF validation, plus the
// raw bytes as a SIF and as an ECF image.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "raycode/RayCode.h"
#include "raycode/src/RayCodeInternal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // up to the first NUL, as a C caller would pass it
    std::vector<uint8_t> inBuf(RAYCODE_OUTPUT_ROOM), outBuf(RAYCODE_OUTPUT_ROOM);
    IrData in{0, 0, inBuf.data()};
    IrData out{0, 0, outBuf.data()};
    if (ConvertFromString(text.c_str(), &in) == RAYCODE_OK) {
        if (ConvertToECF(&in, &out) == RAYCODE_OK) {
            // Everything the library writes as ECF must validate.
            if (raycode::VKQ_ValidateECF(out.pdata, out.len) != 1) __builtin_trap();
        }
        ConvertToHEX(&in, &out);
        std::vector<char> textBuf(RAYCODE_TEXT_ROOM);
        ConvertToString(&in, textBuf.data());
    }
    // The raw bytes as an ECF image and as a SIF.
    raycode::VKQ_ValidateECF(data, size);
    if (size >= 2) {
        std::vector<uint8_t> sif(data, data + (size > 255 ? 255 : size));
        sif[0] = 0x00;
        sif[1] = 0x0F;
        uint16_t hex[RAYCODE_HEX_BLOCK_WORDS];
        IxuSIF2HEX(sif.data(), uint8_t(sif.size()), hex);
    }
    return 0;
}
