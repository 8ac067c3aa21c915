// libFuzzer target: SSRP reply datagrams, as any host on the network may send: the
// server list's names and a named instance's port.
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
    // The port of an instance the reply may name, and of one it cannot.
    for (const QString &instance :
         {QStringLiteral("SQLEXPRESS"), names.value(0).section(u'\\', 1)}) {
        const std::optional<quint16> port =
            ServerDiscovery::parseInstancePort(datagram, instance);
        if (port && *port == 0)
            __builtin_trap();
    }
    return 0;
}
