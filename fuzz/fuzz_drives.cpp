// drives.ini and the cue sheets it maps to drive letters, read as the
// program reads them: the drive table, each drive's disc (libcdio reads the
// sheets) and the drive paths of its root and tracks. The input makes the
// file's first letter and up to three mappings (a sheet of the input's
// bytes with a data file beside it, a folder, a missing path), and more
// lines of its own. Whatever they say: reading everything a second time
// gives the same, and every track an audio disc's root lists resolves back
// to that track.
#include "fuzz/fuzzsupport.h"

#include "platform/drives.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

QString describe(const QList<platform::OpticalDrive>& drives)
{
    QStringList out;
    for (const platform::OpticalDrive& d : drives)
        out << QString(d.letter) + u'=' + d.device + u'/' + QString::number(static_cast<int>(d.kind));
    return out.join(u'|');
}

bool sameDrives(const QList<platform::OpticalDrive>& a, const QList<platform::OpticalDrive>& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].letter != b[i].letter || a[i].device != b[i].device || a[i].kind != b[i].kind ||
            a[i].image != b[i].image)
            return false;
    return true;
}

QString describe(const platform::DiscToc& toc)
{
    QStringList out;
    for (const platform::DiscTrack& t : toc.tracks)
        out << QStringLiteral("%1:%2+%3%4").arg(t.number).arg(t.start).arg(t.frames).arg(t.audio ? "a" : "d");
    return out.join(u' ') + QStringLiteral(" end %1").arg(toc.leadout);
}

QString describe(const platform::DrivePathTarget& t)
{
    return QStringLiteral("%1 %2 %3 [%4]").arg(static_cast<int>(t.kind)).arg(t.local).arg(t.track).arg(t.names.join(u','));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString work = fuzz::Home() + QStringLiteral("/discs");
    QDir(work).removeRecursively();
    QDir().mkpath(work);

    QString ini = QStringLiteral("[Drives]\r\nFirstLetter=") + fuzz::Text(in, 4) + QStringLiteral("\r\n");
    const int mappings = in.ConsumeIntegralInRange(0, 3);
    for (int k = 0; k < mappings; ++k) {
        const QChar letter(u'A' + in.ConsumeIntegralInRange(0, 25));
        QString target;
        switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: {
            // A sheet, with "<sheet>.bin" beside it and another file it may name.
            target = work + QStringLiteral("/disc%1.cue").arg(k);
            fuzz::WriteFile(target, fuzz::Bytes(in, 4096));
            for (const QString& data : {work + QStringLiteral("/disc%1.bin").arg(k), work + QStringLiteral("/track.bin")}) {
                QFile bin(data);
                if (!bin.open(QIODevice::WriteOnly | QIODevice::Truncate)) fuzz::Fail("open", data);
                bin.resize(static_cast<qint64>(in.ConsumeIntegralInRange(0, 4000)) * 2352);
            }
            break;
        }
        case 1:
            target = work + QStringLiteral("/folder%1").arg(k);
            QDir().mkpath(target + QStringLiteral("/MPEGAV"));
            fuzz::WriteFile(target + QStringLiteral("/MPEGAV/AVSEQ01.DAT"), "RIFF");
            break;
        default:
            target = work + QStringLiteral("/missing%1.cue").arg(k);
            break;
        }
        ini += QString(letter) + u'=' + target + QStringLiteral("\r\n");
    }
    ini += fuzz::Text(in, 512);
    const QString path = platform::DrivesConfigPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    fuzz::WriteFile(path, ini.toUtf8());

    const QList<platform::OpticalDrive> drives = platform::OpticalDrives();
    // The same file once more, as a new read (the table is kept while the file stays as it was).
    {
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTime().addSecs(-3600 - in.ConsumeIntegralInRange(0, 1000)),
                      QFileDevice::FileModificationTime);
    }
    const QList<platform::OpticalDrive> again = platform::OpticalDrives();
    FUZZ_CHECK(sameDrives(drives, again), describe(drives) + QStringLiteral(" / ") + describe(again));

    for (const platform::OpticalDrive& d : drives) {
        if (d.kind == platform::OpticalDrive::Kind::Device) continue;  // a real drive of the machine
        const QString source = platform::DiscSource(d);
        FUZZ_CHECK(platform::DiscSource(d) == source, source);
        platform::DiscToc toc, toc2;
        const bool read = platform::ReadDiscToc(d, &toc);
        FUZZ_CHECK(platform::ReadDiscToc(d, &toc2) == read, describe(toc));
        FUZZ_CHECK(describe(toc) == describe(toc2), describe(toc) + QStringLiteral(" / ") + describe(toc2));

        const QString root = d.root();
        const platform::DrivePathTarget t = platform::ResolveDrivePath(root);
        FUZZ_CHECK(describe(platform::ResolveDrivePath(root)) == describe(t), describe(t));
        if (t.kind != platform::DrivePathTarget::Kind::AudioRoot) continue;
        FUZZ_CHECK(t.names == platform::AudioTrackNames(toc), t.names.join(u','));
        for (const QString& name : t.names) {
            const platform::DrivePathTarget track = platform::ResolveDrivePath(root + name);
            FUZZ_CHECK(track.kind == platform::DrivePathTarget::Kind::AudioTrack, root + name);
            const platform::DiscTrack* listed = toc.track(track.track);
            FUZZ_CHECK(listed && listed->audio && QStringLiteral("Track%1.cda").arg(listed->number, 2, 10, QChar(u'0')) == name,
                       root + name + QStringLiteral(" -> ") + describe(track));
        }
    }
    return 0;
}
