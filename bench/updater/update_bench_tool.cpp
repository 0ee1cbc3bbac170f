// Runs one step of the updater the way the program does, for the benchmarks:
//   update_bench_tool verify PUBLIC_KEY_FILE SIGNATURE_FILE FILE
//   update_bench_tool download URL CA_FILE OUT_FILE
// `verify` exits 0 when the signature verifies. `download` prints the resident memory before the
// download and the peak during it, in KiB: "rss-before-kib N peak-kib N".
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "updater/Minisign.h"
#include "updater/UpdateTransport.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

long statusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

int verify(const std::string& keyFile, const std::string& signatureFile, const std::string& file) {
  auto key = zentavo::MinisignPublicKey::parseKeyFile(readFile(keyFile));
  auto signature = zentavo::MinisignSignature::parse(readFile(signatureFile));
  if (!key || !signature) {
    std::cerr << (key ? signature.error() : key.error()) << "\n";
    return 2;
  }
  auto verdict = zentavo::verifyFileSignature(key.value(), signature.value(), file);
  if (!verdict) {
    std::cerr << verdict.error() << "\n";
    return 1;
  }
  return 0;
}

int download(const std::string& url, const std::string& caFile, const std::string& out) {
  std::atomic<bool> stop{false};
  zentavo::UpdateTransport transport(readFile(caFile), stop);
  int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 2;
  // Resets the peak so it covers only the download.
  std::ofstream("/proc/self/clear_refs") << "5";
  long before = statusKiB("VmRSS:");
  auto done = transport.download(url, fd, 256u * 1024 * 1024, [](std::size_t, std::optional<std::uint64_t>) {});
  ::close(fd);
  long peak = statusKiB("VmHWM:");
  if (!done) {
    std::cerr << done.error() << "\n";
    return 1;
  }
  std::cout << "rss-before-kib " << before << " peak-kib " << peak << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "verify" && argc == 5) return verify(argv[2], argv[3], argv[4]);
  if (command == "download" && argc == 5) return download(argv[2], argv[3], argv[4]);
  std::cerr << "usage: update_bench_tool verify KEY SIG FILE | download URL CA OUT\n";
  return 2;
}
