// A trace sink that keeps every command it is given, in order.
#pragma once

#include "host/trace/TracedCommand.h"

#include <mutex>
#include <vector>

namespace veldrane::testing {

class RecordingSink : public TraceSink {
public:
    void Command(const TracedCommand& command) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(command);
    }
    std::vector<TracedCommand> Commands() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<TracedCommand> commands_;
};

} // namespace veldrane::testing
