// libFuzzer target: SSRP reply datagrams, as any host on the network may send.
#include "FDUtils/ServerDiscovery.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList names = ServerDiscovery::parseReply(datagram);
    for (const QString &name : names) {
        if (name.isEmpty() || name.contains(u'\r') || name.contains(u'\n')
            || name.count(u'\\') > 1)
            __builtin_trap();
    }
    return 0;
}
