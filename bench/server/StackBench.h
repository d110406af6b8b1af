#pragma once

#include <filesystem>

/// bench_tackshare --stack: the deployment of deploy/ on loopback (PostgreSQL, tackshare instances over one
/// shared media folder, nginx with TLS in front), measured with one instance and with three. Each instance
/// is held to `coresPerInstance` cores of its own, as if it had a machine of its own; share-page and upload
/// throughput through nginx are printed for both, and their ratio. Returns the program's exit status.
int runStackBench(const std::filesystem::path& tackshare, int coresPerInstance);
