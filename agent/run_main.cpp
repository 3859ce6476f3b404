// quobin-agent-run: one script run of the stand-in agent, in a process of its own.

#include "agent/core/run_child.h"

int main(int argc, char** argv) {
    return RunChildMain(argc, argv);
}
