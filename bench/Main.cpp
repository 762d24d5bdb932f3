// Runs the benchmarks, then prints the ratios that compare the library with
// what it stands on, each from figures of this one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The console report, keeping each run's time per iteration and counters.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Aggregates, such as means over repetitions, and failed runs are left out, so the
            // ratios rest on measured runs.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            // The adjusted time is per iteration in the run's own unit. Converting it to seconds
            // lets benchmarks with different units be divided by each other. With repetitions, the
            // last run replaces the earlier ones.
            seconds_[run.benchmark_name()] = run.GetAdjustedRealTime() * Multiplier(run.time_unit);
            // The key joins the full benchmark name, arguments included, and the counter name, as
            // in inventory/first/4.time_per_device.
            for (const auto& [name, counter] : run.counters) counters_[run.benchmark_name() + "." + name] = counter;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Needs the figures ReportRuns gathered, so it is called after the benchmarks have run. A
    // figure that is absent, for instance because a filter left its benchmark out, drops its line
    // from the output.
    void PrintRatios() const
    {
        std::printf("\n");
        // Both benchmarks issue two commands per iteration, so the ratio of their iteration times
        // is also the ratio per command.
        Ratio("library per command / host requests per command", "command/export", "command/host");
        Ratio("download time / plain copy time (16 MiB)", "download/library", "download/copy");
        // These follow the Arg values registered for inventory/first; a size added there needs
        // adding here to be printed.
        for (const char* ports : {"1", "4", "8", "16"}) {
            const std::string name = std::string("inventory/first/") + ports;
            const auto requests = counters_.find(name + ".requests_per_device");
            const auto time = counters_.find(name + ".time_per_device");
            if (requests == counters_.end() || time == counters_.end()) continue;
            // The time counter is in seconds, so 0.0000025 prints as 2500 ns.
            std::printf("first inventory, %2s ports: %8.0f ns and %.2f host requests per device\n", ports,
                        time->second.value * 1e9, requests->second.value);
        }
        const auto cached = counters_.find("inventory/cached/16.requests_per_call");
        if (cached != counters_.end()) {
            std::printf("repeated inventory within the cache time: %.2f host requests per call\n",
                        cached->second.value);
        }
    }

private:
    static double Multiplier(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-9;
        case benchmark::kMicrosecond:
            return 1e-6;
        case benchmark::kMillisecond:
            return 1e-3;
        default:
            return 1.0;
        }
    }

    void Ratio(const char* what, const std::string& numerator, const std::string& denominator) const
    {
        const auto n = seconds_.find(numerator);
        const auto d = seconds_.find(denominator);
        if (n == seconds_.end() || d == seconds_.end() || d->second <= 0) return;
        std::printf("%s: %.2f\n", what, n->second / d->second);
    }

    std::map<std::string, double> seconds_;
    std::map<std::string, benchmark::Counter> counters_;
};

} // namespace

int main(int argc, char** argv)
{
    // Initialize takes the flags it knows out of argv, so what remains is unrecognized and ends
    // the program with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
