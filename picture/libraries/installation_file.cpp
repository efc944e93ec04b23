#include "picture/libraries/installation_file.h"

#include <filesystem>
#include <system_error>

namespace skyloom::picture {

std::string InstallationFile(const std::string& from_programs, const std::string& built) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without the program's own path there is no installation to look in.
  if (error) return "/proc/self/exe/" + from_programs;
  const std::filesystem::path installed = (program.parent_path() / from_programs).lexically_normal();
  if (program.string().starts_with(SKYLOOM_BUILD_TREE "/") && !std::filesystem::exists(installed, error)) return built;
  return installed.string();
}

}  // namespace skyloom::picture
