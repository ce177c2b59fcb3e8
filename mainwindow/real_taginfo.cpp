// The file information and tag panel of the main window: what the clicked
// play-list entry is (name, type, place, size, times, attributes, icon) and,
// for an MP3 file, its ID3v1 tag, which can be edited and saved back.
#include "core/cfileinfo.h"
#include "core/fileroutines.h"
#include "core/genres.h"
#include "core/id3v1tag.h"
#include "mainwindow/real.h"
#include "platform/standardicon.h"
#include "platform/uilanguage.h"
#include "platform/vbstr.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <utility>

using namespace platform;

namespace {

// A play-list entry that names a file here (rather than a stream address):
// a drive path, an absolute path or a "file://" address.
bool namesLocalFile(const QString& entry)
{
    return vb::Mid(entry, 2, 2) == QLatin1String(":\\") || entry.startsWith(u'/') ||
           vb::StartsWithCI(entry, QStringLiteral("file://"));
}

bool endsWithMp3(const QString& s) { return vb::UCase(vb::Right(s, 4)) == QLatin1String(".MP3"); }

// A box filled by the panel shows its text from the first character on (the
// toolkit would show the end, hiding where a long folder or date begins).
void showFromStart(VbTextBox* box, const QString& text)
{
    box->setText(text);
    box->setCursorPosition(0);
}

// True when the box shows the whole text at once.
bool showsWhole(const VbTextBox* box, const QString& text)
{
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.rect = box->contentsRect();
    opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect inside = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box) - box->textMargins();
    // The toolkit keeps two pixels free on either side, and one for the cursor.
    constexpr int margins = 2 * 2 + 1;
    return box->fontMetrics().horizontalAdvance(text) <= inside.width() - margins;
}

// The whole text where the box shows it whole, else the shorter form, with
// the whole as the box's tool tip.
void showFitting(VbTextBox* box, const QString& whole, const QString& shorter)
{
    const bool fits = showsWhole(box, whole);
    showFromStart(box, fits ? whole : shorter);
    box->setToolTip(fits ? QString() : whole);
}

// A file time in the interface's language: the long date where the box
// shows it whole, else the short one, else the short one to the minute
// ("12/28/2026 10:47 PM"), with the long one as the tool tip.
void showDate(VbTextBox* box, const QDateTime& t)
{
    const QLocale loc = UiLocale();
    const QString whole = core::CFileInfo::FormatFileDate(t, loc);
    QString shown;
    for (const QString& form : {whole, core::CFileInfo::FormatFileDateShort(t, loc),
                                core::CFileInfo::FormatFileDateShort(t, loc, false)}) {
        shown = form;
        if (showsWhole(box, form)) break;
    }
    showFromStart(box, shown);
    box->setToolTip(shown == whole ? QString() : whole);
}

} // namespace

