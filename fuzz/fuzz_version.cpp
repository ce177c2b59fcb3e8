// The update service's version text, through the main window's version
// check against a service on 127.0.0.1 that answers with the input as the
// version file. Whatever it says, the check ends in one of its three
// answers: the question, when the text is a version newer than the
// program's, holding exactly that text; "up to date" for a version not
// newer; the network message for anything else. Yes to the question opens
// the service's own setup address and nothing the text names, and a second
// check of the same text answers the same.
#include "fuzz/fuzzsupport.h"

#include "core/settingkeys.h"
#include "mainwindow/real.h"
#include "mainwindow/webcommands.h"
#include "platform/effects.h"
#include "platform/forms.h"
#include "platform/settings.h"
#include "platform/textcodec.h"
#include "platform/vbdialogs.h"
#include "tools/inet.h"
#include "tools/msgboxform.h"

#include <QTcpServer>
#include <QTimer>

namespace {

QByteArray g_body;
QStringList g_told;   // texts of the message window
QStringList g_asked;  // questions

QTcpServer& server()
{
    static QTcpServer* s = fuzz::AnsweringServer([] {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(g_body.size()) +
               "\r\nConnection: close\r\n\r\n" + g_body;
    });
    return *s;
}

CReal& window()
{
    static CReal* r = [] {
        fuzz::EnsureApplication();
        using namespace platform;
        core::kUpdateHost.Save(QStringLiteral("127.0.0.1"));
        core::kUpdatePort.Save(QString::number(server().serverPort()));
        webcmd::OwnVersion() = {5, 4, 1260};
        CReal& w = real();
        w.InetVersion->RequestWaitMs = 2000;
        w.InetVersion->IdleTimeoutMs = 2000;
        SetMsgBoxHandler([](const QString& prompt, int, const QString&) {
            g_asked << prompt;
            return vbYes;
        });
        // The message window is read and closed as it shows.
        auto* closer = new QTimer;
        QObject::connect(closer, &QTimer::timeout, [] {
            CMsgBoxForm* box = FormIfLoaded<CMsgBoxForm>();
            if (!box || !box->isVisible()) return;
            g_told << box->Label1->Caption();
            box->Command1->click();
        });
        closer->start(1);
        return &w;
    }();
    return *r;
}

// What one check said, and what it opened.
QString check(CReal& r)
{
    g_told.clear();
    g_asked.clear();
    platform::ClearRecordedEffects();
    r.menu查看最新版本_Click();
    return g_told.join(u'|') + QStringLiteral(" ? ") + g_asked.join(u'|') + QStringLiteral(" > ") +
           platform::RecordedEffects().join(u'|');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CReal& r = window();
    g_body = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString first = check(r);
    const QStringList told = g_told, asked = g_asked, effects = platform::RecordedEffects();

    // Exactly one answer.
    FUZZ_CHECK(told.size() + asked.size() == 1, first);
    const QString text = platform::DecodeAnsi(g_body).trimmed();
    const auto version = webcmd::ParseVersionText(text);
    if (!asked.isEmpty()) {
        FUZZ_CHECK(version && webcmd::CompareVersions(*version, webcmd::OwnVersion()) > 0, first);
        FUZZ_CHECK(asked[0] == QStringLiteral("您的软件版本已旧！最新版本是:V") + text + QStringLiteral("，要下载吗？"), first);
        FUZZ_CHECK(!text.contains(u'\r') && !text.contains(u'\n'), first);
        FUZZ_CHECK(effects == QStringList{QStringLiteral("open ") + webcmd::SetupAddress()}, first);
        FUZZ_CHECK(webcmd::SetupAddress().startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(server().serverPort())),
                   webcmd::SetupAddress());
    } else {
        FUZZ_CHECK(effects.isEmpty(), first);
        if (told[0] == QStringLiteral("目前您的软件已经是最新版本！"))
            FUZZ_CHECK(version && webcmd::CompareVersions(*version, webcmd::OwnVersion()) <= 0, first);
        else
            FUZZ_CHECK(told[0] == QStringLiteral("网络连接可能有问题！请重试！") &&
                           !(version && text.size() < 15 && g_body.size() <= 1024),
                       first);
    }
    FUZZ_CHECK(check(r) == first, first + QStringLiteral(" / ") + check(r));
    return 0;
}
