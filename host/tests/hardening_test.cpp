// The built program carries the usual hardening, and the build refuses WebDriver automation in
// a release configuration.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct CommandResult {
  int status = -1;
  std::string output;
};

CommandResult runCommand(const std::string& command) {
  CommandResult result;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) result.output.append(buffer.data(), n);
  int status = ::pclose(pipe.release());
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(Hardening, TheProgramIsPieWithFullRelroStackProtectorAndFortifiedCalls) {
  CommandResult header = runCommand(std::string("readelf -h -l -d --dyn-syms -W '") + ZENTAVO_BINARY + "'");
  ASSERT_EQ(header.status, 0) << header.output;
  EXPECT_NE(header.output.find("DYN (Position-Independent Executable file)"), std::string::npos) << "not PIE";
  EXPECT_NE(header.output.find("GNU_RELRO"), std::string::npos) << "no RELRO segment";
  EXPECT_NE(header.output.find("BIND_NOW"), std::string::npos) << "RELRO is not full (no BIND_NOW)";
  EXPECT_NE(header.output.find("__stack_chk_fail"), std::string::npos) << "no stack protector";
  EXPECT_NE(header.output.find("_chk@"), std::string::npos) << "no fortified libc calls";
  EXPECT_EQ(header.output.find("GNU_STACK      0x000000 0x0000000000000000 0x0000000000000000 0x000000 0x000000 RWE"),
            std::string::npos)
      << "executable stack";
}

TEST(Hardening, WebDriverAutomationIsRefusedInReleaseConfigurations) {
  for (const char* type : {"Release", "MinSizeRel"}) {
    std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("zentavo-cmake-" + std::string(type));
    std::filesystem::remove_all(scratch);
    CommandResult configured = runCommand(std::string("cmake -S '") + ZENTAVO_SOURCE_DIR + "' -B '" + scratch.string() +
                         "' -G Ninja -DCMAKE_BUILD_TYPE=" + type + " -DZENTAVO_WEBDRIVER=ON");
    std::filesystem::remove_all(scratch);
    EXPECT_NE(configured.status, 0) << type;
    EXPECT_NE(configured.output.find("ZENTAVO_WEBDRIVER is for test builds only"), std::string::npos)
        << configured.output;
  }
}

}  // namespace