void CReal::buildTagPanel()
{
    Frame2 = new VbFrame(QStringLiteral("Frame2"), this);
    auto label = [this](const char* name, const QString& caption) {
        auto* l = new VbLabel(QString::fromLatin1(name), Frame2);
        l->setCaption(caption);
        return l;
    };
    auto box = [this](const char* name, bool locked) {
        auto* t = new VbTextBox(QString::fromLatin1(name), Frame2);
        t->setLocked(locked);
        return t;
    };

    Label10 = label("Label10", QStringLiteral("文件属性"));
    picIcon = new VbPictureBox(QStringLiteral("picIcon"), Frame2);
    picIcon->setFixedSize(36, 36);
    txtFilename = box("txtFilename", true);
    lblType = label("lblType", QStringLiteral("类型:"));
    txtType = box("txtType", true);
    lblLocation = label("lblLocation", QStringLiteral("位置:"));
    txtLocation = box("txtLocation", true);
    lblSize = label("lblSize", QStringLiteral("大小:"));
    txtSize = box("txtSize", true);
    lblCreated = label("lblCreated", QStringLiteral("创建:"));
    txtCreated = box("txtCreated", true);
    lblModified = label("lblModified", QStringLiteral("修改:"));
    txtModified = box("txtModified", true);
    lblAccessed = label("lblAccessed", QStringLiteral("属性:"));
    txtAccessed = box("txtAccessed", true);

    Label1 = label("Label1", QStringLiteral("MP3 Tag信息"));
    sTitle = label("sTitle", QStringLiteral("Title:"));
    txtTitle = box("txtTitle", false);
    sArtist = label("sArtist", QStringLiteral("Artist:"));
    txtArtist = box("txtArtist", false);
    sAlbum = label("sAlbum", QStringLiteral("Album:"));
    txtAlbum = box("txtAlbum", false);
    sYear = label("sYear", QStringLiteral("Year:"));
    txtYear = box("txtYear", false);
    sComment = label("sComment", QStringLiteral("Comment:"));
    txtComment = box("txtComment", false);
    sGenre = label("sGenre", QStringLiteral("Genre:"));
    txtGenre = new VbComboBox(QStringLiteral("txtGenre"), Frame2);
    Image3 = new VbImage(QStringLiteral("Image3"), Frame2);
    Image3->setPicture(StandardIcon(QStyle::SP_DialogSaveButton), QSize(16, 16));

    // The panel's places are in the window's design table (real_layout.cpp).
    Image3->setToolTipText(QStringLiteral("保存"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label10->setFont(bold);
    Label1->setFont(bold);

    FillGenreList();
    connect(List1, &VbListBox::Click, this, &CReal::List1_Click);
    connect(Image3, &VbImage::Click, this, &CReal::Image3_Click);
}

void CReal::FillGenreList()
{
    txtGenre->Clear();
    for (int i = 0; i < core::Id3GenreCount; ++i) txtGenre->AddItem(core::Id3GenreName(i));
}

QString CReal::AttributeWords(int32_t attributes)
{
    struct Word {
        int32_t bit;
        const char16_t* text;
    };
    static const Word words[] = {
        {core::FILE_ATTRIBUTE_READONLY, u"只读"},  {core::FILE_ATTRIBUTE_ARCHIVE, u" 文档"},
        {core::FILE_ATTRIBUTE_COMPRESSED, u" 压缩"}, {core::FILE_ATTRIBUTE_HIDDEN, u" 隐藏"},
        {core::FILE_ATTRIBUTE_SYSTEM, u" 系统"},   {core::FILE_ATTRIBUTE_TEMPORARY, u" 临时"},
    };
    QString s;
    for (const Word& w : words)
        if (attributes & w.bit) s += QString::fromUtf16(w.text);
    return vb::Trim(s);
}

void CReal::List1_Click()
{
    for (VbTextBox* t : {txtTitle, txtArtist, txtAlbum, txtYear, txtComment, txtFilename, txtType, txtLocation,
                         txtSize, txtCreated, txtModified, txtAccessed}) {
        t->clear();
        t->setToolTip(QString());
    }
    txtGenre->setListIndex(-1);
    picIcon->Cls();

    if (List1->ListCount() == 0) return;
    const QString entry = List1->List(List1->ListIndex());
    if (entry.isEmpty()) return;
    if (!core::LocalItemExists(entry)) {
        ShowStatus(namesLocalFile(entry) ? QStringLiteral("该文件不存在!") : QStringLiteral("该文件为网络地址!"));
        return;
    }
    // The path goes on as it stands: names differ by letter case here.
    ShowFileProperties(entry);

    if (!endsWithMp3(entry)) return;
    Mp3Tag = core::Id3v1Tag();
    if (core::ReadId3v1Tag(core::LocalPathOf(entry), &Mp3Tag) != core::Id3v1Read::Found) {
        ShowStatus(QStringLiteral("MP3 文件没有 tag 信息！"));
        return;
    }
    showFromStart(txtTitle, Mp3Tag.Title());
    showFromStart(txtArtist, Mp3Tag.Artist());
    showFromStart(txtAlbum, Mp3Tag.Album());
    showFromStart(txtYear, Mp3Tag.Year());
    showFromStart(txtComment, Mp3Tag.Comment());
    const int genre = Mp3Tag.Genre();
    txtGenre->setListIndex(genre < core::Id3GenreCount && genre < txtGenre->ListCount() ? genre : -1);
    ShowStatus(QStringLiteral("读取MP3文件信息完毕!"));
}

void CReal::ShowFileProperties(const QString& path)
{
    core::CFileInfo fi;
    fi.setFullPathName(path);
    showFromStart(txtFilename, fi.DisplayName());
    showFromStart(txtType, fi.TypeName());
    showFromStart(txtLocation, fi.FilePath());
    // The size with its byte count where that fits, else the size alone.
    showFitting(txtSize, core::CFileInfo::FormatFileSize(fi.FileSize()), core::CFileInfo::FormatFileSizeShort(fi.FileSize()));
    showDate(txtCreated, fi.CreationTime());
    showDate(txtModified, fi.ModifyTime());
    showFromStart(txtAccessed, AttributeWords(fi.Attributes()));
    picIcon->Cls();
    const QIcon icon = fi.hIcon();
    if (!icon.isNull()) picIcon->PaintPicture(icon.pixmap(32, 32), 0, 0);
}

void CReal::Image3_Click()
{
    const QString path = txtLocation->Text() + txtFilename->Text();
    if (!core::LocalItemExists(path)) return;
    if (!endsWithMp3(txtFilename->Text())) {
        ShowStatus(QStringLiteral("不是MP3文件,不能修改文件信息!"));
        return;
    }
    // The file's permissions stay as they are: a file the user may not write
    // is reported, not made writable behind their back.
    const int genre = txtGenre->ListIndex();
    Mp3Tag = core::Id3v1Tag::Make(txtTitle->Text(), txtArtist->Text(), txtAlbum->Text(), txtYear->Text(),
                                  txtComment->Text(), genre < 0 ? 0 : genre);
    if (!core::WriteId3v1Tag(core::LocalPathOf(path), Mp3Tag)) {
        ShowStatus(QStringLiteral("MP3文件可能是只读文件,不能修改文件信息!"));
        return;
    }
    ShowStatus(QStringLiteral("保存MP3文件tag信息完毕!"));
}
