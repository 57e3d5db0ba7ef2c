// Datafile's two costs against their bare system calls, in the same run:
// the change check on an unchanged file against one stat(), and loading a
// 4 MiB file whole against one fopen/fread/fclose into a buffer of its size.
// Goals: the check reads nothing and costs about one stat() (ratio <= 1.5);
// the load is one read of the whole file (ratio <= 1.5).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kestrum1.0/Datafile.h"

using KestrumSpace::Datafile;
using Clock = std::chrono::steady_clock;

namespace {

const int kFileBytes = 4 << 20;

// Best time per call over several rounds of calls, in nanoseconds.
template <typename Call>
double bestNsPerCall(int callsPerRound, Call call) {
  double best = 1e300;
  for (int round = 0; round < 7; ++round) {
    Clock::time_point start = Clock::now();
    for (int i = 0; i < callsPerRound; ++i) call();
    double ns =
        std::chrono::duration<double, std::nano>(Clock::now() - start).count() / callsPerRound;
    if (ns < best) best = ns;
  }
  return best;
}

void report(const char* what, double ours, const char* peerName, double peer) {
  std::printf("%s: %.0f ns/call, %s: %.0f ns/call, ratio %.2f (goal <= 1.5)\n", what, ours,
              peerName, peer, ours / peer);
}

}  // namespace

int main() {
  // The file lives in ROOT/data and is reached as ../data/ from ROOT/res.
  char pattern[] = "/tmp/bench-datafile-XXXXXX";
  std::string root = mkdtemp(pattern);
  std::filesystem::create_directories(root + "/res");
  std::filesystem::create_directories(root + "/data");
  std::string path = root + "/data/blob.bin";
  std::ofstream(path, std::ios::binary) << std::string(kFileBytes, 'x');
  if (chdir((root + "/res").c_str()) != 0) return 1;

  Datafile* file = new Datafile("blob.bin");
  double check = bestNsPerCall(20000, [&] {
    if (file->reloadIfChanged()) std::abort();
  });
  double bareStat = bestNsPerCall(20000, [&] {
    struct stat status;
    if (stat("../data/blob.bin", &status) != 0) std::abort();
  });
  report("reloadIfChanged, unchanged", check, "stat()", bareStat);

  double load = bestNsPerCall(50, [] { delete new Datafile("blob.bin"); });
  double bareRead = bestNsPerCall(50, [] {
    FILE* in = fopen("../data/blob.bin", "rb");
    char* buffer = new char[kFileBytes];
    if (fread(buffer, 1, kFileBytes, in) != (size_t)kFileBytes) std::abort();
    fclose(in);
    delete[] buffer;
  });
  report("Datafile load, 4 MiB", load, "fopen+fread", bareRead);

  delete file;
  std::filesystem::remove_all(root);
  return 0;
}
