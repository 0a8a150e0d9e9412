#pragma once
// A Host for engine tests: answers questions from a script, records what it
// was asked and shown, and can act on a chosen message drain.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "install/host.h"

namespace orvanta::test {

class ScriptedHost final : public Host {
public:
    struct Question : orvanta::Question {
        Question(const orvanta::Question &question, std::int64_t drains = 0)
            : orvanta::Question(question), drainsBefore(drains) {}
        std::int64_t drainsBefore = 0; // drains that had happened when it was asked
        // Equal when the questions agree; the timing is checked apart.
        bool operator==(const Question &other) const {
            return static_cast<const orvanta::Question &>(*this) == other;
        }
    };
    struct Answer {
        bool firstButton = true;
        std::function<void()> before; // runs before the answer is given
    };
    struct Shown {
        std::int32_t percent = 0;
        std::int32_t done = 0;
        std::int32_t total = 0;
    };

    std::vector<Question> questions;
    std::deque<Answer> script;
    std::vector<Shown> shown;
    std::int64_t drains = 0;

    void answer(bool firstButton, std::function<void()> before = {}) {
        script.push_back({firstButton, std::move(before)});
    }
    // Runs action during the nth drain (counting from 1).
    void onDrain(std::int64_t n, std::function<void()> action) {
        drainActions_[n] = std::move(action);
    }

    bool ask(const orvanta::Question &question) override {
        questions.push_back({question, drains});
        if (script.empty()) {
            ADD_FAILURE() << "unscripted question: " << kindName(question.kind);
            return false;
        }
        Answer next = std::move(script.front());
        script.pop_front();
        if (next.before)
            next.before();
        return next.firstButton;
    }

    void drainMessages() override {
        ++drains;
        auto action = drainActions_.find(drains);
        if (action != drainActions_.end())
            action->second();
    }

    void showProgress(std::int32_t percent, std::int32_t done, std::int32_t total) override {
        shown.push_back({percent, done, total});
    }

private:
    std::map<std::int64_t, std::function<void()>> drainActions_;
};

inline void PrintTo(const ScriptedHost::Question &q, std::ostream *os) {
    *os << "{" << kindName(q.kind) << ", volume " << q.volume
        << (q.volumeDiffers ? " (differs)" : "") << ", \"" << q.programName << "\"}";
}

} // namespace orvanta::test
