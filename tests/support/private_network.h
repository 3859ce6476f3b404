#pragma once

#include <ifaddrs.h>

#include <cstdlib>
#include <set>
#include <string>

namespace testing_support {

// Whether this runs in a network namespace of its own (scripts/in-private-net): the wrapper's
// mark, no adb server socket from outside, and only a loopback interface.
inline bool InPrivateNetwork() {
    const char* mark = std::getenv("QUOBIN_PRIVATE_NET");
    if (!mark || std::string(mark) != "1" || std::getenv("ADB_SERVER_SOCKET"))
        return false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    std::set<std::string> names;
    for (ifaddrs* i = list; i; i = i->ifa_next)
        names.insert(i->ifa_name);
    freeifaddrs(list);
    return names == std::set<std::string>{"lo"};
}

} // namespace testing_support
