#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Outcome.h"

namespace zentavo {

// A version "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]" ordered by the Semantic Versioning 2.0
// precedence rules: build metadata is ignored, a pre-release sorts before its release.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers
  std::string build;

  static Outcome<SemanticVersion> parse(std::string_view text);
};

// Negative, zero or positive as `a` sorts before, equal to or after `b`.
int compareVersions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace zentavo
