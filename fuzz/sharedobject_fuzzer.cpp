// Feeds arbitrary bytes to the shared-object message decoder in both forms, and what decodes
// through the server's slot store, as a client's request would go.
#include "rtmp/ServerSharedObject.h"
#include "rtmp/SharedObjectMessage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), qsizetype(size));
    rtmp::AmfLimits limits;
    limits.maxDepth = 32;
    limits.maxItems = 4096;
    for (bool amf3 : {false, true}) {
        rtmp::SharedObjectMessage msg;
        QString error;
        if (!rtmp::SharedObjectMessage::decode(payload, amf3, &msg, &error, limits))
            continue;
        rtmp::ServerSharedObject so(msg.name);
        so.setMaxSlots(64);
        so.join(1);
        so.join(2);
        for (const auto &d : so.handle(1, msg))
            (void)d.message.encode(amf3);
    }
    return 0;
}
