#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/Outcome.h"
#include "updater/SemanticVersion.h"

namespace zentavo {

// The platform names of the manifest; this build reads its own.
inline constexpr std::string_view kLinuxPlatform = "linux-x86_64";
inline constexpr std::string_view kWindowsPlatform = "windows-x86_64";
inline constexpr std::size_t kMaxManifestBytes = 1024 * 1024;

// The newest release as the web site's manifest names it, for one platform.
struct UpdateOffer {
  std::string versionText;
  SemanticVersion version;
  std::optional<std::string> date;   // "pub_date"
  std::optional<std::string> notes;  // "notes"
  std::string url;                   // the installer (https only)
  std::string signature;             // the detached minisign signature, as the manifest holds it
  nlohmann::json raw;                // the manifest as received
};

// Reads the manifest text and picks the entry of `platform`. Fails on anything malformed: not
// JSON, no or a malformed version, no entry for the platform, an entry without an https url or
// without a signature.
Outcome<UpdateOffer> parseUpdateManifest(std::string_view text, std::string_view platform);

}  // namespace zentavo
