// A watched file that notices nothing by itself: the test fires the notice when a change
// would have caused one, and counts the calls for a later check.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "toolkit/watched_file.h"

namespace tankora::testing {

class FakeWatchedFile : public WatchedFile {
public:
    bool watch(const std::string& watchedPath, std::function<void()> changed) override {
        path = watchedPath;
        changed_ = std::move(changed);
        ++watches;
        return watchable;
    }
    void checkAgainLater() override { ++checksAskedFor; }

    // A burst of changes has settled.
    void fire() {
        if (changed_) changed_();
    }

    bool watchable = true;
    std::string path;
    int watches = 0;
    int checksAskedFor = 0;

private:
    std::function<void()> changed_;
};

// A watched folder that notices nothing by itself: the test fires the notice.
class FakeWatchedFolder : public WatchedFolder {
public:
    bool watch(const std::string& watchedPath, std::function<void()> changed) override {
        path = watchedPath;
        changed_ = std::move(changed);
        return watchable;
    }

    // A burst of changes in the folder has settled.
    void fire() {
        if (changed_) changed_();
    }

    bool watchable = true;
    std::string path;

private:
    std::function<void()> changed_;
};

}  // namespace tankora::testing
