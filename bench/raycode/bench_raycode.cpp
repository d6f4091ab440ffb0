// Throughput of the compiler's road (text to record to ECF) over a fixed mix
// of code texts, and of the worst case of HEX-to-SIF.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "raycode/RayCode.h"

namespace {

// Builds a learnt code as hex words: a header of two fixed words and two pair counts, then the
// times two by two. The counts say how many pairs belong to the first part and how many to the
// second, and together they come to the number of pairs.
std::string TimingText(std::mt19937& rng, int pairs, bool repeat) {
    char b[8];
    std::string s;
    // With 34 pairs and repeat set, 17 go to each part and the header reads 0000 006d 0011 0011.
    // Without repeat it reads 0000 006d 0022 0000.
    int once = repeat ? pairs / 2 : pairs;
    std::snprintf(b, sizeof b, "%04x", 0);
    s = "0000 006d";
    std::snprintf(b, sizeof b, " %04x", once);
    s += b;
    std::snprintf(b, sizeof b, " %04x", pairs - once);
    s += b;
    for (int i = 0; i < pairs; ++i) {
        std::snprintf(b, sizeof b, " %04x", 20 + int(rng() % 40));
        s += b;
        // The last pair ends in 3000 (0bb8), well above the 20 to 319 of the other pairs, so the
        // text closes with one long gap.
        std::snprintf(b, sizeof b, " %04x", i == pairs - 1 ? 3000 : 20 + int(rng() % 300));
        s += b;
    }
    return s;
}

// Takes a text all the way to ECF and back to text. If a step fails the input comes back
// unchanged, so the mix still gets a usable entry and keeps its size.
std::string EcfTextOf(const std::string& hexText) {
    std::vector<uint8_t> a(RAYCODE_OUTPUT_ROOM), b(RAYCODE_OUTPUT_ROOM);
    std::vector<char> text(RAYCODE_TEXT_ROOM);
    IrData in{0, 0, a.data()}, out{0, 0, b.data()};
    if (ConvertFromString(hexText.c_str(), &in) != 0 || ConvertToECF(&in, &out) != 0 ||
        ConvertToString(&out, text.data()) != 0)
        return hexText;
    return text.data();
}

// 10,000 texts: learnt codes of 34 and 200 pairs, protocol forms, ECF texts.
const std::vector<std::string>& Mix() {
    // Built on the first call and kept, so repeated runs of the benchmark measure the same texts.
    // The fixed seed keeps the mix equal from one program run to the next.
    static std::vector<std::string> mix = [] {
        std::mt19937 rng(2024);
        std::vector<std::string> forms = {"5000 0000 0000 0001 0005 000c", "5001 0000 0000 0002 0003 0021 0015 0000",
                                          "6000 0000 0000 0001 0012 00c4", "9001 0000 0000 0001 0004 0008",
                                          "9000 0000 0000 0002 0004 00fb 0008 00f7", "616a 0000 0000 0001 0035 00a7"};
        std::vector<std::string> ecfs;
        for (int i = 0; i < 20; ++i) ecfs.push_back(EcfTextOf(TimingText(rng, 34, i % 2)));
        for (const auto& f : forms) ecfs.push_back(EcfTextOf(f));
        std::vector<std::string> m;
        for (int i = 0; i < 10000; ++i) {
            // Of every ten texts three are short codes, one is a long code, three are protocol
            // forms and three are ECF texts.
            switch (i % 10) {
            case 0:
            case 1:
            case 2: m.push_back(TimingText(rng, 34, i % 3 == 0)); break;
            case 3: m.push_back(TimingText(rng, 200, i % 20 == 3)); break;
            case 4:
            case 5:
            case 6: m.push_back(forms[size_t(i) % forms.size()]); break;
            // The list holds 20 learnt codes and 6 forms, so the index wraps at 26: text 27 takes
            // entry 1.
            default: m.push_back(ecfs[size_t(i) % ecfs.size()]); break;
            }
        }
        return m;
    }();
    return mix;
}

void BM_TextToEcfMix(benchmark::State& state) {
    const auto& mix = Mix();
    // The buffers and the mix are made before the timed loop, so neither allocation nor text
    // building is counted.
    std::vector<uint8_t> a(RAYCODE_OUTPUT_ROOM), b(RAYCODE_OUTPUT_ROOM);
    int64_t failures = 0;
    for (auto _ : state) {
        for (const std::string& t : mix) {
            IrData in{0, 0, a.data()}, out{0, 0, b.data()};
            // A text that cannot be read is not passed on to the second step and counts as one
            // failure. The count runs over all iterations, not over one pass.
            if (ConvertFromString(t.c_str(), &in) != 0 || ConvertToECF(&in, &out) != 0) ++failures;
            benchmark::DoNotOptimize(out.len);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(mix.size()));
    state.counters["failures"] = double(failures);
}
BENCHMARK(BM_TextToEcfMix)->Unit(benchmark::kMillisecond);

// 256 pairs with far more than 16 distinct times and no repetition: every
// clean-up level runs and the code is shortened pair by pair.
void BM_Hex2SifWorstCase(benchmark::State& state) {
    std::mt19937 rng(7);
    std::vector<std::vector<uint16_t>> codes;
    for (int k = 0; k < 1000; ++k) {
        // The same header as in the texts, as numbers: 109 is 006d, and all 256 pairs stand in the
        // first count with none in the second.
        std::vector<uint16_t> w = {0, 109, 256, 0};
        for (int i = 0; i < 256; ++i) {
            w.push_back(uint16_t(15 + rng() % 60));
            w.push_back(uint16_t(15 + rng() % 400));
        }
        codes.push_back(std::move(w));
    }
    uint8_t sif[10000];
    int64_t failures = 0;
    for (auto _ : state) {
        for (const auto& w : codes) {
            // Set back to the full room before each call, because the call gets it by pointer and
            // may change it.
            uint16_t size = sizeof sif;
            if (!Hex2SIF(w.data(), sif, &size)) ++failures;
            benchmark::DoNotOptimize(size);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(codes.size()));
    state.counters["failures"] = double(failures);
}
BENCHMARK(BM_Hex2SifWorstCase)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
