// A fresh main window state for the library tests: the default favourites
// tree with node 7 (the temporary list) current, empty lists, and a folder
// of real media files built for each test.
#pragma once

#include "tests/support/testenv.h"

#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "platform/progfolder.h"
#include "platform/vbfilecontrols.h"
#include "platform/vbinputs.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

class LibraryTest : public ::testing::Test {
protected:
    // Every test works on the window that real() returns, so SetUp puts that window back in its
    // starting state instead of making a new one.
    CReal& r = real();
    QString tree;  // the test's own folder

    void SetUp() override
    {
        testenv::FreshHome();
        core::ResetPlaybackState();
        r.List1->Clear();
        r.List3->Clear();
        r.List1->setVisible(true);
        r.List3->setVisible(false);
        // The tree is emptied before MyDocu, so select(7) picks node 7 of the rebuilt tree, not of
        // the tree the previous test left.
        r.TreeView1->ClearNodes();
        r.MyDocu();
        select(7);
        r.加载文件过滤器到Combo1();
        r.Label5->ReleaseCaption();  // a failure held by the test before
        r.Label5->setCaption(QString());
        // The counter is static, so each test in the run gets its own folder: lib1, then lib2, and
        // so on.
        static int n = 0;
        tree = testenv::Root() + QStringLiteral("/lib%1").arg(++n);
        QDir().mkpath(tree);
        r.Dir1->setPath(tree);
    }

    void select(int n) { r.TreeView1->SelectNode(r.TreeView1->Node(n)); }
    void setList(const QStringList& entries)
    {
        r.List1->Clear();
        r.List1->AddItems(entries);
    }
    QStringList entries() const { return r.List1->Items(); }
    static QStringList fileLines(int n)
    {
        QStringList out;
        const QString text = QString::fromUtf8(testenv::ReadFile(CReal::ListFilePath(n)));
        // A file ending in CRLF splits with a trailing empty string: "a\r\nb\r\n" gives a, b, "",
        // and the next line drops that last "".
        for (const QString& l : text.split(QStringLiteral("\r\n"))) out << l;
        if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
        return out;
    }
    // A real MP3 file at tree/rel.
    QString media(const QString& rel, const char* fixture = "tone440.mp3")
    {
        const QString p = tree + u'/' + rel;
        QDir().mkpath(QFileInfo(p).path());
        // QFile::copy fails when the target exists, so an earlier file at the same path is removed
        // first.
        QFile::remove(p);
        const QString src = testenv::Fixture(QString::fromLatin1(fixture));
        if (!src.isEmpty() && QFile::copy(src, p)) return p;
        // When the fixture is absent or the copy fails, the path still gets a file, with text that
        // is not media.
        return testenv::WriteFile(p, "not media");
    }
    static std::unique_ptr<QMimeData> filesData(const QStringList& paths, bool withText = true)
    {
        auto m = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        m->setUrls(urls);
        // The text form lists the same paths, one per line.
        if (withText) m->setText(paths.join(u'\n'));
        return m;
    }
    static std::unique_ptr<QMimeData> textData(const QString& text)
    {
        auto m = std::make_unique<QMimeData>();
        m->setText(text);
        return m;
    }
};
