/*
 * Builds a PEM trust bundle: readWhole loads a whole file, defaultCaBundlePath asks the running
 * libcurl for its built-in CA file, and bundleWithExtraCa appends a certificate file to that
 * system bundle.
 */
#include "http/ExtraTrust.h"

#include <curl/curl.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zentavo {

namespace {

// Fails for anything that is not a regular file or cannot be read, leaving out unchanged.
bool readWhole(const std::string& path, std::string& out) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  out = buffer.str();
  return true;
}

}  // namespace

std::string defaultCaBundlePath() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return info != nullptr && info->age >= CURLVERSION_SEVENTH && info->cainfo != nullptr ? info->cainfo : "";
}

Outcome<std::string> bundleWithExtraCa(const std::string& extraPemPath, const std::string& systemBundlePath) {
  std::string extra;
  if (!readWhole(extraPemPath, extra)) return fail("cannot read " + extraPemPath);
  if (extra.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
    return fail(extraPemPath + " holds no PEM certificate");
  }
  std::string bundle;
  if (!systemBundlePath.empty()) readWhole(systemBundlePath, bundle);  // a missing store trusts nothing more
  // Starts the extra certificates on a line of their own so the PEM blocks stay separate.
  if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
  bundle += extra;
  if (bundle.back() != '\n') bundle += '\n';
  return bundle;
}

}  // namespace zentavo
