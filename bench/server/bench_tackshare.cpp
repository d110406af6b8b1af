// bench_tackshare: starts the sharing server (the tackshare beside this program) on a free loopback port with
// a fresh data folder, then sends 100 concurrent uploads and 1000 share-page loads, checks every stored file
// byte for byte, and prints throughput, latency percentiles, errors and files lost. It stops by itself: every
// request has a time limit and the counts are fixed.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int UPLOADS = 100;
constexpr int PAGE_LOADS = 1000;
constexpr int PAGE_CLIENTS = 32;
constexpr int FRAMES_PER_UPLOAD = 480; // about 12.5 s of 128 kbps audio, 200 kB

/// Valid MPEG 1 layer III frames (128 kbps, 44.1 kHz) whose payload carries `stamp`, so files differ.
std::string fakeMp3(int stamp) {
    std::string out;
    out.reserve(FRAMES_PER_UPLOAD * 417);
    for (int i = 0; i < FRAMES_PER_UPLOAD; ++i) {
        std::string frame(417, '\0');
        frame[0] = '\xFF';
        frame[1] = '\xFB';
        frame[2] = '\x90';
        std::snprintf(frame.data() + 8, 32, "upload %d frame %d", stamp, i);
        out += frame;
    }
    return out;
}

struct Stats {
    std::vector<double> ms;
    int errors = 0;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void report(const char* what, const Stats& s, double seconds, double bytes) {
    std::printf("%-18s %5zu ok %3d errors  %8.1f req/s", what, s.ms.size(), s.errors,
                static_cast<double>(s.ms.size()) / seconds);
    if (bytes > 0)
        std::printf("  %7.1f MB/s", bytes / seconds / 1e6);
    std::printf("  p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", percentile(s.ms, 0.5), percentile(s.ms, 0.99),
                s.ms.empty() ? 0 : *std::max_element(s.ms.begin(), s.ms.end()));
}

std::unique_ptr<httplib::Client> client(int port) {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_connection_timeout(5, 0);
    c->set_read_timeout(30, 0);
    c->set_write_timeout(30, 0);
    return c;
}

} // namespace

