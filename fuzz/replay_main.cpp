// Feeds every file named, and every file in every folder named, to the fuzz entry point once: the
// committed corpus replays in any build, without libFuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Returns 1 for a file that cannot be opened, else 0, so the caller can add up failures. What the
// entry point returns is ignored.
int Replay(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "Cannot read %s\n", path.c_str());
    return 1;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Printed before the run, so if the entry point stops the program, the last line names the input
  // responsible.
  std::fprintf(stderr, "%s (%zu bytes)\n", path.c_str(), bytes.size());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  int failures = 0;
  int replayed = 0;
  for (int k = 1; k < argc; ++k) {
    const std::filesystem::path named(argv[k]);
    if (std::filesystem::is_directory(named)) {
      std::vector<std::filesystem::path> files;
      // Only regular files directly in the folder are taken; subfolders are not entered.
      for (const auto& entry : std::filesystem::directory_iterator(named)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      // Directory iteration has no specified order, so sorting keeps replays repeatable.
      std::sort(files.begin(), files.end());
      for (const auto& file : files) {
        failures += Replay(file);
        ++replayed;
      }
    } else {
      failures += Replay(named);
      ++replayed;
    }
  }
  // An empty folder or no arguments counts as failure, so a run that tested nothing cannot pass.
  if (replayed == 0) {
    std::fprintf(stderr, "No inputs to replay\n");
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
