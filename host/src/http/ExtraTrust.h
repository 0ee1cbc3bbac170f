#pragma once

#include <string>

#include "core/Outcome.h"

namespace zentavo {

// The CA bundle libcurl uses when nothing else is set (its built-in default CA file), or "" when
// this libcurl has none.
std::string defaultCaBundlePath();

// A PEM bundle trusting the certificates of `systemBundlePath` (skipped when empty or missing)
// and, in addition, those of `extraPemPath`. Fails when the extra file cannot be read or holds no
// certificate. Test builds only: the release build never references it.
Outcome<std::string> bundleWithExtraCa(const std::string& extraPemPath, const std::string& systemBundlePath);

}  // namespace zentavo
