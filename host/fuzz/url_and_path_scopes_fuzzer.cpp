// URLs and paths from the page or a server: the external URL check and its mailto rewrite, the
// HTTP scope, the redirect rules, the URL text of error messages and the confinement of paths to
// a folder (with real folders and links below it).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/ExternalUrl.h"
#include "core/Scopes.h"
#include "core/UrlText.h"
#include "http/Redirects.h"

namespace fs = std::filesystem;

namespace {

const std::string& root() {
  static const std::string dir = [] {
    fs::path base = fs::temp_directory_path() / ("zentavo-fuzz-scopes-" + std::to_string(::getpid()));
    fs::create_directories(base / "Downloads" / "sub");
    fs::create_directories(base / "outside");
    std::error_code ignored;
    fs::create_directory_symlink(base / "outside", base / "Downloads" / "out", ignored);
    fs::create_directory_symlink(base / "Downloads" / "sub", base / "Downloads" / "in", ignored);
    return (base / "Downloads").string();
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  auto opened = zentavo::externalUrlToOpen(text);
  if (opened && !zentavo::checkExternalUrl(opened.value())) __builtin_trap();  // the rewrite stays allowed
  (void)zentavo::checkHttpUrl(text);
  if (zentavo::urlForMessages(text).size() > 200) __builtin_trap();
  (void)zentavo::originOf(text);

  zentavo::HttpRequest request{"POST", "https://cluster.example:9200/i/_search", {{"Authorization", "Basic x"}}, {}};
  for (long status : {301L, 303L, 307L}) {
    auto next = zentavo::requestAfterRedirect(request, status, text);
    if (next && next.value().url.rfind("http:", 0) == 0) __builtin_trap();  // never from https to http
  }

  auto normalized = zentavo::normalizedAbsolutePath(text);
  if (normalized && *normalized != "/") {
    // No dot, dot-dot or empty names are left.
    for (std::string_view part : {"/../", "/./", "//"}) {
      if ((*normalized + "/").find(part) != std::string::npos) __builtin_trap();
    }
  }
  std::string path = root() + "/" + std::string(text);
  auto target = zentavo::confineToFolder(root(), path);
  if (target && target.value().realDirectory.rfind(fs::canonical(root()).string(), 0) != 0) __builtin_trap();
  (void)zentavo::chooseDownloadsFolder(std::string(text), "/home/user");
  return 0;
}
