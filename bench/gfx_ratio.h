// A console reporter that also remembers each benchmark's time, so a program can print its
// figures as ratios to the anchor measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ratioreporter_c : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median stands for the benchmark.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            times[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }

    // Prints "candidate / anchor" for each pair: below 1 means the candidate is faster.
    void PrintRatios(const std::vector<std::pair<std::string, std::string>>& pairs) const {
        std::printf("\nratios (time of the first to time of the second; < 1 is faster)\n");
        for (const auto& [candidate, anchor] : pairs) {
            const auto c = times.find(candidate), a = times.find(anchor);
            if (c == times.end() || a == times.end() || a->second <= 0) continue;
            std::printf("  %-40s / %-32s = %6.3f  (anchor %.2fx the candidate's time)\n",
                        candidate.c_str(), anchor.c_str(), c->second / a->second,
                        a->second > 0 ? a->second / c->second : 0.0);
        }
    }

  private:
    std::map<std::string, double> times;
};

inline int RunWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    ratioreporter_c reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(pairs);
    benchmark::Shutdown();
    return 0;
}