int main(int, char** argv) {
    const fs::path server = fs::canonical("/proc/self/exe").parent_path() / "tackshare";
    if (!fs::exists(server)) {
        std::fprintf(stderr, "bench_tackshare: %s is missing; build it first\n", server.c_str());
        return 1;
    }
    char tmpl[] = "/tmp/bench-tackshare-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        std::perror("bench_tackshare: mkdtemp");
        return 1;
    }
    const fs::path work = tmpl;
    const fs::path data = work / "data";
    const fs::path log = work / "server.log";

    // The server's log goes to a file, so a full pipe can never stall it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> args = {server.string(), "--host",     "127.0.0.1", "--port", "0",
                                     "--data",        data.string()};
    std::vector<char*> argvServer;
    for (auto& a : args)
        argvServer.push_back(a.data());
    argvServer.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, server.c_str(), &actions, nullptr, argvServer.data(), environ) != 0) {
        std::perror("bench_tackshare: cannot start tackshare");
        return 1;
    }
    posix_spawn_file_actions_destroy(&actions);

    int port = 0;
    for (int i = 0; i < 500 && port == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) {
            auto at = line.find("listening on http://127.0.0.1:");
            if (at != std::string::npos)
                port = std::atoi(line.c_str() + at + 30);
        }
    }
    if (port == 0) {
        std::fprintf(stderr, "bench_tackshare: tackshare did not start (see %s)\n", log.c_str());
        ::kill(pid, SIGTERM);
        return 1;
    }
    std::printf(
        "bench_tackshare: tackshare on port %d, %d concurrent uploads of %d kB, then %d share pages from "
        "%d clients\n",
        port, UPLOADS, FRAMES_PER_UPLOAD * 417 / 1000, PAGE_LOADS, PAGE_CLIENTS);

    // 100 uploads at once.
    std::vector<std::string> bodies(UPLOADS), names(UPLOADS);
    for (int i = 0; i < UPLOADS; ++i)
        bodies[static_cast<std::size_t>(i)] = fakeMp3(i);
    Stats uploads;
    std::mutex mutex;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < UPLOADS; ++i) {
        threads.emplace_back([&, i] {
            auto c = client(port);
            const httplib::MultipartFormDataItems form = {
                {"title", "Load test " + std::to_string(i), "", ""},
                {"Filedata", bodies[static_cast<std::size_t>(i)], "bench.mp3", "application/octet-stream"},
            };
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            auto t0 = Clock::now();
            auto r = c->Post("/dorovizeZirud/tackupload.cfm", form);
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            std::lock_guard lock(mutex);
            if (r && r->status == 200 && r->body.rfind("OK", 0) == 0) {
                uploads.ms.push_back(ms);
                names[static_cast<std::size_t>(i)] = r->body.substr(2);
            } else {
                ++uploads.errors;
            }
        });
    }
    while (ready.load() < UPLOADS)
        std::this_thread::yield();
    auto start = Clock::now();
    go = true;
    for (auto& t : threads)
        t.join();
    threads.clear();
    const double uploadSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    // Every acknowledged upload must come back byte for byte.
    int lost = 0;
    {
        auto c = client(port);
        for (int i = 0; i < UPLOADS; ++i) {
            const std::string& name = names[static_cast<std::size_t>(i)];
            if (name.empty())
                continue;
            auto r = c->Get("/media/" + name + ".mp3");
            if (!r || r->status != 200 || r->body != bodies[static_cast<std::size_t>(i)])
                ++lost;
        }
    }
    std::size_t filesOnDisk = 0;
    for (const auto& e : fs::directory_iterator(data / "media"))
        filesOnDisk += e.path().extension() == ".mp3";

    // 1000 share pages.
    std::vector<std::string> known;
    for (auto& n : names)
        if (!n.empty())
            known.push_back(n);
    Stats pages;
    std::atomic<int> next{0};
    start = Clock::now();
    for (int t = 0; t < PAGE_CLIENTS && !known.empty(); ++t) {
        threads.emplace_back([&] {
            auto c = client(port);
            Stats mine;
            for (int i; (i = next++) < PAGE_LOADS;) {
                const std::string& name = known[static_cast<std::size_t>(i) % known.size()];
                auto t0 = Clock::now();
                auto r = c->Get("/dorovizeZirud/tpShare.cfm?audio=" + name);
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                if (r && r->status == 200 && r->body.find("/media/" + name + ".mp3") != std::string::npos)
                    mine.ms.push_back(ms);
                else
                    ++mine.errors;
            }
            std::lock_guard lock(mutex);
            pages.ms.insert(pages.ms.end(), mine.ms.begin(), mine.ms.end());
            pages.errors += mine.errors;
        });
    }
    for (auto& t : threads)
        t.join();
    const double pageSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (known.empty())
        pages.errors = PAGE_LOADS;

    report("uploads", uploads, uploadSeconds,
           static_cast<double>(uploads.ms.size()) * FRAMES_PER_UPLOAD * 417);
    report("share pages", pages, pageSeconds, 0);
    std::printf("errors %d (goal 0), files lost %d (goal 0), files stored %zu of %zu acknowledged\n",
                uploads.errors + pages.errors, lost, filesOnDisk, uploads.ms.size());

    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const bool cleanStop = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::printf("tackshare stopped %s\n", cleanStop ? "cleanly" : "with an error");
    std::error_code ec;
    fs::remove_all(work, ec);
    (void)argv;
    const bool ok =
        uploads.errors + pages.errors == 0 && lost == 0 && filesOnDisk == uploads.ms.size() && cleanStop;
    return ok ? 0 : 1;
}
