#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct ProcessRun {
  int status = -1;
  std::string output;
};

ProcessRun runApplication(const std::string& environment) {
  ProcessRun run;
  std::string command = "env " + environment + " '" ZENTAVO_BINARY "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

TEST(Startup, WithoutADisplayEndsWithStatus101AndOneDiagnosticLine) {
  ProcessRun run = runApplication("-u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_EQ(run.status, 101);
  ASSERT_FALSE(run.output.empty());
  EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
  EXPECT_NE(run.output.find("error while running the application"), std::string::npos) << run.output;
}

}  // namespace
