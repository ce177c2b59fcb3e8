// What every fuzz target shares: a home of its own (settings, registry,
// program folder under a fresh temporary folder), the Qt application for
// targets that need widgets or sockets, texts drawn from the input, and the
// check that turns a broken property into a crash libFuzzer reports.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

class QTcpServer;

namespace fuzz {

// Once per process: QUORVELLA_TEST=1, HOME, XDG folders and QUORVELLA_HOME
// under a new temporary folder, the offscreen platform.
void UseOwnHome();
// The application object (created once; offscreen).
void EnsureApplication();
// The temporary folder of this process.
QString Home();

// A text from the input: up to maxBytes bytes read as UTF-8.
QString Text(FuzzedDataProvider& in, size_t maxBytes);
QByteArray Bytes(FuzzedDataProvider& in, size_t maxBytes);
QByteArray RestBytes(FuzzedDataProvider& in);

// Writes bytes to a file (whole, replacing it).
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// A server on 127.0.0.1 (port chosen by the system) that answers each
// connection with answer(), as soon as the request's first bytes are in,
// and closes it. Fails the run when it cannot listen.
QTcpServer* AnsweringServer(std::function<QByteArray()> answer);

[[noreturn]] void Fail(const char* what, const QString& detail);

} // namespace fuzz

// A property that must hold; when it does not, the input is a finding.
#define FUZZ_CHECK(cond, detail)                                  \
    do {                                                          \
        if (!(cond)) ::fuzz::Fail(#cond, (detail));               \
    } while (0)
