// The driver's serving loop: one thread, poll(), non-blocking sockets, any number of
// clients answered one request at a time.
#pragma once

#include "Camera.h"
#include "Registry.h"

namespace torv::emulator {

// Serves the published socket until SIGINT or SIGTERM arrives (both must be blocked
// by the caller and are taken through stopSignals, a signalfd). False, with the
// reason on stderr, when the loop itself fails.
bool Serve(const PublishedSocket& socket, int stopSignals, Camera& camera);

}  // namespace torv::emulator
