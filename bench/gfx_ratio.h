// A console reporter that also remembers each benchmark's time, so a program can print its
// figures as ratios to the anchor measured in the same run. The times are CPU times: on a
// shared machine the wall clock of a one-threaded loop also counts the time others had the
// core.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One line of the closing table: the candidate's time over the anchor's. A note says what
// the two move, for instance "16 B/px against memcpy's 8": a kernel that moves twice
// memcpy's bytes per pixel at memcpy's speed per byte then shows a ratio of 2.0.
struct ratio_t {
    ratio_t(std::string c, std::string a, std::string n = "")
        : candidate(std::move(c)), anchor(std::move(a)), note(std::move(n)) {}
    std::string candidate, anchor, note;
};

class ratioreporter_c : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // With repetitions, the median stands for the benchmark.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            // Seconds, whatever unit the benchmark prints in.
            const double t = !run.run_name.time_type.empty() ? run.GetAdjustedRealTime()
                                                             : run.GetAdjustedCPUTime();
            // Named without the repetitions, as the pairs name them.
            benchmark::BenchmarkName name = run.run_name;
            name.repetitions.clear();
            times[name.str()] = t / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }

    // Prints "candidate / anchor" for each pair: below 1 means the candidate is faster.
    void PrintRatios(const std::vector<ratio_t>& pairs) const {
        std::printf("\nratios: time of the first / time of the anchor, same run (< 1 is faster)\n");
        for (const ratio_t& r : pairs) {
            const auto c = times.find(r.candidate), a = times.find(r.anchor);
            if (c == times.end() || a == times.end() || a->second <= 0) {
                std::printf("  %-40s / %-32s = (not measured)\n", r.candidate.c_str(),
                            r.anchor.c_str());
                continue;
            }
            std::printf("  %-40s / %-32s = %7.3f%s%s\n", r.candidate.c_str(), r.anchor.c_str(),
                        c->second / a->second, r.note.empty() ? "" : "  ", r.note.c_str());
        }
    }

    // Seconds per iteration, 0 when not measured.
    double Time(const std::string& name) const {
        const auto t = times.find(name);
        return t == times.end() ? 0 : t->second;
    }

  private:
    std::map<std::string, double> times;
};

// Runs the benchmarks and prints the ratios; then, when given, more closing lines from the
// same times.
inline int RunWithRatios(int argc, char** argv, const std::vector<ratio_t>& pairs,
                         const std::function<void(const ratioreporter_c&)>& more = nullptr) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ratioreporter_c reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(pairs);
    if (more) more(reporter);
    benchmark::Shutdown();
    return 0;
}
