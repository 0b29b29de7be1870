// A dialog's run goes on a thread of its own while the window thread processes events:
// what its windows show is looked at from the run itself, at a known step.
#pragma once

#include <functional>

#include "FakeJob.h"
#include "WindowThread.h"

namespace torv::testing {

// Runs check once on the thread of `window`, when the run first sends `code` to the
// camera; the run waits for it there.
inline void AtCameraCommand(FakeServices& services, QObject* window, int32_t code,
                            std::function<void()> check) {
    services.camera.onSend = [window, code, check](int32_t sent) mutable {
        if (sent != code || !check) return;
        gui::OnThreadOf(window, check);
        check = nullptr;
    };
}

}  // namespace torv::testing
