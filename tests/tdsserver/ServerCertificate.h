#pragma once

#include <QByteArray>

namespace tds {

// What a TLS server presents: its certificate (followed by any issuers to send along)
// and its private key, as PEM text.
struct ServerCertificate
{
    QByteArray chainPem;
    QByteArray keyPem;
};

} // namespace tds
