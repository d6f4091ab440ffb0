// Text to ECF over a fixed table of codes, against the outputs that the
// translator gave when the table was made: learnt timing codes of many
// lengths, carriers and repeat splits (modulated and not, with times long
// enough for long tokens), protocol forms with varied numbers, ECF, SIF and
// protected texts, texts with odd spacing and case, and texts that must be
// refused. Each line of the table holds the text, the two results, the ECF
// bytes and the last error text. The codes run in table order from the
// load-time state, so toggles and variant counters match too.
//
// Making the table again (only after a deliberate change of output):
//   RAYCODE_WRITE_GOLDEN=1 ./raycode_tests --gtest_filter='TextToEcfTable.*'
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "RayCodeTestUtil.h"

namespace {

using rctest::LastError;
using rctest::Record;

const char* const kTable = RAYCODE_GOLDEN_DIR "/text_to_ecf.txt";

std::string Word(unsigned w) {
    char b[8];
    std::snprintf(b, sizeof b, "%04x", w & 0xFFFF);
    return b;
}

std::string TimingText(std::mt19937& rng, unsigned type, unsigned carrier, int once, int repeat, unsigned maxTime) {
    std::string s = Word(type) + " " + Word(carrier) + " " + Word(unsigned(once)) + " " + Word(unsigned(repeat));
    for (int i = 0; i < once + repeat; ++i) {
        s += " " + Word(1 + rng() % 60);
        s += " " + Word(i == once + repeat - 1 ? 3000 + rng() % maxTime : 1 + rng() % maxTime);
    }
    return s;
}

std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

std::string EcfTextOf(const std::string& text) {
    Record in, out;
    std::vector<char> t(RAYCODE_TEXT_ROOM);
    if (ConvertFromString(text.c_str(), &in.d) != 0 || ConvertToECF(&in.d, &out.d) != 0 ||
        ConvertToString(&out.d, t.data()) != 0)
        return "";
    return t.data();
}

std::string SifTextOf(const std::string& text) {
    Record in, out;
    std::vector<char> t(RAYCODE_TEXT_ROOM);
    if (ConvertFromString(text.c_str(), &in.d) != 0 || ConvertToSIF(&in.d, &out.d) != 0 ||
        ConvertToString(&out.d, t.data()) != 0)
        return "";
    return t.data();
}

// The table's texts; ECF and SIF texts are made by the translator itself.
std::vector<std::string> MakeTexts() {
    std::mt19937 rng(4711);
    std::vector<std::string> texts;
    const unsigned carriers[] = {0x006d, 0x0073, 0x0068, 0x0040, 0x0010};
    const int pairs[] = {1, 2, 3, 8, 17, 34, 200};
    for (int n : pairs) {
        for (unsigned carrier : carriers) {
            for (int split = 0; split < 3; ++split) {
                if (n > 34 && (split != 1 || carrier != 0x006d)) continue;
                const int once = split == 0 ? n : split == 1 ? n / 2 : 0;
                texts.push_back(TimingText(rng, 0x0000, carrier, once, n - once, n % 2 ? 400 : 0xFFF0));
            }
        }
        if (n > 34) continue;
        texts.push_back(TimingText(rng, 0x0100, 0x0000, n, 0, 300));
        texts.push_back(TimingText(rng, 0x0100, 0x0000, n / 2, n - n / 2, 300));
    }
    const char* protocols[] = {"5000", "5001", "6000", "616a", "9000", "9001", "900a", "900b", "900e", "4000"};
    for (const char* p : protocols) {
        for (int k = 0; k < 5; ++k) {
            const unsigned a = rng() % 0x40, b = rng() % 0x100, c = rng() % 0x100, d = rng() % 0x10000;
            texts.push_back(std::string(p) + " 0000 0000 0001 " + Word(a) + " " + Word(b));
            texts.push_back(std::string(p) + " 0000 0000 0002 " + Word(a) + " " + Word(b) + " " + Word(c) + " " +
                            Word(d));
            texts.push_back(std::string(p) + " 006d 0001 0001 " + Word(a) + " " + Word(d) + " " + Word(b) + " " +
                            Word(c));
        }
    }
    // The translator's own ECF and SIF texts of some of the codes above.
    const size_t made = texts.size();
    for (size_t i = 0; i < made; i += 3) {
        std::string e = EcfTextOf(texts[i]);
        if (!e.empty() && e.size() < 1200) texts.push_back(e);
        if (i % 9 == 0) {
            std::string s = SifTextOf(texts[i]);
            if (!s.empty()) texts.push_back(s);
        }
    }
    // Spacing and case.
    texts.push_back("  0000 006D 0000 0001 0020 0ABC");
    texts.push_back("0000 006d 0000 0001 0020 0abc   ");
    texts.push_back("0000  006d  0000  0001  0020  0abc");
    texts.push_back("0000006d0000000100200abc");
    texts.push_back("5000 0000 0000 0001 0005 000C");
    texts.push_back("ffff 000b 0100 0008 0a00 59");
    texts.push_back("FFFF000B010000080A0059");
    texts.push_back("EECF 0001 0203");
    texts.push_back("eecf00010203");
    // Refused texts.
    for (const char* bad : {"", " ", "0000", "0000 006d 0000 0001 0020", "0000 006d 0000 0001 0020 0020 0020",
                            "0000 006d 0000 0001 0020 002g", "zz", "0000 0000 0000 0001 0000 0000",
                            "0100 ffff 0001 0000 ffff ffff", "0000 006d 0001 0000 ffff 0010", "FFFF", "FFF",
                            "0 ", "00 0F 6A 03 65 A6 ", "ffff 0000 0100 0008", "4000 0000 0000 0001 0000 0a5c",
                            "7777 0000 0000 0001 0001 0002"})
        texts.push_back(bad);
    // Each text once, in its first place.
    std::vector<std::string> once;
    for (const std::string& t : texts)
        if (std::find(once.begin(), once.end(), t) == once.end()) once.push_back(t);
    return once;
}

// One line: text TAB results and ECF bytes TAB last error (texts hold no tab).
std::string Convert(const std::string& text) {
    Record in, out;
    const int from = ConvertFromString(text.c_str(), &in.d);
    std::string error = LastError();
    int ecf = 99;
    std::string bytes;
    if (from == 0) {
        ecf = ConvertToECF(&in.d, &out.d);
        error = LastError();
        if (ecf == 0) bytes = std::to_string(out.d.format) + ":" + Hex(out.d.pdata, out.d.len);
    }
    std::ostringstream line;
    line << from << " " << ecf << " " << bytes << "\t" << error;
    return line.str();
}

TEST(TextToEcfTable, OutputsAreThoseOfTheTable) {
    raycode::ResetRayCodeState();
    if (std::getenv("RAYCODE_WRITE_GOLDEN")) {
        const std::vector<std::string> texts = MakeTexts();
        raycode::ResetRayCodeState();
        std::ofstream outFile(kTable, std::ios::binary);
        for (const std::string& t : texts) outFile << t << "\t" << Convert(t) << "\n";
        ASSERT_TRUE(outFile.good());
        GTEST_SKIP() << "table written: " << kTable;
    }
    std::ifstream table(kTable, std::ios::binary);
    ASSERT_TRUE(table) << kTable;
    std::string line;
    size_t count = 0, refused = 0;
    while (std::getline(table, line)) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string text = line.substr(0, tab);
        const std::string expected = line.substr(tab + 1);
        EXPECT_EQ(Convert(text), expected) << "text: \"" << text << "\" (line " << count + 1 << ")";
        if (expected.rfind("0 0 ", 0) != 0) ++refused;
        ++count;
    }
    // The table covers many codes, and refusals as well as conversions.
    EXPECT_GT(count, 300u);
    EXPECT_GT(refused, 10u);
    EXPECT_LT(refused, count / 2);
    raycode::ResetRayCodeState();
}

}  // namespace
