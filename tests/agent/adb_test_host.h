#pragma once

// The host's side of adb's transport, written for tests against the stand-in device: raw
// messages in both directions, the handshake with adb's RSA authentication, and a forward that
// relays each connection to a local port through a stream of its own, as "adb forward" does.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/core/adb_auth.h"
#include "agent/core/adb_message.h"

// A new 2048-bit RSA key, as adb makes one.
std::shared_ptr<evp_pkey_st> NewTestAdbKey();
// The key's signature of token, as adb's host signs it.
std::string SignAdbToken(evp_pkey_st* key, const std::string& token);
// The public key the device compares with.
AdbPublicKey PublicAdbKey(evp_pkey_st* key, const std::string& comment = "test@host");
// Writes key as adb keeps its own: "adbkey" (PEM) and "adbkey.pub" in folder.
bool WriteAdbKeyFiles(evp_pkey_st* key, const std::string& folder);
// A key of the tests, made once: the key test hosts sign with unless told otherwise.
const std::shared_ptr<evp_pkey_st>& SharedTestAdbKey();

class TestAdbHost {
public:
    TestAdbHost() : m_keys{SharedTestAdbKey()} {}
    ~TestAdbHost();

    // The keys the handshake signs with, in order; after the last it offers that key's public
    // part, as adb does.
    void UseKeys(std::vector<std::shared_ptr<evp_pkey_st>> keys) { m_keys = std::move(keys); }

    bool ConnectTcp(int port);
    // The handshake: CNXN with maxData, each token signed with the next key; *reply receives the
    // device's answer (CNXN when it let the host in).
    bool Handshake(uint32_t maxData, AdbMessage* reply);
    void Send(uint32_t command, uint32_t arg0, uint32_t arg1, const std::string& data = "");
    void SendRaw(const std::string& bytes);
    // The next message not taken by a forward, or false after timeoutMs or once the connection
    // has ended and nothing is queued.
    bool Next(AdbMessage* message, int timeoutMs = 10000);
    // Waits until the device has closed the connection.
    bool WaitClosed(int timeoutMs = 10000);

    // Opens service as stream hostId and gathers what it writes (answering each write) until it
    // closes. False when refused (*output untouched) or on time-out.
    bool ReadService(const std::string& service, std::string* output, uint32_t* chunkMax = nullptr);

    // A loopback port whose connections each open "tcp:devicePort" on the device.
    int Forward(int devicePort);

private:
    struct Relay;
    void ReadLoop();
    void Accept(int listenFd, int devicePort);
    void PumpToDevice(std::shared_ptr<Relay> relay);

    int m_fd = -1;
    std::vector<std::shared_ptr<evp_pkey_st>> m_keys;
    uint32_t m_maxData = kAdbMaxPayload;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<AdbMessage> m_inbox;
    bool m_ended = false;
    uint32_t m_nextId = 1000;
    std::map<uint32_t, std::shared_ptr<Relay>> m_relays; // by host id
    std::mutex m_writeLock;
    std::vector<int> m_listeners;         // the test's thread only
    std::vector<std::thread> m_acceptors; // the test's thread only
    std::vector<std::thread> m_pumps;     // under m_lock
    std::thread m_reader;
};
