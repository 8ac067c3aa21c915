#pragma once

#include "tdsserver/TdsServer.h"

#include <QByteArray>

#include <optional>

// The PRELOGIN exchange: what the client asks for, what the server answers, and how
// much of the connection TLS then covers.
namespace tds::prelogin {

enum class Tls {
    None,
    LoginOnly,    // the login travels encrypted, everything after it in the clear
    Everything,   // a client that does not start TLS is refused
};

struct Agreement
{
    Encryption answer = Encryption::NotSupported;   // the server's ENCRYPTION value
    Tls tls = Tls::None;
};

// Whether a client's PRELOGIN parses: an option table of 5-byte entries ended by 0xFF,
// each option's data after the table and inside the message.
[[nodiscard]] bool wellFormed(const QByteArray &payload);

// The ENCRYPTION value of a client's PRELOGIN; empty when it has none that is known.
[[nodiscard]] std::optional<Encryption> requestedEncryption(const QByteArray &payload);

// As SQL Server decides: a server that is off encrypts only the login unless the client
// asks for more, and leaves a client that cannot encrypt in the clear; a server that is
// on or requires it encrypts everything.
[[nodiscard]] Agreement agree(Encryption setting, std::optional<Encryption> requested);

// The answer: version 15.0.2000, the encryption value, instance matches, MARS off.
[[nodiscard]] QByteArray reply(Encryption answer);

} // namespace tds::prelogin
