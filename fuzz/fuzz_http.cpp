// HTTP answers through a loopback socket: a server on 127.0.0.1 answers the
// transfer with the input's bytes and closes. Whatever it says, the
// transfer ends (no wait without end), headers are one line each, a body
// stops once it passes its limit, and a complete body is as long as its
// length header says.
#include "fuzz/fuzzsupport.h"

#include "tools/inet.h"

#include <QFile>
#include <QTcpServer>

namespace {
QByteArray g_answer;

QTcpServer& server()
{
    static QTcpServer* s = fuzz::AnsweringServer([] { return g_answer; });
    return *s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTcpServer& srv = server();
    g_answer = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    constexpr qint64 kLimit = 4096;
    constexpr qint64 kChunk = 512;

    tools::InetTransfer inet(QStringLiteral("Inet1"));
    inet.IdleTimeoutMs = 300;
    inet.Execute(QStringLiteral("http://127.0.0.1:%1/page.htm").arg(srv.serverPort()));
    if (!inet.WaitForResponse(3000)) {
        FUZZ_CHECK(!inet.StillExecuting(), QStringLiteral("still executing after its wait"));
        return 0;
    }
    for (const QString& name : {QStringLiteral("Content-Length"), QStringLiteral("Location"), QStringLiteral("X")}) {
        const QString v = inet.GetHeader(name);
        FUZZ_CHECK(!v.contains(u'\r') && !v.contains(u'\n'), v);
    }
    const qint64 expected = inet.ContentLength();
    QFile f(fuzz::Home() + QStringLiteral("/prog/Down_fuzz.dat"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) fuzz::Fail("open", f.fileName());
    qint64 written = 0;
    const auto got = inet.ReceiveToFile(f, expected, kLimit, kChunk, nullptr, nullptr, &written);
    f.close();
    FUZZ_CHECK(written == f.size(), QString::number(written));
    FUZZ_CHECK(written <= kLimit + kChunk, QString::number(written));
    if (got == tools::InetTransfer::Received::Complete) {
        if (expected >= 0) FUZZ_CHECK(written == expected, QString::number(written));
        FUZZ_CHECK(written <= kLimit, QString::number(written));
    }
    FUZZ_CHECK(!inet.StillExecuting(), QStringLiteral("still executing after the body"));
    return 0;
}
