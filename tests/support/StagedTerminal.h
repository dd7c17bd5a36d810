// A scripted terminal whose keys come in stages: when the program waits for a key and the keys
// typed so far are used up, the next stage runs; it looks at the screen or the files as they
// stand at that wait and types the keys that go on. With no stage left the wait ends the script
// as on the plain headless terminal.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "platform/HeadlessTerminal.h"

namespace kartolino::test {

class StagedTerminal : public HeadlessTerminal {
  public:
    StagedTerminal& then(std::function<void()> stage) {
        stages_.push_back(std::move(stage));
        return *this;
    }
    std::size_t stagesLeft() const noexcept { return stages_.size(); }

    std::optional<KeyEvent> nextKey(std::optional<Millis> deadline, int alsoWakeOn) override {
        // Only a wait for a key without end: pauses and a running command go on by themselves.
        if (!deadline && alsoWakeOn < 0 && pendingKeys() == 0 && !stages_.empty()) {
            std::function<void()> stage = std::move(stages_.front());
            stages_.pop_front();
            stage();
        }
        return HeadlessTerminal::nextKey(deadline, alsoWakeOn);
    }

  private:
    std::deque<std::function<void()>> stages_;
};

}  // namespace kartolino::test
