/*
 * Makes TLS credentials by running openssl into PEM files under the test root's tls folder and
 * loading them back. Trusted() adds its certificate to the process's default SSL configuration and
 * exports the file path in QUORVELLA_TEST_CA_FILE. Untrusted() makes the same kind of pair without
 * either step. Both keep their result in a function-local static, so a failed run is not retried.
 */
#include "tests/support/tlscert.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>

namespace testtls {

namespace {

Credentials make(const QString& name)
{
    Credentials c;
    // Without a TLS backend the result is empty Credentials, whose valid() is false.
    if (!QSslSocket::supportsSsl()) return c;
    const QString dir = testenv::Root() + QStringLiteral("/tls");
    QDir().mkpath(dir);
    const QString cert = dir + u'/' + name + QStringLiteral(".crt");
    const QString key = dir + u'/' + name + QStringLiteral(".key");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"),
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
             "-subj", "/CN=Quorvella test " + name, "-addext",
             "subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:media.test", "-keyout", key, "-out", cert});
    // A timeout, a crash or a nonzero exit yields empty credentials, after logging openssl's
    // merged output.
    if (!p.waitForFinished(testenv::kHangMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("openssl: %s", p.readAll().constData());
        return c;
    }
    QFile cf(cert), kf(key);
    if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly)) return c;
    c.certificate = QSslCertificate(cf.readAll(), QSsl::Pem);
    c.key = QSslKey(kf.readAll(), QSsl::Ec, QSsl::Pem);
    c.certificateFile = cert;
    return c;
}

} // namespace

const Credentials& Trusted()
{
    static const Credentials c = [] {
        Credentials made = make(QStringLiteral("trusted"));
        // Only valid credentials are trusted, so a failed make leaves the default configuration
        // alone.
        if (made.valid()) {
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.addCaCertificate(made.certificate);
            QSslConfiguration::setDefaultConfiguration(conf);
            qputenv("QUORVELLA_TEST_CA_FILE", QFile::encodeName(made.certificateFile));
        }
        return made;
    }();
    return c;
}

const Credentials& Untrusted()
{
    static const Credentials c = make(QStringLiteral("untrusted"));
    return c;
}

} // namespace testtls
