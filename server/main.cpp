// tackshare: the TackPiano sharing server.
#include "server/RecordingStore.h"
#include "server/ServerConfig.h"
#include "server/ShareServer.h"
#include "server/StoreMaintenance.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string message;
    bool helpAsked = false;
    auto config = server::ServerConfig::fromArguments(args, message, helpAsked);
    // No configuration means either that help was asked for, which goes to stdout with status 0,
    // or that the arguments were bad, which goes to stderr with status 2.
    if (!config) {
        std::fputs(message.c_str(), helpAsked ? stdout : stderr);
        return helpAsked ? 0 : 2;
    }
    // The maintenance commands return here, before any signal is blocked or the port is taken.
    switch (config->command) {
    case server::ServerConfig::Command::Check:
        return server::StoreMaintenance::check(*config, std::cout);
    case server::ServerConfig::Command::Repair:
        return server::StoreMaintenance::repair(*config, std::cout);
    case server::ServerConfig::Command::Reconcile:
        return server::StoreMaintenance::reconcile(*config, std::cout);
    case server::ServerConfig::Command::Serve:
        break;
    }

    // SIGTERM, SIGINT and SIGHUP are taken by one thread with sigwait, so what they do runs as ordinary
    // code; every thread started from here on inherits the mask. A peer that hangs up must not kill the
    // server.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    // A blocked signal stays pending, so a SIGTERM that comes during start-up is acted on once the
    // signal thread waits for it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        // The port first: a start that cannot listen leaves no folder behind.
        server::ShareServer http(*config);
        const int port = http.bind();
        if (!http.connectionLimitNote().empty())
            std::printf("tackshare: %s\n", http.connectionLimitNote().c_str());
        server::RecordingStore store(*config);
        std::printf("tackshare: records in the %s, files in the %s\n", store.records().describe().c_str(),
                    store.media().describe().c_str());
        // A colon in the host marks an IPv6 address, which a URL needs in brackets: ::1 is printed
        // as [::1].
        const bool v6 = config->host.find(':') != std::string::npos;
        std::printf("tackshare: listening on http://%s%s%s:%d/ (data in %s)\n", v6 ? "[" : "",
                    config->host.c_str(), v6 ? "]" : "", port, config->dataDir.c_str());
        // Output to a pipe or file is buffered in blocks, so without this the lines above could
        // stay unseen while the server runs.
        std::fflush(stdout);

        // Serves any number of SIGHUPs, but the first SIGTERM or SIGINT stops the server and ends
        // the thread. It uses http, config and signals by reference, so they must outlive it.
        std::thread signalThread([&] {
            for (;;) {
                int signal = 0;
                if (sigwait(&signals, &signal) != 0)
                    continue;
                if (signal == SIGHUP) {
                    http.reopenLog();
                    continue;
                }
                std::printf("tackshare: stopping (signal %d); requests in progress have %lld s to finish\n",
                            signal, static_cast<long long>(config->gracePeriod.count()));
                std::fflush(stdout);
                http.stop();
                return;
            }
        });
        const bool ok = http.run(store);
        if (!ok) {
            std::fprintf(stderr, "tackshare: the server stopped unexpectedly\n");
            // The server ended without a signal, so the thread still waits in sigwait and join
            // would never return. The SIGTERM sent to it wakes it; it then prints its stopping
            // line and calls stop as usual.
            pthread_kill(signalThread.native_handle(), SIGTERM);
            signalThread.join();
            return 1;
        }
        signalThread.join();
        std::printf("tackshare: stopped\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tackshare: %s\n", e.what());
        return 1;
    }
}
