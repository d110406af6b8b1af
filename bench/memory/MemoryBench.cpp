// bench_memory: the resident memory of the running app at its home screen (tablet layout, Qt Quick's
// software backend), as a person would see it in a process list. The app runs under Xvfb when there is no
// display (xvfb-run), with silent sound and an empty documents folder, and is read five seconds after it
// starts.
//   usage: bench_memory [SECONDS]
#include "bench/support/Figures.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The kB figures of /proc/PID/status ("VmRSS", "RssAnon", "RssFile").
std::map<std::string, long> statusOf(pid_t pid) {
    // Lines without a colon-ended key and a number are skipped, so a name or state line adds no
    // entry. "VmRSS: 51200 kB" is kept as 51200 under "VmRSS". A process that is gone gives an
    // empty map.
    std::map<std::string, long> values;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        long kb = 0;
        if (fields >> key >> kb && !key.empty() && key.back() == ':')
            values[key.substr(0, key.size() - 1)] = kb;
    }
    return values;
}

// Answers 0 when the process has already gone, which ends the upward walk in findDescendant.
pid_t parentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may hold spaces or a ")" itself, so the last one
    // marks its end: "42 (a) b) S 7" leaves "S 7", and the parent is 7.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

// The process running `program` that descends from `ancestor` (xvfb-run starts the app through a shell).
pid_t findDescendant(pid_t ancestor, const fs::path& program) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = std::stoi(name);
        // With the error code, a link that can't be read (a process that ended, or another user's)
        // gives an empty path that matches nothing, where the other overload would throw and end
        // the bench.
        std::error_code error;
        if (fs::read_symlink(entry.path() / "exe", error) != program)
            continue;
        // Climbs from the candidate through its parents until it meets the ancestor or reaches 1
        // or 0. The same program started elsewhere is thus not measured by mistake.
        for (pid_t p = pid; p > 1; p = parentOf(p))
            if (p == ancestor)
                return pid;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The link holds an absolute path, which findDescendant needs: it compares this path with the
    // exe links in /proc.
    const fs::path app = fs::read_symlink("/proc/self/exe").parent_path() / "tackpiano";
    if (!fs::exists(app)) {
        std::fprintf(stderr, "bench_memory: %s is not built\n", app.c_str());
        return 1;
    }
    // The process id in the name keeps two benches running at once out of each other's folders.
    const fs::path work = fs::temp_directory_path() / ("bench_memory." + std::to_string(::getpid()));
    fs::create_directories(work / "documents");
    fs::create_directories(work / "runtime");
    fs::permissions(work / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    ::setenv("QML_DISABLE_DISK_CACHE", "1", 1);
    ::setenv("XDG_RUNTIME_DIR", (work / "runtime").c_str(), 1);

    std::vector<std::string> command;
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!display)
        command = {"xvfb-run", "-a", "-s", "-screen 0 1920x1200x24"};
    for (const char* arg : {"--layout", "tablet", "--splash-ms", "0", "--audio", "null", "--documents"})
        command.push_back(arg);
    // Without a display the app goes in after the four xvfb-run words, so that the options behind
    // it reach the app; with one it comes first.
    command.insert(command.begin() + std::ptrdiff_t(display ? 0 : 4), app.string());
    command.push_back((work / "documents").string());
    // These pointers lead into the strings of `command`, which must not change from here until the
    // exec.
    std::vector<char*> args;
    for (std::string& arg : command)
        args.push_back(arg.data());
    args.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    pid_t running = 0;
    // Polls for up to about five seconds. With a display the child itself becomes the app;
    // otherwise the child is xvfb-run and the app is somewhere below it.
    for (int i = 0; i < 100 && !running; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        running = display ? child : findDescendant(child, app);
    }
    std::map<std::string, long> status;
    if (running) {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        // Read before the signal, since the memory figures vanish once the process ends.
        status = statusOf(running);
        ::kill(running, SIGTERM);
    }
    // Only a direct child can be waited for, so this waits for `child` even when the app runs
    // below it. The folder is removed after that.
    int exitStatus = 0;
    ::waitpid(child, &exitStatus, 0);
    fs::remove_all(work);
    // A process that has exited but is not yet waited for shows no VmRSS, so an app that died
    // early ends here too.
    if (status.count("VmRSS") == 0) {
        std::fprintf(stderr, "bench_memory: the app did not start (is xvfb-run installed?)\n");
        return 1;
    }
    const double mb = double(status["VmRSS"]) / 1024;
    std::printf(
        "tackpiano at its home screen after %d s: resident %.1f MB (anonymous %.1f MB, files %.1f MB)\n",
        seconds, mb, double(status["RssAnon"]) / 1024, double(status["RssFile"]) / 1024);
    // The limit is inclusive: 61440 kB is exactly 60 MB and passes. Missing it changes the printed
    // figure, not the exit status.
    bench::recordFigure({"resident memory of the running app, home screen, software backend (bench_memory)",
                         bench::format("%.1f MB", mb), "60 MB", mb <= 60});
    bench::printFigures();
    return 0;
}
