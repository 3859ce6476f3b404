#pragma once

// Connecting takes up to the send time-out when no device answers, so the user-interface thread
// hands it to a worker.

#include <functional>
#include <string>

#include "device/core/dev_client.h"

// Starts DevClient::Connect on a detached worker; done(result) is called on that worker (post it
// on to the user-interface thread). 0 when the worker started, -1 when it could not.
int StartConnect(const std::string& host, std::function<void(int connected)> done,
                 int cmdPort = DEV_CMD_PORT, int eventPort = DEV_EVENT_PORT);
