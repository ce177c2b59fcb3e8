// The test's CD drives, from the generated media: D and E hold audio CD
// images (D: 440, 660, 880 Hz, 4 s each; E: 550, 770 Hz, 3 s each, its sheet
// naming a data file of another name), F is a data disc (a folder with
// MPEGAV/AVSEQ01.DAT and MP3s in sub-folders), G a mixed disc (1000 and
// 1200 Hz audio tracks of 2 s, then a data track). Every door starts closed
// and nothing is open under an MCI alias.
#pragma once

#include "tests/support/testenv.h"

#include "platform/drives.h"
#include "platform/mci.h"
#include "platform/profile.h"

#include <QDir>
#include <QFileInfo>

namespace discs {

inline QString image(const char* name) { return testenv::Fixture(QString::fromLatin1(name)); }

// Writes drives.ini for the current home; letters map to the fixtures.
inline void MapTestDrives(const QStringList& letters = {"D", "E", "F", "G"})
{
    const QString cfg = platform::DrivesConfigPath();
    QDir().mkpath(QFileInfo(cfg).absolutePath());
    const QHash<QString, QString> targets = {
        {"D", image("cd/cd.cue")},
        {"E", image("cd2/disc2.cue")},
        {"F", image("vcd")},
        {"G", image("mixed/mixed.cue")},
    };
    for (const QString& l : letters) platform::WriteProfileString("Drives", l, targets.value(l), cfg);
    platform::ResetDoors();
    platform::ResetMci();
}

// Sends a command and gives "error|reply".
inline QString Mci(const QString& command)
{
    QString reply;
    const int err = platform::mciSendString(command, &reply, 255);
    return QString::number(err) + u'|' + reply;
}

} // namespace discs
