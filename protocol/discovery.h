#pragma once

// The discovery engine: one thread that multicasts searches (mode 1, the IDE's side) or
// announcements (mode 0, an agent's side) on every IPv4 interface and reports the answers.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/discovery_packet.h"

// Called on the engine thread with the sender's address text and its DATA text.
using SsdpFoundCallback = std::function<void(const char* ip, const char* data)>;

struct SsdpConfig {
    int debug = 0;        // non-zero prints the RECV and SEND traces
    int port = kSsdpPort; // the group's port and that of every receive socket
    int mode = 1;         // 1 = search and collect, 0 = announce and answer
    std::mutex lock;      // guards the run state of the engines started with this config
    SsdpFoundCallback found;
    std::string data = "1"; // this side's DATA text (an answering agent puts its name here)
};

// Port 1900, mode 1, debug 0, the given found-callback.
SsdpConfig* SsdpNewConfig(SsdpFoundCallback found = {});

struct SsdpContext;

// A running engine, or null when the config is missing or the thread cannot start.
SsdpContext* SsdpStart(SsdpConfig* config);
// Stops the engine, waits for its thread (it wakes at once) and frees the context. Returns 0.
int SsdpStop(SsdpContext* context);

// One IPv4 address of a usable adapter.
struct SsdpInterface {
    char name[64]; // the hardware address, "%02X-%02X-%02X-%02X-%02X-%02X"
    char ip[16];   // the address text
    uint32_t addr; // network order
    uint32_t netmask;
};
constexpr int kSsdpMaxInterfaces = 64;

// The adapters of this network namespace: up, not loopback, with a 6-byte hardware address; one
// entry per IPv4 address, at most 64. Returns 0, or -1 when they cannot be read.
int SsdpReadInterfaces(std::vector<SsdpInterface>* table);

// The first entry whose network holds the sender (network order), or null.
const SsdpInterface* SsdpFindInterface(const std::vector<SsdpInterface>& table, uint32_t sender);
