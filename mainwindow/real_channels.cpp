// Web channel lists: eight kinds of ready-made web programmes in Combo3,
// the programmes of the chosen kind in Combo2, and playing the chosen one
// straight in a player window, outside the play list.
#include "core/fileroutines.h"
#include "core/harvest.h"
#include "core/playbackstate.h"
#include "core/playerchoice.h"
#include "mainwindow/real.h"
#include "platform/progfolder.h"
#include "platform/textcodec.h"
#include "platform/vbstr.h"
#include "players/currentplayer.h"


using namespace platform;

namespace {

// Lists ready-made web programmes and plays the chosen one outside the play list. Choosing a kind
// in Combo3 names one of eight programme files, which is read into ChannelTable and listed in
// Combo2. The auto-format command decodes the stored address and picks a player from the address's
// kind, while the fixed-player commands hand the stored address straight to the Real or WMP
// player. Every play first unloads the CD window.
struct ChannelKind {
    const char* caption;
    const char* file;
};
const ChannelKind kChannelKinds[] = {
    {"电视频道", "C2Tv.dat"},    {"电影频道", "C2movie.dat"}, {"MP3 频道", "C2mp3.dat"},
    {"MIDI频道", "C2midi.dat"},  {"图片频道", "C2pic.dat"},   {"电台频道", "C2radio.dat"},
    {"MTV 频道", "C2MTV.dat"},   {"英语频道", "C2English.dat"},
};

// Stored stream addresses carry this prefix and are kept shifted.
const QString kEncodedPrefix = QStringLiteral("odj://hya:");

// Addresses without the prefix pass through unchanged, and the prefix is matched case-blind. For a
// prefixed address, the text past the prefix, less its last character, goes to core::ShiftChars.
QString decodeStoredAddress(const QString& address)
{
    if (vb::LCase(vb::Left(address, 10)) != kEncodedPrefix) return address;
    return core::ShiftChars(vb::Mid(vb::Left(address, address.size() - 1), 11));
}

} // namespace

void CReal::buildChannelControls()
{
    Combo3 = new VbComboBox(QStringLiteral("Combo3"), this);
    Combo2 = new VbComboBox(QStringLiteral("Combo2"), this);

    connect(Combo3, &VbComboBox::Click, this, [this] { Combo3_Click(); });
    connect(Combo2, &VbComboBox::Click, this, [this] { Combo2_Click(); });
    connect(Menu_自动选择格式播放, &VbMenu::Click, this, [this] { Menu_自动选择格式播放_Click(); });
}

void CReal::加载多媒体频道到Combo3()
{
    Combo3->Clear();
    for (const ChannelKind& k : kChannelKinds) Combo3->AddItem(QString::fromUtf8(k.caption));
    Combo3->setListIndex(0);
}

void CReal::Combo3_Click()
{
    const int i = Combo3->ListIndex();
    // Guards the lookup into the eight-entry table when nothing is chosen or the index is out of
    // range.
    if (i < 0 || i >= static_cast<int>(std::size(kChannelKinds))) return;
    加载节目表到Combo2(ProgramFile(QString::fromUtf8(kChannelKinds[i].file)));
}

