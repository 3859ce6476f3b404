// Device frames from the wire: replies to commands (header, then a payload read field by field)
// and device messages on the event socket.

#include <cstdint>
#include <cstring>
#include <vector>

#include "device/core/event_queue.h"
#include "protocol/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    int length = int(size);

    // As a reply: the length word turned to host order, as the endpoint leaves it.
    if (size >= 12) {
        std::vector<uint8_t> reply(data, data + size);
        uint32_t hostOrder = GetBe32(reply.data() + 4);
        std::memcpy(reply.data() + 4, &hostOrder, 4);
        FrameReader reader = ReplyPayloadReader(reply.data(), length);
        int fieldLength = 0;
        int value = 0;
        while (const uint8_t* field = reader.ReadField(&fieldLength)) {
            if (fieldLength < 0 || field + fieldLength > reply.data() + size)
                __builtin_trap();
            volatile uint8_t sink = fieldLength ? field[fieldLength - 1] : 0;
            (void)sink;
        }
        FrameReader again = ReplyPayloadReader(reply.data(), length);
        (void)again.ReadInt(&value);
    }

    // As a device message.
    DeviceEvent event;
    if (ParseDeviceMessage(data, length, &event) && event.kind == 5 &&
        event.file.size() + event.text.size() > size)
        __builtin_trap();
    return 0;
}
