// ECF container: validation, decoding to HEX, carrier reduction and writing.
#include <algorithm>
#include <cstring>

#include "RayCodeInternal.h"

namespace raycode {

namespace {

// Multi-byte fields in an ECF are stored high byte first, so the bytes 05 23 read as 0x0523 =
// 1315. The caller must know that both bytes lie inside the buffer.
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
// Overwrites two bytes that must already exist at `at`; a value above 0xFFFF would lose its upper
// bits, so callers check the length either before or after the write.
void PutBe16(std::vector<uint8_t>& v, size_t at, size_t value) {
    v[at] = uint8_t((value >> 8) & 0xFF);
    v[at + 1] = uint8_t(value & 0xFF);
}

// One decoded token. A field that the token's kind does not use keeps its zero, so read a field
// only after looking at `kind`.
struct Token {
    char kind = 0;  // f r o t p j l
    // `pos` counts bytes from the start of the stream, the same measure that jump targets use, so
    // the two can be compared directly.
    size_t pos = 0, size = 0;
    uint8_t duty = 0, ref = 0, count = 0;
    uint32_t period = 0;  // 20 ns units
    uint64_t dur = 0;     // 20 ns units (o, t, p)
    uint16_t target = 0;
};

// Splits a stream into tokens: 0, -8 (runs past the stream) or -9 (invalid).
int Tokenise(const uint8_t* s, size_t len, std::vector<Token>& toks) {
    toks.clear();
    size_t i = 0;
    while (i < len) {
        Token t;
        t.pos = i;
        uint8_t b = s[i];
        // The two top bits pick the family: 00 carrier or reference, 01 space or modulated mark,
        // 10 unmodulated pulse. Under 11 just the exact bytes C3 and C4 are known, and another
        // value has no defined size, so the walk cannot go on past it.
        switch (b >> 6) {
        case 0:
            // Bit 5 separates a one-byte reference, whose low five bits are a carrier index from 0
            // to 31, from a three-byte carrier, whose low five bits are the duty in 32nds.
            if (b & 0x20) {
                t.kind = 'r';
                t.size = 1;
                t.ref = b & 0x1F;
            } else {
                t.kind = 'f';
                t.size = 3;
                t.duty = b & 0x1F;
            }
            break;
        case 1:
            t.kind = (b & 0x20) ? 't' : 'o';
            t.size = 3;
            break;
        case 2:
            t.kind = 'p';
            t.size = 2;
            break;
        default:
            if (b == 0xC3) {
                t.kind = 'j';
                t.size = 4;
            } else if (b == 0xC4) {
                t.kind = 'l';
                t.size = 5;
            } else {
                return -9;
            }
        }
        // This must come before the payload is read: the switch below reads up to p[4] and relies
        // on the whole token lying inside the stream. A lone 0x60 as the last byte gives -8 here.
        if (i + t.size > len) return -8;
        const uint8_t* p = s + i;
        switch (t.kind) {
        case 'f': t.period = Be16(p + 1); break;
        case 'o':
        case 't': {
            // A time has 20 bits, four of them in the first byte, and bit 4 scales it by 64. The
            // bytes 60 00 02 mean 2 units (40 ns), while 70 00 02 mean 128 units (2560 ns).
            uint64_t v = uint64_t(p[0] & 0x0F) << 16 | uint64_t(p[1]) << 8 | p[2];
            t.dur = (p[0] & 0x10) ? v * 64 : v;
            break;
        }
        case 'p': t.dur = uint64_t(p[0] & 0x3F) << 8 | p[1]; break;
        case 'j':
            // The second byte of a jump is fixed at 0. The target is stored as read; whether a
            // token starts there is not looked at here but in CheckEcfStream, or by the caller's
            // own search.
            if (p[1] != 0) return -9;
            t.target = Be16(p + 2);
            break;
        case 'l':
            if (p[1] != 1) return -9;
            t.count = p[2];
            t.target = Be16(p + 3);
            break;
        default: break;
        }
        toks.push_back(t);
        i += t.size;
    }
    return 0;
}

constexpr uint64_t kDutyWindow = 25000;  // 500 us in 20 ns units

}  // namespace

// Returns 1 for a valid stream, an empty one included. Otherwise -8 means a token runs past the
// end, -9 a bad layout, -10 a jump or loop to a place where no token starts, -11 a reference to a
// carrier not yet seen, -12 a carrier period that is too short and -13 too much carrier-on time.
int CheckEcfStream(const uint8_t* s, size_t len) {
    // One walk over the stream: validation runs for every code on the
    // compiler's road. A fault of the token layout anywhere comes before a
    // fault of the tokens' meaning; of those, the first in the stream counts.
    struct TimeToken {
        // 32 bits are enough: the longest time is 0xFFFFF * 64 = 67108800 units.
        uint32_t dur;
        char kind;
    };
    // `token` is the index of the jump or loop in the stream, `target` the byte offset it names.
    struct JumpToken {
        uint32_t token;
        uint32_t target;
    };
    // Room for as many tokens as the stream has bytes, kept from call to call.
    struct Room {
        std::vector<uint32_t> starts;
        std::vector<TimeToken> times;
        std::vector<JumpToken> jumps;
    };
    // Old contents are not cleared between calls. The counters nStarts, nTimes and nJumps say
    // which entries belong to this call, so nothing may be read beyond them.
    static thread_local Room room;
    Room& r = room;
    // A token takes at least one byte, so `len` entries suffice and the walk can write without
    // checking for room. The three vectors grow together, which is why testing one of them is
    // enough.
    if (r.starts.size() < len) {
        r.starts.resize(len);
        r.times.resize(len);
        r.jumps.resize(len);
    }
    uint32_t* const starts = r.starts.data();
    TimeToken* const times = r.times.data();
    JumpToken* const jumps = r.jumps.data();
    size_t nStarts = 0, nTimes = 0, nJumps = 0;
    int fault = 0;  // the first fault of meaning
    size_t faultAt = SIZE_MAX;
    // A reference has a five-bit index, so the duties of the first 32 carriers are all it can
    // reach. `carriers` goes on counting beyond that.
    uint8_t duties[32];
    size_t carriers = 0;
    uint8_t duty = 0;
    size_t winStart = 0;  // index into times where the duty window starts
    uint64_t ot = 0;      // o and t durations inside the window
    size_t i = 0;
    // `k` counts tokens and `i` counts bytes. `i` is moved on before the token's meaning is looked
    // at, so the `continue` further down still reaches the next token.
    for (size_t k = 0; i < len; ++k) {
        const uint8_t* p = s + i;
        const uint8_t b = p[0];
        size_t size;
        char kind;
        switch (b >> 6) {
        case 0:
            kind = (b & 0x20) ? 'r' : 'f';
            size = (b & 0x20) ? 1 : 3;
            break;
        case 1:
            kind = (b & 0x20) ? 't' : 'o';
            size = 3;
            break;
        case 2:
            kind = 'p';
            size = 2;
            break;
        default:
            if (b == 0xC3) {
                kind = 'j';
                size = 4;
            } else if (b == 0xC4) {
                kind = 'l';
                size = 5;
            } else {
                return -9;
            }
        }
        if (i + size > len) return -8;
        starts[nStarts++] = uint32_t(i);
        i += size;
        // This test stands before the `continue` so that a bad layout byte late in the stream
        // still overrides a fault of meaning found earlier.
        if ((kind == 'j' && p[1] != 0) || (kind == 'l' && p[1] != 1)) return -9;
        if (fault) continue;  // only layout faults are looked for now
        switch (kind) {
        case 'f': {
            const uint32_t period = Be16(p + 1);
            // 15 units are 300 ns; the stream writers below refuse shorter periods by the same
            // limit.
            if (period < 15) {
                fault = -12;
                faultAt = k;
                break;
            }
            if (carriers < 32) duties[carriers] = b & 0x1F;
            ++carriers;
            duty = b & 0x1F;
            break;
        }
        case 'r':
            // With two carriers seen, the indexes 0 and 1 pass and 2 gives -11. The test also
            // keeps the line below from reading a duty that was never stored.
            if ((b & 0x1F) >= carriers) {
                fault = -11;
                faultAt = k;
                break;
            }
            duty = duties[b & 0x1F];  // a reference restores that carrier's duty
            break;
        case 'j': jumps[nJumps++] = {uint32_t(k), Be16(p + 2)}; break;
        case 'l': jumps[nJumps++] = {uint32_t(k), Be16(p + 3)}; break;
        default: {
            uint32_t dur;
            if (kind == 'p') {
                dur = uint32_t(b & 0x3F) << 8 | p[1];
            } else {
                const uint32_t v = uint32_t(b & 0x0F) << 16 | uint32_t(p[1]) << 8 | p[2];
                dur = (b & 0x10) ? v * 64 : v;
            }
            times[nTimes++] = {dur, kind};
            // Duty-cycle check over a sliding window of time tokens.
            if (kind != 'p') ot += dur;
            // The check waits until spaces and modulated marks in the window add up to more than
            // 500 us. Pulses do not count towards that, so a stream of pulses alone never reaches
            // the check.
            if (ot <= kDutyWindow) break;
            const size_t last = nTimes - 1;
            bool space = false;
            uint64_t on = 0, off = 0;
            // A single space in the window is enough to pass it. Without one, pulses count as
            // fully on and modulated marks by the current carrier's duty, even where a mark was
            // sent under an earlier carrier.
            for (size_t w = winStart; w <= last && !space; ++w) {
                const TimeToken& x = times[w];
                if (x.kind == 'o') space = true;
                else if (x.kind == 'p') on += x.dur;
                else {
                    on += uint64_t(x.dur) * duty / 32;
                    off += x.dur - uint64_t(x.dur) * duty / 32;
                }
            }
            // The limit is 55 per cent on. A lone mark of 26000 units at duty 17 is on for 13812
            // units and passes (1381200 against 1430000); at duty 18 it is on for 14625 and fails
            // (1462500).
            if (!space && 100 * on > 55 * (on + off)) {
                fault = -13;
                faultAt = k;
                break;
            }
            uint64_t moved = 0;
            // Drops tokens from the front until at least 500 us are gone. Subtracting the dropped
            // spaces and marks keeps `ot` equal to their sum from winStart to the current token;
            // without that the unsigned sum would no longer match the window.
            while (winStart <= last && moved < kDutyWindow) {
                const TimeToken& x = times[winStart++];
                moved += x.dur;
                if (x.kind != 'p') ot -= x.dur;
            }
            break;
        }
        }
    }
    // Jumps and loops must land on a token; token starts are ascending.
    for (size_t n = 0; n < nJumps; ++n) {
        if (jumps[n].token > faultAt) break;
        // The starts were collected in stream order, so a binary search works. Targets may lie
        // ahead or behind, but the offset just past the last token is not a start and gives -10.
        const uint32_t* it = std::lower_bound(starts, starts + nStarts, jumps[n].target);
        if (it == starts + nStarts || *it != jumps[n].target) return -10;
    }
    // A bad jump that stands before the fault has already returned -10 above, so the first fault
    // in stream order is the one reported.
    return fault ? fault : 1;
}

namespace {

// Holds offsets into the ECF, not pointers, so it is of use only together with the bytes it was
// made from. A sub-section's `at` and `len` cover its stream without the three-byte head.
struct Layout {
    size_t mainAt = 0;
    struct Sub {
        size_t at, len;
        uint8_t kind;
    };
    std::vector<Sub> subs;
};

// The length field must match the buffer exactly, neither shorter nor longer. The main stream may
// start right at the end, which makes it empty. Bytes 0 and 1 take no part in the test.
bool HeaderOk(const uint8_t* e, size_t len) {
    if (!e || len < 8) return false;
    size_t total = Be16(e + 2), main = Be16(e + 6);
    return total == len && main >= 8 && main <= total && e[4] == 1 && e[5] == 0;
}

// Walks the sub-sections; each must have a head and end at or before the main stream.
bool Walk(const uint8_t* e, size_t len, Layout& l) {
    if (!HeaderOk(e, len)) return false;
    l.mainAt = Be16(e + 6);
    l.subs.clear();
    size_t pos = 8;
    while (pos < l.mainAt) {
        if (pos + 3 > l.mainAt) return false;
        size_t slen = Be16(e + pos);
        // The stored length includes the head, so 3 is the smallest value; it also guarantees that
        // `pos` moves on and the loop ends. With the main stream at 21, a sub-section of length 13
        // at 8 fits exactly and holds 10 stream bytes from offset 11.
        if (slen < 3 || pos + slen > l.mainAt) return false;
        l.subs.push_back({pos + 3, slen - 3, e[pos + 2]});
        pos += slen;
    }
    return true;
}

}  // namespace

// Checks the main stream first and then sub-section kinds 1 to 3, so with several faults the main
// stream's code is returned.
int VKQ_ValidateECF(const uint8_t* e, size_t len) {
    Layout l;
    if (!Walk(e, len, l)) return kEcfHeaderFault;
    int r = CheckEcfStream(e + l.mainAt, len - l.mainAt);
    if (r != 1) return r;
    // The order is by kind and not by place in the file, and the `break` stops after the first
    // sub-section of a kind.
    for (uint8_t kind = 1; kind <= 3; ++kind) {
        for (const auto& s : l.subs) {
            if (s.kind != kind) continue;
            r = CheckEcfStream(e + s.at, s.len);
            if (r != 1) return r;
            break;
        }
    }
    return 1;
}

// Converts one stream of the ECF into a timing code. Successive calls step through the variants by
// the shared counter, so the same bytes can give a different code on the next call.
int DecodeEcf(const uint8_t* e, size_t len, HexCode& out) {
    Layout l;
    if (!Walk(e, len, l)) return kEcfHeaderFault;
    size_t variants;
    if (l.subs.empty()) variants = 1;
    else if (l.subs.size() == 1) variants = 2;
    else if (l.subs.size() == 3) variants = 4;
    else return kEcfHeaderFault;
    // Variant 0 is the main stream, the others are sub-section kinds. With three sub-sections a
    // counter of 5 gives 5 % 4 = 1, so kind 1 is decoded. The counter moves on even if the
    // decoding fails later.
    uint8_t kind = uint8_t(St().ecfVariant % variants);
    ++St().ecfVariant;
    const uint8_t* s = e + l.mainAt;
    size_t slen = len - l.mainAt;
    if (kind != 0) {
        // The number of sub-sections does not prove which kinds they are, so the wanted one is
        // looked up by its kind byte.
        auto it = std::find_if(l.subs.begin(), l.subs.end(), [&](const Layout::Sub& x) { return x.kind == kind; });
        if (it == l.subs.end()) return kEcfHeaderFault;
        s = e + it->at;
        slen = it->len;
    }
    std::vector<Token> toks;
    if (Tokenise(s, slen, toks) != 0) return 85;
    // Durations in quarter nanoseconds so that the HEX unit (241.25 ns) is whole.
    std::vector<int64_t> words;
    // The part of a carrier period in which the carrier is off. It is added to marks and taken
    // from spaces, which leaves the sum of a pair unchanged.
    int64_t corr = 0;
    uint32_t cw = 0;
    bool modulated = false, unmod = false;
    uint64_t pValue = 0;
    int result = 1;
    bool jSeen = false;
    size_t onceWords = SIZE_MAX;
    // For each token, how many words existed when it was reached. A jump uses this to turn the
    // token it targets into the place where the repeat begins.
    std::vector<size_t> wordsAt(toks.size());
    for (size_t k = 0; k < toks.size() && result == 1; ++k) {
        const Token& t = toks[k];
        wordsAt[k] = words.size();
        // Adds a time to `words`, which alternates mark and space and starts with a mark, so an
        // odd size means that the last word is a mark. It returns false with `result` set to 96 or
        // 97, or with `result` still 1 when a space is too short.
        auto timeWord = [&](bool mark, int64_t q) -> bool {
            bool lastIsMark = words.size() % 2 == 1;
            if (words.empty() && !mark) return true;  // nothing before the first mark
            // A time of the same sort as the last one extends it, which is how long times split
            // over several tokens come together again. `corr` is not applied here, since it went
            // in when the word was made.
            if (!words.empty() && lastIsMark == mark) {
                words.back() += q;
                return true;
            }
            // After the jump a time may still extend the last word, but a new word would lie
            // outside the repeat.
            if (jSeen) {
                result = 97;
                return false;
            }
            // At 511 words the last one is a mark, and the closing zero space added after the loop
            // brings the total to 512.
            if (words.size() >= 511) {
                result = 96;
                return false;
            }
            if (mark) {
                words.push_back(q + corr);
            } else {
                // A space shorter than the correction would turn negative; the caller answers with
                // 71.
                if (q < corr) return false;
                words.push_back(q - corr);
            }
            return true;
        };
        switch (t.kind) {
        case 'f': {
            if (unmod) return 71;
            // The period in quarter nanoseconds divided by the HEX unit, rounded. A period of 1315
            // units gives (105200 + 482) / 965 = 109.
            uint32_t w = uint32_t((uint64_t(t.period) * 80 + 965 / 2) / 965);
            if (w == 0) return 71;
            if (!modulated) {
                modulated = true;
                cw = w;
                // For carrier word 109 and duty 10 this is 105185 * 22 / 32 = 72314 quarter
                // nanoseconds. The first carrier sets it; a later one must round to the same
                // carrier word and changes nothing.
                corr = int64_t(cw) * 965 * (32 - t.duty) / 32;
            } else if (w != cw) {
                return 71;
            }
            break;
        }
        case 'r': return 82;
        case 't':
            if (!modulated) return 71;
            if (!timeWord(true, int64_t(t.dur) * 80)) {
                if (result == 1) return 71;
            }
            break;
        case 'o':
            // Before the first carrier or pulse a space has nothing to follow, so it is skipped.
            if (!modulated && !unmod) break;
            if (!timeWord(false, int64_t(t.dur) * 80)) {
                if (result == 1) return 71;
            }
            break;
        case 'p':
            if (modulated) return 71;
            // The first pulse fixes the length that the later ones must match. The carrier word 13
            // makes a time unit of 13 * 965 = 12545 quarter nanoseconds.
            if (!unmod) {
                unmod = true;
                cw = 13;
                pValue = t.dur;
            } else if (t.dur != pValue) {
                return 71;
            }
            if (!timeWord(true, int64_t(t.dur) * 80)) {
                if (result == 1) return 71;
            }
            break;
        case 'j': {
            jSeen = true;
            size_t at = SIZE_MAX;
            // The jump must hit the start of a token that is not behind the jump itself, because a
            // repeat can only take in words already read.
            for (size_t m = 0; m < toks.size(); ++m)
                if (toks[m].pos == t.target) at = m;
            if (at == SIZE_MAX || at > k) return 71;
            onceWords = wordsAt[at];
            // The repeat must start with a mark, hence at an even word. With 34 words before the
            // target, the code gets 17 pairs to send once.
            if (onceWords > words.size() || onceWords % 2) return 71;
            break;
        }
        case 'l': break;
        default: return 85;
        }
    }
    if (cw == 0 || words.empty()) return 71;
    if (words.size() % 2) words.push_back(0);
    // Without a jump the whole code belongs to the once part and `repeat` becomes 0.
    if (onceWords == SIZE_MAX) onceWords = words.size();
    out.type = unmod ? HEX_TYPE_UNMODULATED : HEX_TYPE_MODULATED;
    out.carrier = uint16_t(cw);
    out.data.clear();
    const int64_t unit = int64_t(cw) * 965;
    for (int64_t q : words) {
        // Rounds to whole carrier periods. A mark of 28000 units at carrier word 109 and duty 10
        // is 2240000 + 72314 quarter nanoseconds, which gives 22; without the correction it would
        // round to 21.
        int64_t w = (q + unit / 2) / unit;
        if (w < 0 || w > 0xFFFF) return 71;
        out.data.push_back(uint16_t(w));
    }
    out.once = uint16_t(onceWords / 2);
    out.repeat = uint16_t((words.size() - onceWords) / 2);
    if (out.repeat > 0)
        RecogniseProtocol(out);
    else
        CleanupCode(out, kCleanupLevels[0], true);
    // With 96 or 97 `out` has been filled too, from the words read before the limit or the time
    // after the jump ended the loop.
    return result;
}

namespace {

constexpr size_t kMaxEcfBytes = 0xFFFF;  // the length fields are 16 bits

// Stream buffers that hold the longest stream the length fields allow, made
// once per thread: a stream is written with no room check but the length limit.
uint8_t* StreamBuffer(size_t which) {
    // A buffer gets its size once, so pointers to it stay good while the thread lives. The next
    // stream written to the same slot on that thread overwrites the last.
    static thread_local std::vector<uint8_t> buffers[3];
    std::vector<uint8_t>& b = buffers[which];
    if (b.empty()) b.resize(kMaxEcfBytes + 8);
    return b.data();
}
// The main and the alternate stream have slots of their own because both must exist until PutEcf
// has copied them.
enum : size_t { MAIN_STREAM = 0, ALTERNATE_STREAM = 1, SINGLE_TIME = 2 };

// Token writer over a stream buffer.
struct TokenWriter {
    uint8_t* s;
    size_t w = 0;
    // Limits the stream alone to 65535 bytes. The header and sub-sections are added later, so the
    // total is tested again when the ECF is put together.
    bool Room(size_t need) const { return w + need <= kMaxEcfBytes; }
    // Writes without a check: the caller must have asked Room(3), or have room by its own
    // reckoning.
    void Put3(uint8_t a, uint8_t b, uint8_t c) {
        s[w] = a;
        s[w + 1] = b;
        s[w + 2] = c;
        w += 3;
    }
    // One time as tokens of the given letter (o, t or p); long times as L
    // tokens of 1280 ns (several when one cannot hold them) plus the remainder.
    bool Time(char letter, uint64_t ns) {
        const uint64_t count = (ns + 10) / 20;
        if (letter == 'p') {
            // The common case of one token. A count of exactly 0x3FFF takes the path below, where
            // it still ends up as one token.
            if (count < 0x3FFF) {
                if (!Room(2)) return false;
                s[w] = uint8_t(0x80 | (count >> 8));
                s[w + 1] = uint8_t(count & 0xFF);
                w += 2;
                return true;
            }
            // A p token holds 14 bits: longer pulses take several.
            uint64_t tokens = count / 0x3FFF + 1;
            // A full 400 us pulse is 20000 units and becomes tokens of 16383 and 3617. The count
            // is capped before it is doubled so that a huge time cannot overflow the room check.
            if (tokens > kMaxEcfBytes / 2 || !Room(size_t(2 * tokens))) return false;
            uint64_t units = count;
            do {
                uint64_t part = std::min<uint64_t>(units, 0x3FFF);
                s[w] = uint8_t(0x80 | ((part >> 8) & 0x3F));
                s[w + 1] = uint8_t(part & 0xFF);
                w += 2;
                units -= part;
            } while (units > 0);
            return true;
        }
        const uint8_t base = letter == 't' ? 0x60 : 0x40;
        // One plain token reaches 0xFFFFF units, just under 21 ms.
        if (count <= 0xFFFFF) {
            if (!Room(3)) return false;
            Put3(uint8_t(base | (count >> 16)), uint8_t((count >> 8) & 0xFF), uint8_t(count & 0xFF));
            return true;
        }
        // For 30 ms this gives 23437 long units of 1280 ns, and the remaining 640 ns become a
        // plain token of 32 units. The extra 2 in the token count covers a partly filled long
        // token and that remainder.
        uint64_t longs = ns / 1280;
        uint64_t tokens = longs / 0xFFFFF + 2;
        if (tokens > kMaxEcfBytes / 3 || !Room(size_t(3 * tokens))) return false;
        while (longs > 0) {
            uint64_t part = std::min<uint64_t>(longs, 0xFFFFF);
            Put3(uint8_t(base | 0x10 | ((part >> 16) & 0x0F)), uint8_t((part >> 8) & 0xFF), uint8_t(part & 0xFF));
            longs -= part;
        }
        // The remainder token is written even when it is zero, and at most it holds 64 units.
        uint64_t rest = (ns % 1280 + 10) / 20;
        Put3(uint8_t(base | ((rest >> 16) & 0x0F)), uint8_t((rest >> 8) & 0xFF), uint8_t(rest & 0xFF));
        return true;
    }
    // The jump back to the repeated part.
    bool Jump(size_t repeatAt) {
        // The target is a byte offset from the start of the stream. A start that was never set is
        // SIZE_MAX and is refused here too.
        if (repeatAt > 0xFFFF || !Room(4)) return false;
        s[w] = 0xC3;
        s[w + 1] = 0x00;
        s[w + 2] = uint8_t(repeatAt >> 8);
        s[w + 3] = uint8_t(repeatAt & 0xFF);
        w += 4;
        return true;
    }
};

// Replaces the contents of `s`; if the time cannot be written, `s` stays as it was. It uses its
// own slot, so a stream being built in another one is not disturbed.
void PutTime(std::vector<uint8_t>& s, char letter, uint64_t ns) {
    TokenWriter tw{StreamBuffer(SINGLE_TIME)};
    if (tw.Time(letter, ns)) s.assign(tw.s, tw.s + tw.w);
}

// A frame's stream; its length in `len`.
bool WriteStream(const Frame& f, uint8_t* buffer, size_t& len) {
    // Marks and spaces are told apart by the index over both parts together. The once part
    // therefore needs an even number of entries for the repeat to begin with a mark.
    const size_t onceCount = f.once.size(), count = onceCount + f.repeat.size();
    TokenWriter tw{buffer};
    // The carrier is written again at the start of every stream: a stream
    // must stand on its own.
    uint32_t lastCarrier = 0;
    size_t repeatAt = SIZE_MAX;
    int64_t carry = 0;  // a mark's rounding to whole carrier periods, owed to the next space
    for (size_t i = 0; i < count; ++i) {
        // Taken before the mark's carrier token, so a carrier written at this point is sent again
        // on each pass of the repeat. With no once part this is offset 0.
        if (i == onceCount) repeatAt = tw.w;
        const TimeEntry& e = i < onceCount ? f.once[i] : f.repeat[i - onceCount];
        uint64_t ns = uint64_t(e.time) * 1000;
        bool ok;
        if (i % 2 == 1) {
            int64_t sp = int64_t(ns) + carry;
            carry = 0;
            ok = tw.Time('o', sp > 0 ? uint64_t(sp) : 0);
        } else if (e.duty == 100 || !e.carrier) {
            ok = tw.Time('p', ns);
        } else {
            // Modulated marks last whole carrier periods; the rest goes to the space.
            const uint64_t p = e.carrier;
            // Counts periods with the exact carrier but writes them with the period rounded to 20
            // ns. For a carrier of 26316 ns and a mark of 560000 ns that is 21 * 26320 = 552720,
            // and the next space is made 7280 ns longer.
            const uint64_t q = (ns + p / 2) / p * ((p + 10) / 20) * 20;
            carry = int64_t(ns) - int64_t(q);
            if (e.carrier != lastCarrier) {
                uint64_t period = (p + 10) / 20;
                // Below 15 units CheckEcfStream would answer -12, and above 0xFFFF the period does
                // not fit its field.
                if (period < 15 || period > 0xFFFF || !tw.Room(3)) return false;
                // A duty of 33 per cent gives (1056 + 16) / 100 = 10. The cap at 31 keeps the
                // value inside five bits; a 32 would set bit 5 and turn the token into a
                // reference.
                uint32_t duty = std::min<uint32_t>((uint32_t(e.duty) * 32 + 16) / 100, 31);
                tw.Put3(uint8_t(duty), uint8_t(period >> 8), uint8_t(period & 0xFF));
                lastCarrier = e.carrier;
            }
            ok = tw.Time('t', q);
        }
        if (!ok) return false;
    }
    // `len` is set only after the jump has been written, so on false the caller must not use it.
    if (!f.repeat.empty() && !tw.Jump(repeatAt)) return false;
    len = tw.w;
    return true;
}

// The stream of a timing code written straight from its words: the same
// tokens as the code's frame (BuildFrame with the ECF parameters) gives
// WriteStream, without the frame in between.
bool WriteTimingStream(const HexCode& t, uint8_t* buffer, size_t& len) {
    const bool modulated = t.type == HEX_TYPE_MODULATED;
    // The length of one carrier period, or of one pulse-code time unit, in nanoseconds.
    const uint64_t step = uint64_t(t.carrier) * uint64_t(kEcfParams.sub[modulated ? 1 : 2].unit);
    const size_t count = t.data.size(), onceCount = std::min(2 * size_t(t.once), count);
    const uint16_t* words = t.data.data();
    TokenWriter tw{buffer};
    // Marks are whole carrier periods of a modulated code, else pulses.
    const uint64_t p = modulated ? uint32_t(step) : 0;
    // A code that is all repeat jumps back to the stream's start, before the carrier.
    size_t repeatAt = onceCount == 0 ? 0 : SIZE_MAX;
    if (p != 0 && count > 0) {
        // The carrier token goes before the first mark.
        const uint64_t period = (p + 10) / 20;
        if (period < 15 || period > 0xFFFF) return false;
        // The carrier's duty is the frame's 33 per cent in 32nds.
        tw.Put3(uint8_t(std::min<uint32_t>((33u * 32 + 16) / 100, 31)), uint8_t(period >> 8), uint8_t(period & 0xFF));
    }
    // The period as the carrier token states it, in whole 20 ns units, so that marks are whole
    // multiples of what is really sent.
    const uint64_t periodNs = (p + 10) / 20 * 20;
    // Marks are counted in carrier periods: the same divisor for every mark.
    const Divider periods(p != 0 ? p : 1);
    int64_t carry = 0;
    for (size_t i = 0; i < count; ++i) {
        // When everything repeats, the start is already set to 0, ahead of the carrier; taking it
        // here would put it behind the carrier token.
        if (i == onceCount && i > 0) repeatAt = tw.w;
        // Rounds to whole microseconds first, as a frame's times are. With a step of 26300 ns a
        // word of 22 gives 578600 and so 579000 ns; leaving this out would make the tokens differ
        // from WriteStream's.
        const uint64_t ns = (uint64_t(words[i]) * step + 500) / 1000 * 1000;
        bool ok;
        if (i % 2 == 1) {
            const int64_t sp = int64_t(ns) + carry;
            carry = 0;
            const uint64_t spNs = sp > 0 ? uint64_t(sp) : 0;
            const uint64_t units = (spNs + 10) / 20;
            // Most of Time's work is skipped for a space that fits one token. Longer spaces, or a
            // full buffer, fall through to Time, which splits or refuses them.
            if (units <= 0xFFFFF && tw.Room(3)) {
                tw.Put3(uint8_t(0x40 | (units >> 16)), uint8_t((units >> 8) & 0xFF), uint8_t(units & 0xFF));
                continue;
            }
            ok = tw.Time('o', spNs);
        } else if (p == 0) {
            ok = tw.Time('p', ns);
        } else {
            const uint64_t q = periods(ns + p / 2) * periodNs;
            carry = int64_t(ns) - int64_t(q);
            ok = tw.Time('t', q);
        }
        if (!ok) return false;
    }
    if (onceCount < count && !tw.Jump(repeatAt)) return false;
    len = tw.w;
    return true;
}

// Lays out an ECF: header, the alternate frame's stream as sub-section 1
// when there is one, then the main stream.
bool PutEcf(const uint8_t* mainStream, size_t mainLen, const uint8_t* altStream, size_t altLen,
            std::vector<uint8_t>& out) {
    // The main stream follows the 8-byte header directly, or comes after the alternate stream and
    // its three-byte head.
    const size_t mainAt = altStream ? 8 + 3 + altLen : 8;
    const size_t total = mainAt + mainLen;
    if (altStream && altLen + 3 > 0xFFFF) return false;
    if (total > 0xFFFF) return false;
    // Both length checks come before this, so a refused ECF leaves `out` untouched.
    out.resize(total);
    uint8_t* e = out.data();
    e[0] = e[1] = 0xFF;
    e[2] = uint8_t(total >> 8);
    e[3] = uint8_t(total & 0xFF);
    e[4] = 1;
    e[5] = 0;
    e[6] = uint8_t(mainAt >> 8);
    e[7] = uint8_t(mainAt & 0xFF);
    if (altStream) {
        e[8] = uint8_t((altLen + 3) >> 8);
        e[9] = uint8_t((altLen + 3) & 0xFF);
        e[10] = 1;
        std::memcpy(e + 11, altStream, altLen);
    }
    std::memcpy(e + mainAt, mainStream, mainLen);
    return true;
}

// ECF of one or two timing codes (the second the toggled variant).
bool WriteTimingEcf(const HexCode& main, const HexCode* alternate, std::vector<uint8_t>& out) {
    // The alternate is written first but into its own slot, so writing the main stream does not
    // disturb it.
    uint8_t* a = StreamBuffer(ALTERNATE_STREAM);
    size_t altLen = 0;
    if (alternate && !WriteTimingStream(*alternate, a, altLen)) return false;
    uint8_t* m = StreamBuffer(MAIN_STREAM);
    size_t mainLen = 0;
    if (!WriteTimingStream(main, m, mainLen)) return false;
    return PutEcf(m, mainLen, alternate ? a : nullptr, altLen, out);
}

}  // namespace

// Frame 0 becomes the main stream and frames 1 to 3 become sub-sections of those kinds, placed
// ahead of it. `out` is rebuilt from the start, so after false it may hold a partial ECF.
bool WriteEcf(const std::vector<Frame>& frames, std::vector<uint8_t>& out) {
    if (frames.empty() || frames.size() > 4) return false;
    out.assign(8, 0);
    out[0] = out[1] = 0xFF;
    out[4] = 1;
    // One buffer serves all the frames, because each stream is copied into `out` before the next
    // one is written.
    uint8_t* s = StreamBuffer(ALTERNATE_STREAM);
    size_t len = 0;
    for (size_t k = 1; k < frames.size(); ++k) {
        if (!WriteStream(frames[k], s, len)) return false;
        size_t at = out.size();
        out.resize(at + 3);
        if (len + 3 > 0xFFFF) return false;
        PutBe16(out, at, len + 3);
        out[at + 2] = uint8_t(k);
        out.insert(out.end(), s, s + len);
    }
    size_t mainAt = out.size();
    if (!WriteStream(frames[0], s, len)) return false;
    out.insert(out.end(), s, s + len);
    if (out.size() > 0xFFFF || mainAt > 0xFFFF) return false;
    // The total length and the start of the main stream are known only now; until here the header
    // held zeros in their place.
    PutBe16(out, 2, out.size());
    PutBe16(out, 6, mainAt);
    return true;
}

bool HexToEcf(const HexCode& code, std::vector<uint8_t>& out) {
    if (code.IsTiming()) {
        // A timing code is its own expansion, the same every time: one frame.
        if (size_t(code.once) + code.repeat > kMaxPairs || code.data.size() != 2 * (size_t(code.once) + code.repeat))
            return false;
        return WriteTimingEcf(code, nullptr, out);
    }
    // Reused between calls: this runs for every code on the compiler's road.
    static thread_local HexCode t1, t2;
    if (!ExpandProtocolCode(code, t1)) return false;
    // A code without toggle expands to the same frame again.
    if (!ExpansionToggles(code.type)) return WriteTimingEcf(t1, nullptr, out);
    // The second expansion sees the toggle that the first one moved on. For RC5 and RC6 two
    // expansions also bring its lowest bit back to where it was.
    if (!ExpandProtocolCode(code, t2)) return false;
    return WriteTimingEcf(t1, FramesDiffer(t1, t2, kFrameTolerance) ? &t2 : nullptr, out);
}

// Both steps, SIF to HEX and the expansion, run twice, so that a change in either result shows up
// as a second frame. The toggle test of HexToEcf is not used here.
bool SifToEcf(const uint8_t* sif, size_t len, std::vector<uint8_t>& out) {
    HexCode h1, h2, t1, t2;
    if (!SifToHex(sif, len, h1) || !ExpandProtocolCode(h1, t1)) return false;
    if (!SifToHex(sif, len, h2) || !ExpandProtocolCode(h2, t2)) return false;
    return WriteTimingEcf(t1, FramesDiffer(t1, t2, kFrameTolerance) ? &t2 : nullptr, out);
}
// ------------------------------------------------------------ carrier reduction

namespace {

// An output token on its way through the carrier reduction. Its final offset is unknown until all
// tokens have been chosen.
struct RTok {
    Token t;
    std::vector<uint8_t> raw;  // bytes when unchanged
    // Indexes of the input tokens that this one stands for. They are needed to find where an old
    // jump target has moved to.
    std::vector<size_t> origins;
};

// `s` must be the stream the token was read from, since the bytes are copied from the token's
// position there.
void Emit(std::vector<RTok>& out, const Token& t, const uint8_t* s, std::vector<size_t> origins) {
    RTok r;
    r.t = t;
    r.raw.assign(s + t.pos, s + t.pos + t.size);
    r.origins = std::move(origins);
    out.push_back(std::move(r));
}

}  // namespace

// Brings the main stream down to one kind of carrier. It returns 1 also when nothing had to
// change; on an error `ecf` is left as it was, because the new bytes are swapped in at the very
// end. Sub-sections are copied as they stand.
int ReduceEcfCarrier(std::vector<uint8_t>& ecf) {
    if (!HeaderOk(ecf.data(), ecf.size())) return kEcfHeaderFault;
    const size_t mainAt = Be16(ecf.data() + 6);
    const uint8_t* s = ecf.data() + mainAt;
    const size_t slen = ecf.size() - mainAt;
    std::vector<Token> toks;
    if (Tokenise(s, slen, toks) != 0) return 85;
    bool hasP = false, hasF = false;
    std::vector<uint32_t> periods;
    for (const Token& t : toks) {
        if (t.kind == 'r') return 82;
        if (t.kind == 'p') hasP = true;
        if (t.kind == 'f') {
            hasF = true;
            if (std::find(periods.begin(), periods.end(), t.period) == periods.end()) periods.push_back(t.period);
        }
    }
    // Class 4 mixes pulses with a carrier, 3 has several different periods, 2 has pulses alone,
    // and 1 has at most one period. The last two need no reduction.
    int cls = (hasP && hasF) ? 4 : hasP ? 2 : periods.size() > 1 ? 3 : 1;
    if (cls == 1 || cls == 2) return 1;
    std::vector<RTok> out;
    if (cls == 3) {
        uint32_t running = 0;
        bool first = true;
        for (const Token& t : toks) {
            if (t.kind != 'f') continue;
            if (first) {
                running = t.period;
                first = false;
                continue;
            }
            uint32_t larger = std::max(running, t.period);
            uint32_t diff = running > t.period ? running - t.period : t.period - running;
            // Periods merge while they differ by at most 10 per cent of the larger. 1315 and 1389
            // differ by 74 and merge; 1000 and 1200 differ by 200, above the limit of 120.
            if (10ull * larger < 100ull * diff) return 1;  // one does not merge: left as it is
            // The mean is taken step by step, so later carriers weigh more: 1000, 1100, 1000 gives
            // 1050 and then 1025.
            running = (running + t.period) / 2;
        }
        bool firstF = true;
        for (size_t k = 0; k < toks.size(); ++k) {
            const Token& t = toks[k];
            if (t.kind == 'f') {
                // Later carrier tokens are left out, as the first one now holds for the whole
                // stream. Its duty byte is kept and only the two period bytes are replaced.
                if (!firstF) continue;
                firstF = false;
                Emit(out, t, s, {k});
                out.back().raw[1] = uint8_t(running >> 8);
                out.back().raw[2] = uint8_t(running & 0xFF);
                continue;
            }
            Emit(out, t, s, {k});
        }
    } else {
        // Class 4, first pass: a short pulse and space before a mark join the mark.
        std::vector<RTok> pass;
        // Indexes of a pulse and the space after it that wait for the next token, -1 for none. A
        // space is held only together with a pulse.
        int heldP = -1, heldS = -1;
        uint64_t carrierNs = 0;
        // Sends out what is held, pulse before space, so the input order is kept. It must run
        // before anything else is emitted that does not absorb the held pair.
        auto flush = [&]() {
            if (heldP >= 0) Emit(pass, toks[size_t(heldP)], s, {size_t(heldP)});
            if (heldS >= 0) Emit(pass, toks[size_t(heldS)], s, {size_t(heldS)});
            heldP = heldS = -1;
        };
        for (size_t k = 0; k < toks.size(); ++k) {
            const Token& t = toks[k];
            switch (t.kind) {
            case 'p':
                flush();
                heldP = int(k);
                break;
            case 'o':
                // A pulse of 500 units and a space of 800 make 26000 ns and are held. A pair of
                // 55555 ns or more goes out unchanged.
                if (heldP >= 0 && heldS < 0 && (toks[size_t(heldP)].dur + t.dur) * 20 < 55555) {
                    heldS = int(k);
                } else {
                    flush();
                    Emit(pass, t, s, {k});
                }
                break;
            case 't':
                if (heldP >= 0 && heldS >= 0) {
                    uint64_t ps = (toks[size_t(heldP)].dur + toks[size_t(heldS)].dur) * 20;
                    // The pair joins the mark if it is shorter than 1.1 carrier periods. With a
                    // period of 1315 units (26300 ns) the limit is 28930 ns, so the 26000 ns pair
                    // above joins. Before the first carrier there is nothing to compare with.
                    if (carrierNs && ps < carrierNs + carrierNs * 10 / 100) {
                        Token m = t;
                        m.dur = toks[size_t(heldP)].dur + toks[size_t(heldS)].dur + t.dur;
                        RTok r;
                        r.t = m;
                        // The longer mark is encoded anew, since it may no longer fit the form of
                        // the old token.
                        PutTime(r.raw, 't', m.dur * 20);
                        // With all three origins listed, a jump to the pulse, the space or the
                        // mark lands on the joined mark.
                        r.origins = {size_t(heldP), size_t(heldS), k};
                        pass.push_back(std::move(r));
                        heldP = heldS = -1;
                        break;
                    }
                }
                flush();
                Emit(pass, t, s, {k});
                break;
            case 'f':
                flush();
                carrierNs = uint64_t(t.period) * 20;
                Emit(pass, t, s, {k});
                break;
            case 'j':
            case 'l':
                flush();
                Emit(pass, t, s, {k});
                break;
            default: return 85;
            }
        }
        // A pulse or pair at the end of the stream is still held here and would otherwise be lost.
        flush();
        // Second pass: short unmodulated pulses are dropped.
        for (RTok& r : pass)
            if (!(r.t.kind == 'p' && r.t.dur * 20 <= 30000)) out.push_back(std::move(r));
    }
    // Lay the tokens out and move the j and l positions with their tokens.
    std::vector<size_t> newPos(toks.size(), SIZE_MAX);
    size_t pos = 0;
    std::vector<size_t> outPos(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        outPos[i] = pos;
        for (size_t o : out[i].origins) newPos[o] = pos;
        pos += out[i].raw.size();
    }
    // A dropped token takes the new place of the token after it, or the end of the stream if none
    // follows. Going backwards settles runs of dropped tokens in one pass. If the tokens stood at
    // 0, 3, 6 and 9 and the one at 6 was dropped, old targets 6 and 9 both become 6.
    for (size_t k = toks.size(); k-- > 0;)
        if (newPos[k] == SIZE_MAX) newPos[k] = (k + 1 < toks.size()) ? newPos[k + 1] : pos;
    std::vector<uint8_t> stream;
    for (RTok& r : out) {
        if (r.t.kind == 'j' || r.t.kind == 'l') {
            size_t target = SIZE_MAX;
            for (size_t k = 0; k < toks.size(); ++k)
                if (toks[k].pos == r.t.target) target = newPos[k];
            if (target == SIZE_MAX || target > 0xFFFF) return 85;
            // The target sits one byte later in a loop, behind its count.
            size_t at = r.t.kind == 'j' ? 2 : 3;
            r.raw[at] = uint8_t(target >> 8);
            r.raw[at + 1] = uint8_t(target & 0xFF);
        }
        stream.insert(stream.end(), r.raw.begin(), r.raw.end());
    }
    // Tokens have been joined, dropped and moved, so the result must pass the full check before it
    // may replace the input.
    if (CheckEcfStream(stream.data(), stream.size()) != 1) return 85;
    std::vector<uint8_t> result(ecf.begin(), ecf.begin() + long(mainAt));
    result.insert(result.end(), stream.begin(), stream.end());
    if (result.size() > 0xFFFF) return 85;
    // The start of the main stream has not moved, so the total length is the one header field to
    // renew.
    PutBe16(result, 2, result.size());
    ecf.swap(result);
    return 1;
}

}  // namespace raycode
