#pragma once

#include <string_view>

#include "http/HttpTypes.h"

namespace zentavo {

// The request header a body chunk read must carry. Page scripts set it with fetch; nothing else
// that can load an address (an image, a style sheet, a link, a navigation) can.
inline constexpr std::string_view kBodyReadHeader = "Zentavo-Body-Read";
// The request header a posted file append must carry, for the same reason.
inline constexpr std::string_view kFileAppendHeader = "Zentavo-File-Append";

// The content security policy of every page of the embedded origin: scripts, styles, fonts and
// connections only from the origin, images also from data: addresses, no inline script, no eval,
// no frames, no objects, no base or form targets. `extraConnectSources` (empty in a release build)
// adds sources the page may connect to.
std::string contentSecurityPolicy(std::string_view extraConnectSources);

// Headers of an embedded file: never sniffed, and the policy above on HTML.
HeaderList assetHeaders(std::string_view contentType, std::string_view extraConnectSources);

// Headers of a body chunk (and of its error answers): never cached, never sniffed, never a
// document that could run script, never readable by another origin.
HeaderList bodyChunkHeaders();

}  // namespace zentavo