void CReal::加载节目表到Combo2(const QString& path)
{
    Combo2->Clear();

    int c = 0;
    const QString file = ResolveCaseBlind(path);
    QStringList lines;
    // A missing or unreadable file still clears Combo2, and then the loop below lists nothing.
    if (core::LocalItemExists(file) && ReadAnsiLines(file, &lines)) {
        QList<ChannelEntry> read;
        for (const QString& line : lines) {
            const qsizetype sep = line.indexOf(QStringLiteral("->"));
            // Only the first "->" splits a line, so "News -> a->b" gives the name "News" and the
            // address "a->b".
            if (line.isEmpty() || sep < 0) continue;
            const QString name = vb::Trim(line.left(sep));
            const QString address = vb::Trim(line.mid(sep + 2));
            if (name.isEmpty() || address.isEmpty()) continue;
            // The trimmed name fills both name fields, and name2 is the one shown in tooltips and
            // status text.
            read.append({name, name, address});
        }
        c = static_cast<int>(read.size());
        // A file without any programme leaves the table of the last list.
        if (c > 0) ChannelTable = std::move(read);
    }

    // Combo2 items map one-to-one onto ChannelTable entries, so a list index i is table entry i.
    // The break cannot fire, because empty names were skipped while reading.
    for (int k = 1; k <= c; ++k) {
        if (ChannelTable[k - 1].name.isEmpty()) break;
        Combo2->AddItem(ChannelTable[k - 1].name);
    }
    if (Combo2->ListCount() > 0) Combo2->setListIndex(0);

    // The tooltip reads position/count:name, so the first of twelve entries gives "1/12:" followed
    // by its name. With nothing chosen the tooltip is blank.
    const int k = Combo2->ListIndex() + 1;
    const int n = static_cast<int>(ChannelTable.size());
    if (k >= 1 && k <= n)
        Combo2->setToolTipText(QStringLiteral("%1/%2:%3").arg(k).arg(n).arg(ChannelTable[k - 1].name2));
    else
        Combo2->setToolTipText(QString());
}

void CReal::Combo2_Click()
{
    const int k = Combo2->ListIndex() + 1;
    const int n = static_cast<int>(ChannelTable.size());
    if (k < 1 || k > n) return;
    const QString& name = ChannelTable[k - 1].name2;
    Combo2->setToolTipText(QStringLiteral("%1/%2:%3").arg(k).arg(n).arg(name));
    ShowStatus(QStringLiteral("位置:") + Combo2->Text() + QStringLiteral(" => ") + name);
}

void CReal::Menu_自动选择格式播放_Click()
{
    if (Combo2->ListCount() == 0) return;
    const int k = Combo2->ListIndex() + 1;
    if (k < 1 || k > ChannelTable.size()) return;
    const ChannelEntry entry = ChannelTable[k - 1];
    // Only this path decodes the stored address. playChannelIn passes entry.address as stored.
    const QString address = decodeStoredAddress(vb::Trim(entry.address));

    // Stops continuous play so the play list does not move on while the programme plays.
    Menu5_StopContinuPlay_Click();
    UnloadCdWindowForChannel();

    const QString title = core::DisplayTitle(address);
    ShowStatus(QStringLiteral("正在连接：") + title + u'/' + entry.name2);

    const QString kind = core::PlayerKindOf(address);
    // An address whose player kind cannot play addresses is only reported in the status bar, and
    // nothing plays.
    if (players::PlayerOfKind(kind).playsAddresses())
        PlayChannelItem(kind, address);
    else
        ShowStatus(QStringLiteral("无法识别：") + entry.name2 + u'/' + title);
}

namespace {
// The fixed-player plays: the chosen programme as stored, in one player.
void playChannelIn(CReal& r, const QString& kind)
{
    const int k = r.Combo2->ListIndex() + 1;
    // Keeps the same Combo2-to-table mapping as the other handlers, so it returns quietly when no
    // entry is chosen.
    if (k < 1 || k > r.ChannelTable.size()) return;  // nothing chosen
    const CReal::ChannelEntry entry = r.ChannelTable[k - 1];
    r.UnloadCdWindowForChannel();
    r.ShowStatus(QStringLiteral("正在连接：") + entry.name2 + core::DisplayTitle(entry.address));
    r.PlayChannelItem(kind, entry.address);
}
} // namespace

void CReal::PlayChannelInReal() { playChannelIn(*this, core::PK_REAL); }
void CReal::PlayChannelInWmp() { playChannelIn(*this, core::PK_WMA); }
void CReal::CallAutoFormatPlay() { Menu_自动选择格式播放_Click(); }
