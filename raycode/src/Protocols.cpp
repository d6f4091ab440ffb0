// Table of IR protocols, symbol decoding, pattern matching and symbol codes.
#include <cstdlib>
#include <cstring>

#include "RayCodeInternal.h"

namespace raycode {

namespace {
// Added to a duration's magnitude as a flag: -115746 is a gap of 15746 that carries the marker. In
// TryFit a marked last duration swallows the whole remaining word however long it is.
constexpr int32_t kMarker = 100000;

// The rows differ only in the mark length m. Gaps run from long to short because DecodeSymbols
// takes the first symbol that fits: a gap of 2788 tried against '1' first would fit 1350 and leave
// 1438 over.
#define SYMS_BO(m)                                                                                       \
    {{'R', {m, -115746}}, {'5', {m, -7104}}, {'4', {m, -5666}}, {'3', {m, -4227}}, {'2', {m, -2788}}, \
     {'1', {m, -1350}}}
// Where marks are equal the longer gap stands first, since a short last gap would also fit the
// beginning of a longer one.
#define SYMS_EH                                                                                         \
    {{'r', {252, -13435}}, {'a', {252, -252}}, {'e', {252, -126}}, {'t', {126, -13435}}, {'s', {126, -628}}, \
     {'b', {126, -378}}, {'c', {126, -252}}, {'d', {126, -126}}}
// The symbols a to d each last 104 units in total, for example 68 + 36 or 54 + 18 + 14 + 18. They
// begin with a gap, which joins on to the mark that ends the symbol before.
#define SYMS_GRUNDIG                                                                            \
    {{'P', {25, -90, 40}}, {'a', {-68, 36}}, {'b', {-54, 18, -14, 18}}, {'c', {-34, 18, -34, 18}}, \
     {'d', {-14, 18, -54, 18}}, {'r', {-2044}}}
#define SYMS_CROWN {{'R', {6, -2113}}, {'S', {6, -1627}}, {'2', {6, -282}}, {'1', {6, -187}}}
#define SYMS_RC6A {{'H', {96, -32}}, {'t', {-32, 32}}, {'0', {-16, 16}}, {'1', {16, -16}}, {'R', {-2508}}}
}  // namespace

// name, pattern, layout, layout type, flags, id, carrier, first, symbols, alternates, tolerance, symbols
const IrProtocol kProtocols[24] = {
    {"rc5", "|1[01]{01}[01]%11R", "{4-8}{!2,9-14}", 0x5000, 0, 0, 115, 2, 3, 0, 10,
     {{'R', {-3232}}, {'0', {32, -32}}, {'1', {-32, 32}}}},
    {"rc6m0", "|H1000{tT}[01]%16R", "{7-14}{15-22}", 0x6000, 0, 1, 115, 0, 6, 0, 10,
     {{'H', {96, -32}}, {'T', {32, -32}}, {'t', {-32, 32}}, {'0', {-16, 16}}, {'1', {16, -16}}, {'R', {-3008}}}},
    {"rc5e", "|1[01]{01}[01]%5S[01]%12R", "{4-8}{!2,10-15}{16-21}", 0x5001, 0, 2, 115, 3, 4, 0, 10,
     {{'R', {-2720}}, {'S', {-128}}, {'0', {32, -32}}, {'1', {-32, 32}}}},
    {"b&o", "115[1234]*R?|<3[12345]*", nullptr, 0, 0, 3, -9, 5, 6, 0, 20, SYMS_BO(91)},
    {"kenwood", "s$[01]%32e|rp", nullptr, 0, 0, 4, -9, 2, 6, 1, 20,
     {{'p', {259, -44289}}, {'e', {259, -18389}}, {'s', {259, -5957}}, {'r', {4112, -1036}}, {'0', {259, -777}},
      {'1', {259, -259}}, {'s', {4112, -2078}}}},
    {"pioneer", "o$[01]%32[RSTUo]|r[01rRSTUo]*", nullptr, 0, 0, 5, -4, 4, 8, 1, 20,
     {{'r', {8827, -4448}}, {'R', {556, -36858}}, {'S', {556, -24840}}, {'T', {556, -16741}}, {'o', {556, -12719}},
      {'U', {556, -11283}}, {'0', {556, -1668}}, {'1', {556, -556}}, {'o', {8827, -4448}}}},
    {"ehrep", "s[abcderst]%4[abcderst]*|s[abcderst]%4[abcderst]*", nullptr, 0, 0, 6, -12, 4, 8, 0, 20, SYMS_EH},
    {"ehonce", "s[abcderst]%4[abcderst]*", nullptr, 0, 0, 7, -12, 4, 8, 0, 20, SYMS_EH},
    {"grundig16ac", "|P{ac}[abcd]%7r", nullptr, 0, 0, 8, 136, 0, 6, 0, 6, SYMS_GRUNDIG},
    {"grundig16bd", "|P{bd}[abcd]%7r", nullptr, 0, 0, 9, 136, 0, 6, 0, 6, SYMS_GRUNDIG},
    {"thomson1", "|2{12}[12]%9R", nullptr, 0, 0, 10, 124, 1, 3, 0, 14,
     {{'R', {6, -2135}}, {'2', {6, -282}}, {'1', {6, -187}}}},
    {"thomson2", "|{12}{12}[12]%9[RS]", nullptr, 0, 0, 11, 124, -1, 4, 0, 15,
     {{'R', {16, -2135}}, {'S', {16, -1602}}, {'2', {16, -274}}, {'1', {16, -177}}}},
    {"thomson3", "|[12]%4{12}[12]%7[RST]", nullptr, 0, 0, 12, 124, -1, 5, 0, 16,
     {{'R', {16, -1437}}, {'S', {16, -1047}}, {'T', {16, -763}}, {'2', {16, -153}}, {'1', {16, -68}}}},
    {"ferguson", "|s%2{01}[01]%9[RS]", nullptr, 0, 1, 13, -12, 4, 5, 0, 13,
     {{'R', {8, -19323}}, {'S', {8, -14964}}, {'0', {8, -2603}}, {'1', {8, -1731}}, {'s', {8, -1301}}}},
    {"telefunken", "|{01}{01}[01]%9[RS]", nullptr, 0, 1, 14, -24, -1, 4, 0, 14,
     {{'R', {8, -11182}}, {'S', {8, -8452}}, {'0', {8, -1482}}, {'1', {8, -985}}}},
    {"echostar", "|[01]%5R", nullptr, 0, 0, 15, 66, -1, 3, 0, 7,
     {{'R', {25, -588}}, {'0', {25, -266}}, {'1', {25, -175}}}},
    {"saba", "|{01}{01}[01]%9[RS]", nullptr, 0, 1, 16, -8, -1, 4, 0, 14,
     {{'R', {9, -29939}}, {'S', {9, -22738}}, {'0', {9, -3902}}, {'1', {9, -2602}}}},
    {"crown", "|2{12}[12]%9[RS]", nullptr, 0, 0, 17, 109, 2, 4, 0, 14, SYMS_CROWN},
    {"seleco", "|2{12}[12]%9[RS]", nullptr, 0, 0, 18, 99, 2, 4, 0, 14, SYMS_CROWN},
    {"b&o Slave", "115[1234]*R?|[12345]*", nullptr, 0, 0, 30, -9, 5, 6, 0, 20, SYMS_BO(4)},
    {"rc6m6aOEM800F", "|H1110t1000000000001111[01]%16R", "{24-30}{31-38}", 0x616A, 0, 31, 114, 0, 5, 0, 10,
     SYMS_RC6A},
    {"Somfy", "|2{12}[12]%9[RS]", nullptr, 0, 0, 32, 109, 2, 4, 0, 14,
     {{'R', {6, -2263}}, {'S', {6, -1477}}, {'2', {6, -282}}, {'1', {6, -183}}}},
    {"RC66M6A SHORT OEM ID", "|H1110t[01]%8{01}[01]%15R", "{16-22}{23-30}{8-14}", 0x606A, 0, 33, 114, 0, 5, 0, 10,
     SYMS_RC6A},
    {"RC66M6A LONG OEM ID", "|H1110t[01]%16{01}[01]%15R", "{24-30}{31-38}{7,8-22}", 0x626A, 0, 34, 114, 0, 5, 0,
     10, SYMS_RC6A},
};

namespace {

// A zero ends the list early, and four durations is the maximum, so a full symbol needs no
// terminator.
int DurationCount(const IrSymbol& s) {
    int n = 0;
    while (n < 4 && s.durations[n] != 0) ++n;
    return n;
}

// Gives the length without sign or marker: -7104 becomes 7104 and -115746 becomes 15746. Widening
// to 64 bits first keeps the absolute value of the lowest 32-bit number in range.
int64_t Magnitude(int32_t d) {
    int64_t m = std::llabs(int64_t(d));
    return m >= kMarker ? m - kMarker : m;
}

bool HasMarker(int32_t d) { return std::llabs(int64_t(d)) >= kMarker; }

// Position in the word list. rem is what is left of word idx, and partial says that a symbol has
// already used some of that word, so the next one starts inside it.
struct Cursor {
    size_t idx = 0;
    int64_t rem = 0;
    bool partial = false;
};

// Fits one symbol at the cursor; commits the cursor only when it fits.
bool TryFit(const IrSymbol& sym, int tol, const std::vector<int64_t>& w, Cursor& cur, bool skipLead) {
    int count = DurationCount(sym);
    int k = 0;
    // A code starts with a mark, so a first symbol that begins with a gap is matched without it:
    // {-32, 32} is then compared as 32 alone.
    if (skipLead && count > 0 && sym.durations[0] < 0) k = 1;
    // A symbol that is only a gap, such as {-3232}, has nothing left after that and cannot open a
    // code.
    if (k >= count) return false;
    Cursor c = cur;
    bool first = true;
    for (; k < count; ++k) {
        if (c.idx >= w.size()) return false;
        int32_t d = sym.durations[k];
        bool mark = (c.idx % 2) == 0;
        // Words alternate, with marks at even indexes and gaps at odd ones, so the sign of the
        // duration must agree with the index.
        if ((d > 0) != mark) return false;
        // The first duration may begin inside a word that the previous symbol used in part; later
        // ones start on whole words.
        int64_t v = first ? c.rem : w[c.idx];
        first = false;
        int64_t mag = Magnitude(d);
        // Integer percentage: 32 at tolerance 10 gives 3, so an inner duration accepts 29 to 35.
        int64_t slack = mag * tol / 100;
        bool last = (k == count - 1);
        // The lower bound holds for each duration, the upper one only for those before the last,
        // because the last may share its word with the next symbol.
        if (v < mag - slack) return false;
        if (!last) {
            if (v > mag + slack) return false;
            ++c.idx;
            c.rem = c.idx < w.size() ? w[c.idx] : 0;
            c.partial = false;
            continue;
        }
        // Example: {32, -32} followed by {-32, 32} arrives with one gap of 64. The first symbol
        // takes 32 and leaves rem at 32 for the second. A word that is slightly short, or a marked
        // duration, uses up the word instead.
        if (v > mag && !HasMarker(d)) {
            c.rem = v - mag;
            c.partial = true;
        } else {
            ++c.idx;
            c.rem = c.idx < w.size() ? w[c.idx] : 0;
            c.partial = false;
        }
    }
    cur = c;
    return true;
}

}  // namespace

// Turns words into symbol indexes, with 16 standing for the border between once and repeat part.
// It takes the first symbol in table order that fits and never goes back on a choice. Returns the
// element count, or 0 with elements empty when the code does not fit the row.
size_t DecodeSymbols(const IrProtocol& row, const HexCode& code, int start, std::vector<uint8_t>& elements) {
    elements.clear();
    if (!code.IsTiming() || code.data.empty() || start < 0 || start >= row.symbolCount) return 0;
    if (row.carrier > 0) {
        int c = row.carrier;
        // A positive row carrier must match within a fiftieth, rounded down: 115 accepts 113 to
        // 117. Rows with a negative carrier skip this test.
        if (std::abs(int(code.carrier) - c) > c / 50) return 0;
    }
    std::vector<int64_t> w(code.data.size());
    // A negative row carrier makes the row independent of the code's carrier by scaling: word 22
    // at carrier 109 with row carrier -9 becomes 22 * 109 / 9 = 266, which fits 259 at tolerance
    // 20. The product needs 64 bits.
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = row.carrier > 0 ? int64_t(code.data[i]) : int64_t(code.data[i]) * code.carrier / -row.carrier;
    const size_t onceWords = 2 * size_t(code.once);
    bool boundary = false;
    // Without a once part the border comes before the first symbol.
    if (code.once == 0) {
        elements.push_back(16);
        boundary = true;
    }
    Cursor cur;
    cur.rem = w[0];
    if (!TryFit(row.symbols[start], row.tolerance, w, cur, true)) {
        elements.clear();
        return 0;
    }
    elements.push_back(uint8_t(start));
    int lastSym = start;
    while (true) {
        // Tested before the end of the words, so a code without a repeat part still gets its
        // border, as the last element.
        if (!boundary && cur.idx >= onceWords) {
            elements.push_back(16);
            boundary = true;
        }
        if (cur.idx >= w.size()) break;
        if (elements.size() >= 512) {
            elements.clear();
            return 0;
        }
        bool fitted = false;
        for (int s = 0; s < row.symbolCount; ++s) {
            if (TryFit(row.symbols[s], row.tolerance, w, cur, false)) {
                elements.push_back(uint8_t(s));
                lastSym = s;
                fitted = true;
                break;
            }
        }
        if (fitted) continue;
        // With no part of the word used there is no tolerance left to apply, so the row does not
        // fit.
        if (!cur.partial) {
            elements.clear();
            return 0;
        }
        const IrSymbol& ls = row.symbols[lastSym];
        // A small rest is forgiven if it lies within the tolerance of the last duration. After
        // {32, -32} on a gap of 34 the rest is 2 and the slack 3, so the word is skipped; a gap of
        // 36 leaves 4 and fails.
        cur.rem -= Magnitude(ls.durations[DurationCount(ls) - 1]) * row.tolerance / 100;
        if (cur.rem > 0) {
            elements.clear();
            return 0;
        }
        ++cur.idx;
        cur.rem = cur.idx < w.size() ? w[cur.idx] : 0;
        cur.partial = false;
    }
    // The border can be added after the check inside the loop, so 512 symbols plus a final border
    // would make 513.
    if (elements.size() > 512) {
        elements.clear();
        return 0;
    }
    return elements.size();
}

namespace {

// Set accepts one of its characters, Toggle does the same but replaces the element by its pattern
// position, and Boundary accepts element 16.
enum class ItemKind { Set, Toggle, Boundary };
enum class Quant { Exact, Star, Plus, Quest };
// count matters only for Exact. pos is the index in the pattern string of the first character of
// the item, which toggle elements refer back to.
struct Item {
    ItemKind kind = ItemKind::Set;
    std::string chars;
    size_t pos = 0;
    Quant quant = Quant::Exact;
    size_t count = 1;
    bool dollar = false;
    size_t shift = 0;
};

// Splits a pattern into items: "[01]%11" is one Set of "01" with count 11, and a bare character is
// a Set of one. An item without a quantifier must occur exactly once.
std::vector<Item> ParsePattern(const char* p) {
    std::vector<Item> items;
    size_t n = std::strlen(p);
    size_t i = 0;
    while (i < n) {
        Item it;
        if (p[i] == '|') {
            it.kind = ItemKind::Boundary;
            ++i;
        } else if (p[i] == '[' || p[i] == '{') {
            char close = p[i] == '[' ? ']' : '}';
            it.kind = p[i] == '[' ? ItemKind::Set : ItemKind::Toggle;
            it.pos = i + 1;
            ++i;
            while (i < n && p[i] != close) it.chars += p[i++];
            if (i < n) ++i;
        } else {
            it.chars = std::string(1, p[i]);
            it.pos = i;
            ++i;
        }
        // Quantifier and operator, in either order.
        for (bool more = true; more && i < n;) {
            switch (p[i]) {
            case '%': {
                ++i;
                size_t v = 0;
                while (i < n && p[i] >= '0' && p[i] <= '9') v = v * 10 + size_t(p[i++] - '0');
                it.quant = Quant::Exact;
                it.count = v;
                break;
            }
            case '*': it.quant = Quant::Star; ++i; break;
            case '+': it.quant = Quant::Plus; ++i; break;
            case '?': it.quant = Quant::Quest; ++i; break;
            case '$': it.dollar = true; ++i; break;
            case '<': {
                ++i;
                size_t v = 0;
                while (i < n && p[i] >= '0' && p[i] <= '9') v = v * 10 + size_t(p[i++] - '0');
                // "<3" gives shift 3, which MatchPattern applies after each element the item
                // takes.
                it.shift = v;
                break;
            }
            default: more = false; break;
            }
        }
        items.push_back(it);
    }
    return items;
}

bool ElementMatches(const IrProtocol& row, const Item& it, uint8_t e) {
    if (it.kind == ItemKind::Boundary) return e == 16;
    // Keeps the border and rewritten toggle elements, which start at 20, from being used as symbol
    // indexes.
    if (e >= 16) return false;
    if (e >= row.symbolCount + row.alternateCount) return false;
    return it.chars.find(row.symbols[e].ch) != std::string::npos;
}

}  // namespace

// Returns 0 for a match and -1 otherwise. Items take as many elements as they can, without
// backtracking. It rewrites el on the way, even when it fails later, so el must be decoded afresh
// before another row is tried.
int MatchPattern(const IrProtocol& row, std::vector<uint8_t>& el) {
    std::vector<Item> items = ParsePattern(row.pattern);
    size_t ei = 0;
    for (const Item& it : items) {
        size_t limit = it.quant == Quant::Exact ? it.count : SIZE_MAX;
        size_t got = 0;
        while (got < limit && ei < el.size() && ElementMatches(row, it, el[ei])) {
            // The symbol actually received is dropped in favour of the group's position. In the
            // rc5 pattern {01} has pos 7, so the element becomes 27, and SymbolsToTimings can
            // later choose either character.
            if (it.kind == ItemKind::Toggle) el[ei] = uint8_t(20 + it.pos);
            if (it.dollar) {
                // Swaps a symbol for the alternate with the same character. In kenwood the first
                // 's' is index 2 and becomes 6, so the timings sent later are 4112, -2078 instead
                // of 259, -5957.
                for (int a = row.symbolCount; a < row.symbolCount + row.alternateCount; ++a)
                    if (row.symbols[a].ch == row.symbols[el[ei]].ch) el[ei] = uint8_t(a);
            }
            ++ei;
            ++got;
            // Moves the element shift places ahead to the front and drops shift elements from the
            // end. With shift 3, the elements A B C D E F after the border become D A B.
            if (it.shift > 0 && ei + it.shift < el.size()) {
                uint8_t moved = el[ei + it.shift];
                for (size_t k = ei + it.shift; k > ei; --k) el[k] = el[k - 1];
                el[ei] = moved;
                el.resize(el.size() - it.shift);
            }
        }
        switch (it.quant) {
        case Quant::Exact:
            if (got < it.count) {
                // A boundary that the elements do not reach is allowed at the end.
                if (!(ei == el.size() && it.kind == ItemKind::Boundary)) return -1;
            }
            break;
        case Quant::Plus:
            if (got == 0) return -1;
            break;
        // The count is not limited to one while matching, so a second occurrence is seen here and
        // refused.
        case Quant::Quest:
            if (got > 1) return -1;
            break;
        case Quant::Star: break;
        }
    }
    if (ei == el.size()) return 0;
    // A leftover border is accepted, since DecodeSymbols adds one to codes that have no repeat
    // part.
    if (ei + 1 == el.size() && el[ei] == 16) return 0;
    return -1;
}

// Builds the short form from the layout, where each brace group is one field and the numbers are
// positions in el, the border included. "{4-8}" reads five bits, highest first: characters 0 0 1 0
// 1 give 5. It needs el as MatchPattern left it; code is written only on success.
bool BuildProtocolCode(const IrProtocol& row, const std::vector<uint8_t>& el, HexCode& code) {
    if (!row.layout) return false;
    std::vector<uint16_t> fields;
    const char* p = row.layout;
    while (*p) {
        if (*p != '{') {
            ++p;
            continue;
        }
        ++p;
        uint32_t field = 0;
        while (*p && *p != '}') {
            // The inversion covers one number or range, so in "{!2,9-14}" bit 2 is flipped and 9
            // to 14 are not.
            bool invert = false;
            if (*p == '!') {
                invert = true;
                ++p;
            }
            char* end = nullptr;
            long a = std::strtol(p, &end, 10);
            long b = a;
            p = end;
            // strtol stops at the dash after the first number, so the dash is read as a range and
            // not as a sign.
            if (*p == '-') {
                b = std::strtol(p + 1, &end, 10);
                p = end;
            }
            // A range may also be written downwards, which reverses the order of its bits.
            long step = b >= a ? 1 : -1;
            for (long pos = a;; pos += step) {
                if (pos < 0 || size_t(pos) >= el.size()) return false;
                uint8_t e = el[size_t(pos)];
                char ch;
                // A toggle element yields the first character of its group, so the field does not
                // depend on the toggle state received.
                if (e >= 20) {
                    size_t at = size_t(e - 20);
                    if (at >= std::strlen(row.pattern)) return false;
                    ch = row.pattern[at];
                } else if (e < 16) {
                    ch = row.symbols[e].ch;
                } else {
                    // The border has no character, so a layout position that falls on it rejects
                    // the row.
                    return false;
                }
                uint32_t bit = uint32_t(ch - '0') & 1u;
                if (invert) bit ^= 1u;
                field = (field << 1) | bit;
                if (pos == b) break;
            }
            if (*p == ',') ++p;
        }
        if (*p == '}') ++p;
        fields.push_back(uint16_t(field));
    }
    // Data is counted in pairs: the three fields of rc5e become four words and a repeat count of
    // 2.
    if (fields.size() % 2) fields.push_back(0);
    code.type = row.layoutType;
    code.carrier = (row.layoutType >= HEX_TYPE_PD_A && row.layoutType <= HEX_TYPE_PD_E) ? uint16_t(std::abs(row.carrier)) : 0;
    code.once = 0;
    code.repeat = uint16_t(fields.size() / 2);
    code.data = fields;
    return true;
}

// Tries the rows in table order and the first full match wins. A row with a layout gives a
// protocol code, any other a symbol list for SymbolsToTimings. The code is replaced only on
// success; otherwise it keeps its timings.
bool RecogniseProtocol(HexCode& code) {
    if (!code.IsTiming() || code.data.empty() || code.data.size() > kMaxDataWords) return false;
    std::vector<uint8_t> el;
    for (const IrProtocol& row : kProtocols) {
        size_t n = 0;
        if (row.firstSymbol < 0) {
            // A negative firstSymbol leaves the start open, so symbols are tried in turn until one
            // decodes the whole code.
            for (int s = 0; s < row.symbolCount && n == 0; ++s) n = DecodeSymbols(row, code, s, el);
        } else {
            n = DecodeSymbols(row, code, row.firstSymbol, el);
        }
        if (n == 0) continue;
        // Has to run before the code is built, because it puts the toggle positions and alternates
        // into el.
        if (MatchPattern(row, el) != 0) continue;
        if (row.layout) {
            HexCode out;
            if (!BuildProtocolCode(row, el, out)) continue;
            code = out;
            return true;
        }
        // Two words are kept back for the row id and the element count.
        if (el.size() > kMaxDataWords - 2) continue;
        HexCode out;
        out.type = HEX_TYPE_SYMBOLS;
        out.carrier = code.carrier;
        out.once = 0;
        out.data.push_back(uint16_t(row.id));
        out.data.push_back(uint16_t(el.size()));
        for (uint8_t e : el) out.data.push_back(e);
        if (out.data.size() % 2) out.data.push_back(0);
        // Counts the pairs including the two leading words and the padding: 17 elements make 19
        // words, padded to 20, and (17 + 3) / 2 = 10.
        out.repeat = uint16_t((el.size() + 3) / 2);
        code = out;
        return true;
    }
    return false;
}

// Reverse of the symbol form made by RecogniseProtocol. Returns 0 on success, 1 when the leading
// words are missing or the id is unknown, and 2 when the elements or resulting timings are out of
// range. out may be partly filled on 2, so use it only after 0.
int SymbolsToTimings(const HexCode& code, HexCode& out) {
    if (code.data.size() < 2) return 1;
    const IrProtocol* row = nullptr;
    for (const IrProtocol& r : kProtocols)
        if (r.id == int32_t(code.data[0])) row = &r;
    if (!row) return 1;
    size_t n = code.data[1];
    // The count comes from the data itself, so it is checked before it is used as an index limit.
    if (n > code.data.size() - 2) return 2;
    std::vector<int64_t> words;
    size_t once = 0;
    unsigned group = 0;
    bool hadToggle = false;
    // Read once, so the groups of one code see the same toggle value.
    const uint8_t toggle = St().protocolToggle;
    auto append = [&](const IrSymbol& s) {
        for (int k = 0; k < 4 && s.durations[k] != 0; ++k) {
            int32_t d = s.durations[k];
            int64_t mag = Magnitude(d);
            bool mark = d > 0;
            if (words.empty() && !mark) continue;  // a code starts with a mark
            // An odd number of words means the last one is a mark. A neighbour of the same kind is
            // added to it, so 32, -32 followed by -32, 32 gives the words 32, 64, 32.
            bool lastIsMark = (words.size() % 2) == 1;
            if (!words.empty() && lastIsMark == mark)
                words.back() += mag;
            else
                words.push_back(mag);
        }
    };
    const size_t patLen = std::strlen(row->pattern);
    for (size_t i = 0; i < n; ++i) {
        uint16_t e = code.data[2 + i];
        if (e == 16) {
            // Rounds up to whole pairs: after 5 words the once part has 3 pairs, because the gap
            // still to come belongs to its last mark.
            once = (words.size() + 1) / 2;
        } else if (e >= 20) {
            // Each group uses its own bit of the toggle value. With value 5, groups 0 and 2 take
            // the second character of their pair and group 1 takes the first.
            size_t at = size_t(e - 20) + ((toggle >> (group % 8)) & 1u);
            ++group;
            hadToggle = true;
            if (at >= patLen) return 2;
            const IrSymbol* sym = nullptr;
            for (int s = 0; s < row->symbolCount && !sym; ++s)
                if (row->symbols[s].ch == row->pattern[at]) sym = &row->symbols[s];
            if (!sym) return 2;
            append(*sym);
        } else if (e < 16 && e < row->symbolCount + row->alternateCount) {
            append(row->symbols[e]);
        } else {
            return 2;
        }
        if (words.size() > kMaxDataWords) return 2;
    }
    // A code that ends in a mark gets a zero gap to complete the last pair.
    if (words.size() % 2) words.push_back(0);
    if (words.size() > kMaxDataWords) return 2;
    out.type = (row->flags & 1) ? HEX_TYPE_UNMODULATED : HEX_TYPE_MODULATED;
    out.carrier = uint16_t(std::abs(row->carrier));
    out.data.clear();
    for (int64_t w : words) {
        // Joined gaps are summed in 64 bits and may no longer fit a 16-bit word.
        if (w > 0xFFFF) return 2;
        out.data.push_back(uint16_t(w));
    }
    size_t pairs = words.size() / 2;
    if (once > pairs) once = pairs;
    out.once = uint16_t(once);
    out.repeat = uint16_t(pairs - once);
    // Advanced only after a successful conversion that had a toggle group, so the next one sends
    // the other state while a failed one changes nothing.
    if (hadToggle) ++St().protocolToggle;
    return 0;
}

}  // namespace raycode
