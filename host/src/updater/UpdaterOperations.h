#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Bridge.h"
#include "updater/Updater.h"

namespace zentavo {

// Delivers one progress message to the page's channel `channel`.
using ChannelSender = std::function<void(std::uint64_t channel, const Json& message)>;

// `installed` learns the program to restart into once an update is in place.
Status registerUpdaterOperations(Bridge& bridge, Updater& updater, ChannelSender channels,
                                 std::function<void(const std::string&)> installed);

}  // namespace zentavo
