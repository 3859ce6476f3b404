#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/output_log.h"

namespace {

// A sink that writes "<name>:<text>" (or "<name>:clear") into a shared list.
OutputSink Naming(const std::string& name, std::vector<std::string>* seen) {
    OutputSink sink;
    sink.record = [name, seen](const OutputRecord& r) { seen->push_back(name + ":" + r.text); };
    sink.clear = [name, seen] { seen->push_back(name + ":clear"); };
    return sink;
}

} // namespace

// A route takes the lines of its own thread only, while it lives; an inner one takes over and
// hands back on its end.
TEST(OutputRoute, TakesItsThreadsLinesWhileItLives) {
    std::vector<std::string> seen;
    SetOutputSink(Naming("sink", &seen));
    PrintToLog("a");
    {
        OutputRoute outer(Naming("outer", &seen));
        PrintToLog("b");
        ClearOutputLog();
        std::thread other([] { PrintToLog("c"); });
        other.join();
        {
            OutputRoute inner(Naming("inner", &seen));
            PrintToOutput(1, "%s", "d");
        }
        PrintToLog("e");
    }
    PrintToLog("f");
    {
        // A route that takes nothing drops the lines rather than passing them on.
        OutputRoute none{OutputSink()};
        PrintToLog("g");
        ClearOutputLog();
    }
    SetOutputSink(OutputSink());
    EXPECT_EQ(seen, (std::vector<std::string>{"sink:a", "outer:b", "outer:clear", "sink:c",
                                              "inner:d", "outer:e", "sink:f"}));
}
