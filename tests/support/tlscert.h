// Certificates for TLS tests. Each is made at test time by the openssl
// command (a self-signed key pair for 127.0.0.1, localhost and media.test)
// and trusted, when asked, by this test process only: added to the default
// TLS configuration of the process and named by QUORVELLA_TEST_CA_FILE,
// which the program reads under QUORVELLA_TEST=1 (libmpv's https playback
// trusts it through that).
#pragma once

#include "tests/support/testenv.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace testtls {

struct Credentials {
    QSslCertificate certificate;
    QSslKey key;
    QString certificateFile;  // PEM
    bool valid() const { return !certificate.isNull() && !key.isNull(); }
};

// The certificate this process trusts (made and trusted on first use).
const Credentials& Trusted();
// Another certificate of the same kind that nobody trusts.
const Credentials& Untrusted();

} // namespace testtls

#define REQUIRE_TLS() REQUIRE_AVAILABLE(testtls::Trusted().valid(), "no TLS: openssl or the TLS backend is missing")
