// The driver's serving loop: one thread, poll(), non-blocking sockets, any number of
// clients answered one request per client per turn.
#pragma once

#include <chrono>

#include "Camera.h"
#include "Link.h"
#include "Registry.h"

namespace torv::emulator {

// Serves the published socket until SIGINT or SIGTERM arrives (both must be blocked
// by the caller and are taken through stopSignals, a signalfd). False, with the
// reason on stderr, when the loop itself fails. A connection that neither sends nor
// takes a byte for idleTimeout is closed. Each answer leaves when the link has carried
// it, while the others are served meanwhile.
bool Serve(const PublishedSocket& socket, int stopSignals, Camera& camera, Link& link,
           std::chrono::milliseconds idleTimeout);

}  // namespace torv::emulator
