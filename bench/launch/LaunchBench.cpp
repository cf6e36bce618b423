// Launch to the first presented frame: the runtime playing the demo game against a bare SDL2 +
// OpenGL 3.3 program that opens a window of the game's size, clears it and presents it (as the
// runtime's first frame does). Runs of the two alternate, each a fresh process that a small
// preloaded library ends at its first present (the first SDL_GL_SwapWindow). Reports the median
// wall time of each, their ratio, and the peak resident memory each had reached by then; a second
// benchmark lets both run 300 frames (the demo as far as it goes, the bare program showing a
// screen-sized picture) and compares their peak memory. One times the launch to the title menu
// against the splash before it (BM_LaunchToTitle). Another plays the demo's walkthrough
// (DemoWalkthrough.replay, through the input replay) and reports the frame pacing over it (the
// median, 99th percentile and longest time between presents) and the peak memory of the whole
// play against the bare program holding every picture the play held (the replay lists them), as
// textures of their own sizes. Run with SDL_VIDEODRIVER=offscreen where there is no display.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct Run {
    double startedAt = 0;  // seconds on the monotonic clock, as the preload's present times
    double seconds = 0;
    double maxRssMiB = 0;
    bool ok = false;
};

// Starts `program` in `folder` with the preload, waits for it, and answers its time and peak memory.
// Its standard error goes to logPath when one is given.
Run launch(const char *program, const char *folder, int presents, const std::vector<std::string> &arguments = {},
           const std::vector<std::string> &extraEnv = {}, const char *logPath = nullptr) {
    std::vector<std::string> env = extraEnv;
    for (char **e = environ; *e; ++e)
        if (std::string(*e).rfind("LD_PRELOAD=", 0) != 0) env.emplace_back(*e);
    env.push_back(std::string("LD_PRELOAD=") + VY_FIRST_PRESENT_PRELOAD);
    if (!std::getenv("SDL_VIDEODRIVER")) env.emplace_back("SDL_VIDEODRIVER=offscreen");
    if (!std::getenv("SDL_AUDIODRIVER")) env.emplace_back("SDL_AUDIODRIVER=dummy");
    env.push_back("VY_BENCH_PRESENTS=" + std::to_string(presents));
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    std::vector<std::string> words = arguments;
    std::vector<char *> argv{path.data()};
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, logPath ? logPath : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Run run;
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    run.startedAt = std::chrono::duration<double>(start.time_since_epoch()).count();
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.maxRssMiB = double(usage.ru_maxrss) / 1024.0;
    // 42 is the preload's mark (it presented); a demo that ends by itself before counts as well,
    // and without a limit (presents 0) the game's own end is the only one.
    run.ok =
        WIFEXITED(status) && (WEXITSTATUS(status) == 42 || presents > 1 || (presents == 0 && WEXITSTATUS(status) == 0));
    return run;
}

// The demo the benchmarks play: this build's, or with VY_BENCH_DEMO_DIR=<folder> another build's
// demo folder (its game.xml, data.pak and stage/), and with VY_BENCH_WALKTHROUGH=<file> another
// walkthrough replay, so that two builds of the runtime can be timed on the same data.
std::string fromEnv(const char *name, const std::string &otherwise) {
    const char *value = std::getenv(name);
    return value && *value ? std::string(value) : otherwise;
}
const std::string &demoGameDir() {
    static const std::string dir = fromEnv("VY_BENCH_DEMO_DIR", VY_DEMO_GAME_DIR);
    return dir;
}
const std::string &demoStageDir() {
    static const std::string dir = demoGameDir() == VY_DEMO_GAME_DIR ? VY_DEMO_STAGE_DIR : demoGameDir() + "/stage";
    return dir;
}
const std::string &walkthroughReplay() {
    static const std::string file = fromEnv("VY_BENCH_WALKTHROUGH", VY_WALKTHROUGH_REPLAY);
    return file;
}

// The value below which the share q of v lies (nearest rank).
double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

double median(std::vector<double> v) { return quantile(std::move(v), 0.5); }

