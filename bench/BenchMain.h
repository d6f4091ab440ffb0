// The main of a bench program whose benchmarks report different counters.
// The library's own CSV file takes its columns from the first benchmark and
// stops the program at the first later one with a counter of its own (a
// peak memory beside timings); this file keeps the rows until the end and
// writes them under every counter's name, in the library's layout, so
// that a row lacks only the counters its benchmark does not give.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace benchtiming {

class CCsvFile : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    m_runs.insert(m_runs.end(), runs.begin(), runs.end());
  }
  void Finalize() override {
    std::set<std::string> names;
    for (const Run& run : m_runs)
      for (const auto& counter : run.counters)
        if (counter.first != "bytes_per_second" && counter.first != "items_per_second")
          names.insert(counter.first);
    std::ostream& out = GetOutputStream();
    out << "name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,"
           "label,error_occurred,error_message";
    for (const std::string& name : names) out << ",\"" << name << "\"";
    out << '\n';
    for (const Run& run : m_runs) {
      out << Quoted(run.benchmark_name()) << ',';
      if (run.error_occurred) {
        out << ",,,,,,,true," << Quoted(run.error_message) << '\n';
        continue;
      }
      if (!run.report_big_o && !run.report_rms) out << run.iterations;
      out << ',' << run.GetAdjustedRealTime() << ',' << run.GetAdjustedCPUTime() << ',';
      if (!run.report_big_o && !run.report_rms) out << benchmark::GetTimeUnitString(run.time_unit);
      out << ',';
      if (auto it = run.counters.find("bytes_per_second"); it != run.counters.end())
        out << it->second.value;
      out << ',';
      if (auto it = run.counters.find("items_per_second"); it != run.counters.end())
        out << it->second.value;
      out << ',';
      if (!run.report_label.empty()) out << Quoted(run.report_label);
      out << ",,";
      for (const std::string& name : names) {
        out << ',';
        if (auto it = run.counters.find(name); it != run.counters.end()) out << it->second.value;
      }
      out << '\n';
    }
    m_runs.clear();
  }

 private:
  static std::string Quoted(std::string_view text) {
    std::string q = "\"";
    for (char c : text) {
      if (c == '"') q += '"';
      q += c;
    }
    return q + '"';
  }
  std::vector<Run> m_runs;
};

// As BENCHMARK_MAIN, with the CSV file above when a CSV file is asked for.
inline int RunBenchmarks(int argc, char** argv) {
  bool csv = false, file = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--benchmark_out_format=csv") == 0) csv = true;
    if (std::strncmp(argv[i], "--benchmark_out=", 16) == 0) file = true;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (csv && file) {
    CCsvFile rows;
    benchmark::RunSpecifiedBenchmarks(nullptr, &rows);
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchtiming

#define BENCHTIMING_MAIN() \
  int main(int argc, char** argv) { return benchtiming::RunBenchmarks(argc, argv); }
