#pragma once

#include "report/DataStore.h"
#include "report/Report.h"

#include <functional>
#include <memory>

namespace report {

// The rows and the reading state, shared by a report and all its subreports.
struct Report::Shared
{
    RowSourceFactory factory;
    std::unique_ptr<RowSource> source;
    DataStore store;
    bool started = false;
    bool done = false;
    bool stopped = false;
    bool failed = false;
    bool fetching = false;
    bool stopRequested = false;
    std::function<void()> hook;
};

} // namespace report