std::string firstLine(const std::string &path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The first replay command the program could not do ("Replay: ..., ERROR" in its log), or "".
std::string replayError(const std::string &logPath) {
    std::ifstream in(logPath);
    for (std::string line; std::getline(in, line);)
        if (line.find("Replay: ") != std::string::npos && line.find(", ERROR") != std::string::npos) return line;
    return "";
}

void BM_LaunchToFirstPresent(benchmark::State &state) {
    std::vector<double> runtime, bare, runtimeRss, bareRss;
    for (auto _ : state) {
        const Run r = launch(VY_RUNTIME_PROGRAM, demoGameDir().c_str(), 1);
        const Run b = launch(VY_BARE_PROGRAM, demoGameDir().c_str(), 1);
        if (!r.ok || !b.ok) {
            state.SkipWithError(!r.ok ? "the runtime did not present a frame" : "the bare program did not present");
            return;
        }
        runtime.push_back(r.seconds);
        bare.push_back(b.seconds);
        runtimeRss.push_back(r.maxRssMiB);
        bareRss.push_back(b.maxRssMiB);
    }
    const double r = median(runtime) * 1e3, b = median(bare) * 1e3;
    state.counters["runtime_ms"] = r;
    state.counters["bare_ms"] = b;
    state.counters["launch_ratio"] = b > 0 ? r / b : 0;
    const double rm = median(runtimeRss), bm = median(bareRss);
    state.counters["runtime_peak_MiB"] = rm;
    state.counters["bare_peak_MiB"] = bm;
    state.counters["peak_ratio"] = bm > 0 ? rm / bm : 0;
}
BENCHMARK(BM_LaunchToFirstPresent)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_PeakMemoryOver300Frames(benchmark::State &state) {
    std::vector<double> runtimeRss, bareRss;
    for (auto _ : state) {
        const Run r = launch(VY_RUNTIME_PROGRAM, demoGameDir().c_str(), 300);
        const Run b = launch(VY_BARE_PROGRAM, demoGameDir().c_str(), 300, {"picture"});
        if (!r.ok || !b.ok) {
            state.SkipWithError(!r.ok ? "the runtime did not run" : "the bare program did not run");
            return;
        }
        runtimeRss.push_back(r.maxRssMiB);
        bareRss.push_back(b.maxRssMiB);
    }
    const double rm = median(runtimeRss), bm = median(bareRss);
    state.counters["runtime_peak_MiB"] = rm;
    state.counters["bare_peak_MiB"] = bm;
    state.counters["peak_ratio"] = bm > 0 ? rm / bm : 0;
}
BENCHMARK(BM_PeakMemoryOver300Frames)->Iterations(3)->Unit(benchmark::kMillisecond);

// Launch to the title menu: the demo started in a fresh state folder until its New game button
// shows with no fade running (an input replay that then quits). title_s is the launch to that
// frame's present; splash_s the launch to the present of the splash's last frame (the game's
// frame trace labels the splash's frames), which is the runtime's own start, its length set by
// the splash pictures the game has (four seconds each); after_splash_ms is what the game adds to
// it: the engine's start, the title's content and its fade-in. Medians over the runs.
void BM_LaunchToTitle(benchmark::State &state) {
    namespace fs = std::filesystem;
    const fs::path work = fs::temp_directory_path() / ("vy_bench_title_" + std::to_string(getpid()));
    std::vector<double> title, splash, after;
    for (auto _ : state) {
        fs::remove_all(work);
        fs::create_directories(work / "state");
        const fs::path replay = work / "title.replay", timesFile = work / "presents.txt", trace = work / "trace.txt";
        std::ofstream(replay) << "until new_game_button 3000\nquit\n";
        const std::vector<std::string> env = {
            "VY_INPUT_REPLAY=" + replay.string(), "VY_INPUT_REPLAY_OUT=" + work.string(),
            "XDG_DATA_HOME=" + (work / "state").string(), "VY_BENCH_FRAME_TIMES=" + timesFile.string(),
            "VY_FRAME_TRACE=" + trace.string()};
        const std::string logPath = (work / "log.txt").string();
        const Run r = launch(VY_RUNTIME_PROGRAM, demoGameDir().c_str(), 0, {}, env, logPath.c_str());
        std::vector<double> times;
        std::ifstream in(timesFile);
        for (double t; in >> t;) times.push_back(t);
        // Trace lines are "INDEX MS LABEL|..."; frame i ends with the game's present i, after the
        // window's two opening presents.
        constexpr size_t kOpeningPresents = 2;
        size_t lastSplash = 0;
        bool sawSplash = false;
        std::ifstream frames(trace);
        for (std::string line; std::getline(frames, line);) {
            const size_t first = line.find(' '), second = line.find(' ', first + 1);
            if (second == std::string::npos || line.compare(second + 1, 7, "splash|") != 0) continue;
            lastSplash = size_t(std::atol(line.c_str()));
            sawSplash = true;
        }
        const std::string error = replayError(logPath);
        if (!r.ok || !error.empty() || !sawSplash || kOpeningPresents + lastSplash >= times.size()) {
            const std::string why = !error.empty() ? "the title did not show: " + error
                                    : !r.ok        ? "the demo did not end by itself"
                                                   : "the frame trace or the present times are missing";
            state.SkipWithError(why.c_str());
            fs::remove_all(work);
            return;
        }
        const double splashEnd = times[kOpeningPresents + lastSplash] - r.startedAt;
        title.push_back(times.back() - r.startedAt);
        splash.push_back(splashEnd);
        after.push_back((times.back() - r.startedAt - splashEnd) * 1e3);
    }
    fs::remove_all(work);
    state.counters["title_s"] = median(title);
    state.counters["splash_s"] = median(splash);
    state.counters["after_splash_ms"] = median(after);
}
BENCHMARK(BM_LaunchToTitle)->Iterations(3)->Unit(benchmark::kSecond);

// The demo played from its title to its end by the input replay, in a fresh state folder each
// time. Per run: the times between presents (from the preload's list) give the median, the 99th
// percentile and the longest frame; the counters are the medians of those over the runs, with the
// peak memory of the whole play against the bare program's over 300 frames holding every picture
// the play held (pictures.txt of the replay's "pictures" command, decoded from the demo's stage
// folder): pictures counts them, picture_MiB is what their pixels take at 4 bytes each. The same
// for the pictures held at the frame that held the most of them (pictures_at_most.txt): a floor
// for a game that lets pictures go between its scenes, as the runtime does. frames_over_33ms counts
// the frames longer than 33 ms (the median over the runs). Frame times are the gaps between
// presents from the game's first frame on.
//
// With VY_BENCH_TRACE=<file>, each run also keeps the game's frame trace (VY_FRAME_TRACE) and the
// frames over 33 ms of every run (of every repetition) are written to that file, one a line: the
// run, the frame's index (frame i ends with the game's present i, the window's opening presents
// not counted), its time and where its time went on the game thread. The trace reads the clock around each part of a
// frame, so the counters of a traced run are a little high.
void BM_DemoWalkthrough(benchmark::State &state) {
    namespace fs = std::filesystem;
    const fs::path work = fs::temp_directory_path() / ("vy_bench_walkthrough_" + std::to_string(getpid()));
    std::vector<double> medians, p99s, longest, runtimeRss, bareRss, onceRss, frames;
    std::vector<double> pictures, pictureMiB, oncePictures, onceMiB, overLimit;
    // One file for the whole program: with --benchmark_repetitions the frames of every repetition's
    // runs are kept, their runs numbered on from the repetition before.
    static std::ofstream traceOut = [] {
        const char *tracePath = std::getenv("VY_BENCH_TRACE");
        return tracePath && *tracePath ? std::ofstream(tracePath) : std::ofstream();
    }();
    static int run = 0;
    for (auto _ : state) {
        fs::remove_all(work);
        fs::create_directories(work / "state");
        fs::create_directories(work / "out");
        const fs::path timesFile = work / "presents.txt";
        std::vector<std::string> env = {
            "VY_INPUT_REPLAY=" + walkthroughReplay(), "VY_INPUT_REPLAY_OUT=" + (work / "out").string(),
            "XDG_DATA_HOME=" + (work / "state").string(), "VY_BENCH_FRAME_TIMES=" + timesFile.string()};
        const fs::path traceFile = work / "trace.txt";
        if (traceOut.is_open()) env.push_back("VY_FRAME_TRACE=" + traceFile.string());
        const std::string logPath = (work / "log.txt").string();
        const Run r = launch(VY_RUNTIME_PROGRAM, demoGameDir().c_str(), 0, {}, env, logPath.c_str());
        const std::string bareLog = (work / "bare.txt").string();
        // The bare program holding a list of pictures, and how many and how large they are.
        auto holding = [&](const char *list, double &count, double &mib) {
            const fs::path file = work / "out" / list;
            count = mib = 0;
            std::ifstream in(file);
            for (std::string line; std::getline(in, line);) {
                const size_t last = line.rfind(' '),
                             middle = last == std::string::npos ? last : line.rfind(' ', last - 1);
                if (middle == std::string::npos) continue;
                count += 1;
                mib +=
                    std::atof(line.c_str() + middle + 1) * std::atof(line.c_str() + last + 1) * 4 / (1024.0 * 1024.0);
            }
            return launch(VY_BARE_PROGRAM, demoGameDir().c_str(), 300, {"pictures", file.string(), demoStageDir()}, {},
                          bareLog.c_str());
        };
        double pictureCount = 0, pictureSize = 0, onceCount = 0, onceSize = 0;
        const Run b = holding("pictures.txt", pictureCount, pictureSize);
        const Run once = b.ok ? holding("pictures_at_most.txt", onceCount, onceSize) : Run{};
        std::vector<double> times, gaps;
        std::ifstream in(timesFile);
        for (double t; in >> t;) times.push_back(t);
        // The window presents its two cleared buffers as it opens; the time from them to the game's
        // first frame is the launch (BM_LaunchToFirstPresent), not a frame of play.
        constexpr size_t kOpeningPresents = 2;
        for (size_t i = kOpeningPresents + 1; i < times.size(); i++) gaps.push_back((times[i] - times[i - 1]) * 1e3);
        // A replay that no longer matches the demo ends the game early, which would look fast.
        const std::string error = replayError(logPath);
        if (!r.ok || !b.ok || !once.ok || gaps.empty() || !error.empty() || pictureCount == 0) {
            const std::string why = !error.empty() ? "the replay does not match the demo: " + error
                                    : !r.ok        ? "the walkthrough did not play to its end"
                                    : pictureCount == 0
                                        ? "the replay listed no pictures"
                                        : "the bare program could not hold the pictures: " + firstLine(bareLog);
            state.SkipWithError(why.c_str());
            fs::remove_all(work);
            return;
        }
        overLimit.push_back(double(std::count_if(gaps.begin(), gaps.end(), [](double ms) { return ms > 33.0; })));
        if (traceOut.is_open()) {
            // Trace lines are "INDEX MS DESCRIPTION"; the first frame (launch to the first present)
            // is no gap between presents.
            std::ifstream trace(traceFile);
            for (std::string line; std::getline(trace, line);) {
                const double ms = std::atof(line.c_str() + std::min(line.size(), line.find(' ') + 1));
                if (ms > 33.0 && line.rfind("0 ", 0) != 0) traceOut << "run " << run << ": " << line << "\n";
            }
            traceOut.flush();
        }
        run++;
        medians.push_back(median(gaps));
        p99s.push_back(quantile(gaps, 0.99));
        longest.push_back(*std::max_element(gaps.begin(), gaps.end()));
        frames.push_back(double(times.size()));
        runtimeRss.push_back(r.maxRssMiB);
        bareRss.push_back(b.maxRssMiB);
        onceRss.push_back(once.maxRssMiB);
        pictures.push_back(pictureCount);
        pictureMiB.push_back(pictureSize);
        oncePictures.push_back(onceCount);
        onceMiB.push_back(onceSize);
    }
    fs::remove_all(work);
    state.counters["pictures"] = median(pictures);
    state.counters["picture_MiB"] = median(pictureMiB);
    state.counters["pictures_at_most"] = median(oncePictures);
    state.counters["picture_MiB_at_most"] = median(onceMiB);
    state.counters["frames"] = median(frames);
    state.counters["frame_median_ms"] = median(medians);
    state.counters["frame_p99_ms"] = median(p99s);
    state.counters["frame_max_ms"] = median(longest);
    state.counters["frames_over_33ms"] = median(overLimit);
    const double rm = median(runtimeRss), bm = median(bareRss);
    state.counters["runtime_peak_MiB"] = rm;
    state.counters["bare_peak_MiB"] = bm;
    state.counters["peak_ratio"] = bm > 0 ? rm / bm : 0;
    const double om = median(onceRss);
    state.counters["bare_at_most_peak_MiB"] = om;
    state.counters["peak_ratio_at_most"] = om > 0 ? rm / om : 0;
}
BENCHMARK(BM_DemoWalkthrough)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
