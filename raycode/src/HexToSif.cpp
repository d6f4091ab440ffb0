// HEX to SIF: protocol generators, or the generic analysis kept small enough
// for the remote by clean-up and shortening.
#include "RayCodeInternal.h"

namespace raycode {

bool HexToSIFGeneric(const HexCode& code, std::vector<uint8_t>& out) {
    out.clear();
    std::vector<uint8_t> sif;
    if (!AnalyseAndWriteSif(code, sif)) return false;
    bool failed = false;
    auto levels = [&](size_t below) {
        for (int level = 0; level < 3 && sif.size() >= below; ++level) {
            HexCode t;
            if (!ExpandProtocolCode(code, t)) continue;
            CleanupCode(t, kCleanupLevels[level], true);
            std::vector<uint8_t> again;
            if (!AnalyseAndWriteSif(t, again)) {
                failed = true;
                return;
            }
            sif.swap(again);
        }
    };
    if (code.repeat > 0) {
        if (sif.size() > 119) levels(120);
    } else if (sif.size() > 80) {
        levels(81);
        if (!failed && sif.size() > 119) levels(120);
    }
    if (failed) return false;
    if (sif.size() >= 120) {
        // Fold the repeat part into the once part and drop pairs from the end
        // until the code fits; a code with no pair left has no SIF.
        HexCode t;
        if (code.IsTiming())
            t = code;
        else if (!ExpandProtocolCode(code, t))
            return false;
        t.once = uint16_t(t.once + t.repeat);
        t.repeat = 0;
        while (sif.size() >= 120) {
            if (t.once == 0) return false;
            --t.once;
            t.data.resize(2 * size_t(t.once));
            if (t.once == 0) return false;
            if (!AnalyseAndWriteSif(t, sif)) return false;
        }
    }
    out.swap(sif);
    return !out.empty();
}

bool HexToSif(const HexCode& code, std::vector<uint8_t>& out) {
    out.clear();
    switch (code.type) {
    case HEX_TYPE_RC5:
        return code.data.size() >= 2 && BuildRC5SIF(code.data[0], code.data[1], out);
    case HEX_TYPE_RC5X:
        return code.data.size() >= 3 && BuildRC5xSIF(code.data[0], code.data[1], code.data[2], out);
    case HEX_TYPE_RC6:
        return code.data.size() >= 2 && BuildRC6SIF(code.data[0], code.data[1], out);
    default:
        if (code.data.size() > kMaxDataWords) return false;
        return HexToSIFGeneric(code, out);
    }
}

}  // namespace raycode
