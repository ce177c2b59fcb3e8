// A main window started the way the program starts it, once per test, in a
// home of its own. The window of the previous start leaves through its exit.
#pragma once

#include "tests/support/testenv.h"

#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "mainwindow/trayhook.h"
#include "mainwindow/windowbehaviour.h"
#include "platform/effects.h"
#include "platform/exitrequest.h"
#include "platform/progfolder.h"
#include "platform/settings.h"
#include "platform/textcodec.h"
#include "platform/vbrnd.h"
#include "tools/form_option.h"
#include "tools/msgboxform.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>

// A resume record file: each text in its 200-byte record, a 16-bit
// little-endian length and the bytes.
inline QByteArray ResumeRecordFile(const QList<QByteArray>& texts)
{
    QByteArray file(static_cast<qsizetype>(texts.size()) * 200, '\0');
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QByteArray& t = texts[i];
        file[i * 200] = static_cast<char>(t.size() & 0xFF);
        file[i * 200 + 1] = static_cast<char>((t.size() >> 8) & 0xFF);
        file.replace(i * 200 + 2, t.size(), t);
    }
    return file;
}

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        discardWindow();
        platform::ResetExitRequest();
        testenv::FreshHome();
        core::ResetPlaybackState();
        vb::ResetRnd();
        platform::ClearRecordedEffects();
    }
    void TearDown() override
    {
        discardWindow();
        platform::ResetExitRequest();
    }

    // The window of the last start goes through its exit (quickly: it was never shown).
    static void discardWindow()
    {
        if (CReal* w = platform::FormIfLoaded<CReal>()) w->Unload();
        platform::UnloadForm<CForm_Option>();
        platform::UnloadForm<CMsgBoxForm>();
        testenv::FlushDeletes();
        ReleaseSingleInstance();
        testenv::FlushDeletes();
    }

    // Starts the main window with the command line; the message window that
    // the start-up shows once the window is up is answered, its text kept in
    // `message`.
    CReal& start(const QString& commandLine = QString())
    {
        message.clear();
        messages = 0;
        CReal::CommandLine = commandLine;
        CReal::StartUpOnLoad = true;
        CReal& r = real();
        CReal::StartUpOnLoad = false;
        CReal::CommandLine.clear();
        // The event loop takes over from the start-up: what it posted runs now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (CMsgBoxForm* box = platform::FormIfLoaded<CMsgBoxForm>(); box && box->isVisible()) {
            message = box->Label1->Caption();
            ++messages;
            box->Unload();
        }
        return r;
    }

    // The window ends through its exit and a new one starts, as the next run
    // of the program would (the process-wide state starts afresh).
    CReal& restart(const QString& commandLine = QString())
    {
        discardWindow();
        platform::ResetExitRequest();
        core::ResetPlaybackState();
        return start(commandLine);
    }

    static QString prog(const QString& name) { return platform::ProgramFolder() + u'/' + name; }
    static void writeProg(const QString& name, const QByteArray& bytes) { testenv::WriteFile(prog(name), bytes); }
    static void setOption(const QString& key, const QString& value)
    {
        platform::SaveProgramSetting(QStringLiteral("选项设置"), key, value);
    }
    // The lines of a list file, without its last line ending.
    static QStringList fileLines(const QString& name)
    {
        QStringList lines;
        platform::ReadAnsiLines(prog(name), &lines);
        return lines;
    }
    // The power-offs the program asked for (recorded, not made, in tests).
    static QStringList powerOffs()
    {
        QStringList p;
        for (const QString& e : platform::RecordedEffects())
            if (e.startsWith(QLatin1String("poweroff"))) p << e;
        return p;
    }

    QString message;   // the text of the start-up's message window
    int messages = 0;  // how often it was shown
};
