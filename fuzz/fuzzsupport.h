// What every fuzz target shares: a home of its own (settings, registry,
// program folder under a fresh temporary folder), the Qt application for
// targets that need widgets or sockets, texts drawn from the input, and the
// check that turns a broken property into a crash libFuzzer reports.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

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

[[noreturn]] void Fail(const char* what, const QString& detail);

} // namespace fuzz

// A property that must hold; when it does not, the input is a finding.
#define FUZZ_CHECK(cond, detail)                                  \
    do {                                                          \
        if (!(cond)) ::fuzz::Fail(#cond, (detail));               \
    } while (0)
