/*
 * Builds a throwaway stack in a temporary folder, loads it over HTTPS and compares three server
 * instances with one. The order is fixed: PostgreSQL and the certificate come first and serve the
 * whole run, then each round starts its instances, renders an nginx configuration naming their
 * ports, starts nginx and measures. A flag carried through the rounds turns false at the first
 * failure, which skips the remaining waits and ends the rounds, while the processes already
 * started are still stopped. The rates of the rounds are kept side by side, and their medians give
 * the ratios that are printed and recorded.
 */
#include "bench/server/StackBench.h"

#include "bench/support/Figures.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; start copies the list so that it can add variables
// for one child without changing its own environment.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// One thread and one connection per client, so this is also the largest number of requests in
// flight at once.
constexpr int CLIENTS = 48;
constexpr auto PHASE = std::chrono::seconds(3);
constexpr int FRAMES_PER_UPLOAD = 96; // 40 kB of valid frames, like a few seconds of a recording

/// Starts `argv` with its output in `log` and `env` added; returns its pid, or 0.
pid_t start(const std::vector<std::string>& argv, const fs::path& log,
            const std::vector<std::string>& env = {}) {
    // The actions run in the child in the order they are added: standard output is opened on the
    // log first, then standard error is made a copy of it. Reversed, errors would go to the
    // parent's stream. O_APPEND lets several children share one log without overwriting each
    // other's lines.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The spawn call finds the end of both lists by a null pointer, so each list gets one after
    // its last string.
    args.push_back(nullptr);
    // The strings are all in place before a pointer to them is taken. Adding to envText later
    // could move them and leave envp pointing at freed memory.
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        envText.emplace_back(*e);
    envText.insert(envText.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // The variant with p looks the program up in PATH, which lets callers pass bare names such as
    // nginx or taskset as well as full paths.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The call returns an error number instead of setting errno. Zero stands for failure here, and
    // stop and runToEnd both treat it as no process.
    return rc == 0 ? pid : 0;
}

/// Runs `argv` to its end; true when it exits with 0.
bool runToEnd(const std::vector<std::string>& argv, const fs::path& log) {
    const pid_t pid = start(argv, log);
    int status = 0;
    // A program that could not be started, was ended by a signal or returned another status gives
    // false. The pid test comes first because waitpid with 0 would wait for a child of the process
    // group instead.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Signals the process and then waits for it, so on return its ports and cores are free for the
// next round and no zombie is left.
void stop(pid_t pid, int signal = SIGTERM) {
    // kill with pid 0 would signal this program's own process group, so a failed start must end
    // here.
    if (pid <= 0)
        return;
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Binds to port 0, which makes the kernel choose an unused port, reads the choice back with
// getsockname and closes the socket so that a server can take the port.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The kernel reports the port in network byte order; callers put the number into command lines
    // and need it in host order.
    return ntohs(addr.sin_port);
}

// Tries to connect up to 300 times with 50 ms between tries, about 15 s in all. Success shows that
// something accepts connections on the port, not that it answers requests.
bool waitForPort(int port) {
    for (int i = 0; i < 300; ++i) {
        // Each try takes a new socket, because POSIX leaves the state of a socket unspecified
        // after a failed connect.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (open)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Finds the folder with PostgreSQL's programs, which Debian keeps per version and outside PATH.
// The result ends in a slash so that callers can append a program name, and is empty when no
// version has initdb.
std::string postgresBin() {
    std::string best;
    std::error_code ec;
    // With the error code given, a missing folder yields an empty listing instead of an exception.
    // Paths are compared as text, so of folders 15 and 17 the second is kept.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(entry.path() / "bin" / "initdb") && entry.path().string() > best)
            best = entry.path().string();
    return best.empty() ? best : best + "/bin/";
}

// Builds an upload of 96 frames of 417 bytes, 40,032 bytes together, with three header bytes at
// the start of each frame and zeros where nothing is written.
std::string fakeMp3(int stamp) {
    std::string out;
    for (int i = 0; i < FRAMES_PER_UPLOAD; ++i) {
        std::string frame(417, '\0');
        frame[0] = '\xFF';
        frame[1] = '\xFB';
        frame[2] = '\x90';
        // The text starts at byte 8, behind the header bytes, and makes uploads with different
        // stamps differ in content. At most 32 bytes are written, well inside the frame.
        std::snprintf(frame.data() + 8, 32, "stack %d frame %d", stamp, i);
        out += frame;
    }
    return out;
}

// The rates of one round. They start at zero, so a phase that did not run reads as no throughput.
struct Throughput {
    double frontPerSecond = 0; ///< a small file nginx serves itself: what the front carries without instances
    double startPagesPerSecond = 0; ///< the start page: through nginx to an instance, no database
    // Share pages of files uploaded in the same round, answered with status 200.
    double pagesPerSecond = 0;
    // Uploads that were answered with status 200 and a body starting with OK.
    double uploadsPerSecond = 0;
    int errors = 0;
};

/// CLIENTS kept-alive HTTPS clients through nginx for PHASE each: uploads first, then share pages of what
/// was uploaded, then the start page (an instance, no database), then a small file nginx serves from its
/// folder (the front's own ceiling).
Throughput measure(int httpsPort, const fs::path& ca) {
    Throughput result;
    std::mutex mutex;
    // Filled by the upload phase under the mutex. The share page phase reads it without a lock,
    // because the upload threads have been joined by then and nothing writes to it any more.
    std::vector<std::string> names;
    std::atomic<int> errors{0};
    // Makes a client for one thread, so each thread keeps its own TLS connection open and the
    // handshake is paid once rather than for each request.
    auto client = [&] {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", httpsPort);
        c->set_ca_cert_path(ca.c_str());
        c->enable_server_certificate_verification(true);
        c->set_keep_alive(true);
        c->set_read_timeout(30, 0);
        return c;
    };
    // Runs work on CLIENTS threads until the deadline and returns successes per second. The
    // callback gets the client, the thread number t and a counter i that starts at 0 in each
    // thread, and its result decides between done and errors.
    auto phase = [&](auto work) {
        std::atomic<long> done{0};
        std::vector<std::thread> threads;
        // One deadline is shared by the threads, so one that starts late works for a shorter time
        // and does not stretch the phase.
        const auto until = Clock::now() + PHASE;
        const auto began = Clock::now();
        for (int t = 0; t < CLIENTS; ++t)
            threads.emplace_back([&, t] {
                auto c = client();
                for (int i = 0; Clock::now() < until; ++i)
                    if (work(*c, t, i))
                        ++done;
                    else
                        ++errors;
            });
        for (auto& th : threads)
            th.join();
        // Requests begun just before the deadline still finish and count, so the division uses the
        // time that really passed: 3,100 answers in 3.1 s give 1,000 per second, not 1,033.
        return static_cast<double>(done.load()) / std::chrono::duration<double>(Clock::now() - began).count();
    };
    result.uploadsPerSecond = phase([&](httplib::SSLClient& c, int t, int i) {
        // The stamp t * 100000 + i keeps uploads of different threads apart as long as a thread
        // sends fewer than 100,000: thread 2's fifth upload has stamp 200004.
        const httplib::MultipartFormDataItems form = {
            {"title", "Stack bench " + std::to_string(t) + "/" + std::to_string(i), "", ""},
            {"Filedata", fakeMp3(t * 100000 + i), "bench.mp3", "application/octet-stream"},
        };
        auto r = c.Post("/dorovizeZirud/tackupload.cfm", form);
        if (!r || r->status != 200 || r->body.rfind("OK", 0) != 0)
            return false;
        std::lock_guard lock(mutex);
        // The body is OK followed directly by the name of the stored file, so dropping two
        // characters leaves what the share page takes as its audio parameter.
        names.push_back(r->body.substr(2));
        return true;
    });
    // The next phase takes a remainder by the number of names, which must not be zero.
    if (names.empty())
        return result;
    result.pagesPerSecond = phase([&](httplib::SSLClient& c, int t, int i) {
        // The multiplier spreads the threads' starting points over the list. With 1,000 names,
        // thread 1 starts at 919 and thread 2 at 838, and each then walks on one name at a time,
        // wrapping at the end.
        const std::string& name = names[static_cast<std::size_t>(t * 7919 + i) % names.size()];
        auto r = c.Get("/dorovizeZirud/tpShare.cfm?audio=" + name);
        return r && r->status == 200;
    });
    result.startPagesPerSecond = phase([&](httplib::SSLClient& c, int, int) {
        auto r = c.Get("/");
        return r && r->status == 200;
    });
    result.frontPerSecond = phase([&](httplib::SSLClient& c, int, int) {
        auto r = c.Get("/play/index.html");
        return r && r->status == 200;
    });
    result.errors = errors.load();
    return result;
}

} // namespace

int runStackBench(const fs::path& tackshare, int coresPerInstance) {
    const int CORES_PER_INSTANCE = coresPerInstance;
    const std::string pg = postgresBin();
    if (pg.empty()) {
        std::fprintf(stderr,
                     "bench_tackshare --stack: PostgreSQL is not installed (Debian package postgresql)\n");
        return 1;
    }
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/bench-stack-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        std::perror("bench_tackshare: mkdtemp");
        return 1;
    }
    const fs::path work = tmpl;
    const fs::path log = work / "stack.log";
    const bool root = ::geteuid() == 0;
    // PostgreSQL refuses to run as root: under root its folder is the postgres user's.
    const fs::path pgDir = work / "pg";
    fs::create_directories(pgDir);
    // initdb reads the database password from this file. It is written before the ownership change
    // below, so that the postgres user owns it too.
    std::ofstream(pgDir / "password") << "bench-stack-password\n";
    std::vector<std::string> as;
    // mkdtemp creates the folder for its owner alone. The postgres user must be able to pass
    // through it to reach pg, hence the wider mode on the outer folder.
    if (root) {
        as = {"runuser", "-u", "postgres", "--"};
        runToEnd({"chown", "-R", "postgres", pgDir.string()}, log);
        ::chmod(work.c_str(), 0755);
    }
    // Puts the runuser prefix in front of a command. Without root the prefix is empty and the
    // command runs unchanged as the current user.
    auto asPostgres = [&](std::vector<std::string> argv) {
        argv.insert(argv.begin(), as.begin(), as.end());
        return argv;
    };
    const int pgPort = freePort();
    // The local socket goes into the bench's own folder, since the default one may not exist or be
    // writable for this user.
    const std::string pgOptions = "-p " + std::to_string(pgPort) + " -k " + pgDir.string() +
                                  " -c listen_addresses=127.0.0.1 -c max_connections=200";
    // The && chain keeps the order: the server is started only on a data folder that initdb has
    // finished. With -w, pg_ctl returns once the server accepts connections, so no further wait is
    // needed.
    bool ok =
        runToEnd(asPostgres({pg + "initdb", "-D", (pgDir / "data").string(), "-U", "tackshare", "--pwfile",
                             (pgDir / "password").string(), "--auth-local=trust", "--auth-host=scram-sha-256",
                             "-E", "UTF8", "--no-sync", "--no-instructions"}),
                 log) &&
        runToEnd(asPostgres({pg + "pg_ctl", "-D", (pgDir / "data").string(), "-l", (pgDir / "log").string(),
                             "-o", pgOptions, "-w", "start"}),
                 log) &&
        runToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                  "-nodes", "-keyout", (work / "key.pem").string(), "-out", (work / "cert.pem").string(),
                  "-days", "1", "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1"},
                 log);
    if (!ok) {
        std::fprintf(stderr,
                     "bench_tackshare --stack: PostgreSQL or the certificate did not start (see %s)\n",
                     log.c_str());
        return 1;
    }
    // The connection text has no password in it. TCP connections ask for one, and each instance
    // gets it through PGPASSWORD in its environment.
    const std::string conninfo =
        "host=127.0.0.1 port=" + std::to_string(pgPort) + " dbname=postgres user=tackshare";
    // One media folder and one database serve all instances and rounds, so a file uploaded through
    // one instance can be asked for from another.
    const fs::path storage = work / "storage";
    fs::create_directories(work / "play");
    std::ofstream(work / "play" / "index.html")
        << "<!doctype html><title>TackPiano</title><p>A page of 60 bytes.";
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf(
        "bench_tackshare --stack: PostgreSQL, tackshare instances on %d cores each, nginx with TLS; %d "
        "kept-alive HTTPS clients, %lld s of uploads then %lld s of share pages (%u cores here)\n",
        CORES_PER_INSTANCE, CLIENTS, static_cast<long long>(PHASE.count()),
        static_cast<long long>(PHASE.count()), cores);

    // Rounds of 1 and 3 instances alternate, and each side's median counts: other work on the machine comes
    // and goes, and one round of each would catch them at different moments.
    constexpr int ROUNDS = 3;
    Throughput figures[2 * ROUNDS];
    int counts[2 * ROUNDS];
    // Even runs use one instance and odd runs three, giving the order 1, 3, 1, 3, 1, 3.
    for (int run = 0; run < 2 * ROUNDS; ++run)
        counts[run] = run % 2 == 0 ? 1 : 3;
    for (int run = 0; run < 2 * ROUNDS && ok; ++run) {
        std::vector<pid_t> instances;
        std::vector<int> ports;
        for (int i = 0; i < counts[run]; ++i) {
            const int port = freePort();
            // With 2 cores each on an 8-core machine the instances get 0-1, 2-3 and 4-5. On 4
            // cores the third start wraps, 4 % 4 = 0, and it shares 0-1 with the first, which
            // limits the gain the bench can show.
            const int firstCore = (i * CORES_PER_INSTANCE) % static_cast<int>(cores);
            const std::string cpuList =
                std::to_string(firstCore) + "-" + std::to_string(firstCore + CORES_PER_INSTANCE - 1);
            // The data folder is private to one instance of one round, unlike the storage folder
            // and the database.
            const fs::path data = work / ("data" + std::to_string(run) + "-" + std::to_string(i));
            instances.push_back(start({"taskset",
                                       "-c",
                                       cpuList,
                                       tackshare.string(),
                                       "--host",
                                       "127.0.0.1",
                                       "--port",
                                       std::to_string(port),
                                       "--data",
                                       data.string(),
                                       "--database",
                                       "postgres",
                                       "--postgres",
                                       conninfo,
                                       "--storage",
                                       storage.string(),
                                       "--instance",
                                       std::string("i").append(std::to_string(run)).append(std::to_string(i)),
                                       "--threads",
                                       std::to_string(CORES_PER_INSTANCE),
                                       "--trusted-proxy",
                                       "127.0.0.1",
                                       "--requests-per-second",
                                       "0",
                                       "--uploads-per-minute",
                                       "0",
                                       "--uploads-per-address",
                                       "1000",
                                       "--max-connections-per-address",
                                       "10000",
                                       "--log",
                                       (work / ("requests" + std::to_string(run) + ".log")).string()},
                                      log, {"PGPASSWORD=bench-stack-password"}));
            ports.push_back(port);
            // After one failure the && skips further waits, so a broken start costs one timeout
            // and not one for each instance.
            ok = ok && waitForPort(port);
        }
        const int httpsPort = freePort();
        std::string instanceList;
        for (int p : ports)
            instanceList.append(instanceList.empty() ? "" : " ")
                .append("127.0.0.1:")
                .append(std::to_string(p));
        const fs::path nginxDir = work / ("nginx" + std::to_string(run));
        fs::create_directories(nginxDir);
        const fs::path site = nginxDir / "tackshare.conf";
        const std::string render = std::string(TACKPIANO_SOURCE_DIR) + "/deploy/render-nginx-conf.sh";
        // The shell is there for the redirection of the script's output into the site file. The
        // script's path becomes $0 and the settings become $@, so the shell does not split their
        // spaces, such as those between the instance addresses.
        const pid_t renderPid = start(
            {"sh", "-c", "exec \"$0\" \"$@\" > " + site.string(), render, "INSTANCES=" + instanceList,
             "HTTPS_LISTEN=127.0.0.1:" + std::to_string(httpsPort),
             "HTTP_LISTEN=127.0.0.1:" + std::to_string(freePort()), "SERVER_NAME=localhost",
             "CERTIFICATE=" + (work / "cert.pem").string(), "CERTIFICATE_KEY=" + (work / "key.pem").string(),
             "STORAGE=" + storage.string(), "PLAY=" + (work / "play").string(), "MAX_BODY=21m"},
            log);
        int status = 0;
        // nginx includes the rendered file, so the script must have finished before nginx starts.
        ok = ok && renderPid > 0 && ::waitpid(renderPid, &status, 0) == renderPid && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0;
        // With daemon off the spawned pid is nginx's master itself, which the bench can signal and
        // wait for. Pid file, logs and temporary folders lie in the round's own folder. The stream
        // is a temporary and closes at the end of the statement, so the file is complete before
        // nginx reads it.
        std::ofstream(nginxDir / "nginx.conf")
            << (root ? "user root;\n" : "") << "worker_processes 8;\ndaemon off;\n"
            << "pid " << (nginxDir / "nginx.pid").string() << ";\n"
            << "error_log " << (nginxDir / "error.log").string() << " warn;\n"
            << "events { worker_connections 4096; }\nhttp {\n  access_log off;\n"
            << "  client_body_temp_path " << (nginxDir / "body").string() << ";\n"
            << "  proxy_temp_path " << (nginxDir / "proxy").string() << ";\n"
            << "  include " << site.string() << ";\n}\n";
        const pid_t nginx =
            start({"nginx", "-p", nginxDir.string(), "-c", (nginxDir / "nginx.conf").string()}, log);
        ok = ok && nginx > 0 && waitForPort(httpsPort);
        if (ok) {
            figures[run] = measure(httpsPort, work / "cert.pem");
            std::printf("%d instance%s: %8.1f share pages/s  %7.1f uploads/s  %d errors  (start page, no "
                        "database: %.1f/s; nginx alone: %.1f small files/s)\n",
                        counts[run], counts[run] == 1 ? " " : "s", figures[run].pagesPerSecond,
                        figures[run].uploadsPerSecond, figures[run].errors, figures[run].startPagesPerSecond,
                        figures[run].frontPerSecond);
            std::fflush(stdout);
        }
        // The front goes first, so it does not pass requests to instances that are gone. SIGQUIT
        // asks nginx for a graceful stop. This point is also reached after a failed start, where a
        // pid of 0 is ignored.
        stop(nginx, SIGQUIT);
        for (pid_t p : instances)
            stop(p);
    }
    runToEnd(asPostgres({pg + "pg_ctl", "-D", (pgDir / "data").string(), "-m", "fast", "-w", "stop"}), log);
    // Returning before the work folder is removed keeps the log that the message points to.
    if (!ok) {
        std::fprintf(stderr, "bench_tackshare --stack: the stack did not start (see %s)\n", log.c_str());
        return 1;
    }
    // Takes the middle value of one rate over the rounds with the given instance count. The field
    // is passed as a member pointer so that pages and uploads share the code.
    auto median = [&](int instances, double Throughput::*field) {
        std::vector<double> values;
        for (int run = 0; run < 2 * ROUNDS; ++run)
            if (counts[run] == instances)
                values.push_back(figures[run].*field);
        std::sort(values.begin(), values.end());
        // Three rounds give index 1, the middle one: rates of 900, 400 and 950 sort to 400, 900,
        // 950 and yield 900, so one disturbed round does not count.
        return values[values.size() / 2];
    };
    const double pages1 = median(1, &Throughput::pagesPerSecond),
                 pages3 = median(3, &Throughput::pagesPerSecond);
    const double uploads1 = median(1, &Throughput::uploadsPerSecond);
    const double uploads3 = median(3, &Throughput::uploadsPerSecond);
    std::printf("medians: 1 instance %.1f share pages/s, %.1f uploads/s; 3 instances %.1f, %.1f\n", pages1,
                uploads1, pages3, uploads3);
    // A median of zero gives a ratio of 0, which reads as a missed goal, instead of a division by
    // zero.
    const double pageRatio = pages1 > 0 ? pages3 / pages1 : 0;
    const double uploadRatio = uploads1 > 0 ? uploads3 / uploads1 : 0;
    std::printf("3 instances / 1: share pages %.2fx, uploads %.2fx (goal 2.5x)\n", pageRatio, uploadRatio);
    // Holds the closing bracket that the figure names below open, and a singular form for one
    // core.
    const std::string each =
        std::to_string(CORES_PER_INSTANCE) + (CORES_PER_INSTANCE == 1 ? " core each)" : " cores each)");
    bench::recordFigure({"stack share pages, 3 instances / 1 (" + each, bench::format("%.2fx", pageRatio),
                         "2.5x", pageRatio >= 2.5});
    bench::recordFigure({"stack uploads, 3 instances / 1 (" + each, bench::format("%.2fx", uploadRatio),
                         "2.5x", uploadRatio >= 2.5});
    bench::printFigures();
    // With an error code the removal cannot throw, so leftovers in the folder do not change the
    // result.
    std::error_code ec;
    fs::remove_all(work, ec);
    int errors = 0;
    for (const Throughput& f : figures)
        errors += f.errors;
    // A ratio under 2.5 is recorded as a missed goal but leaves the exit status alone.
    return errors == 0 ? 0 : 1;
}
