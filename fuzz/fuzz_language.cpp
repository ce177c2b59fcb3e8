// The language file as the language switch reads it: the main window's
// keys, each with the caption its control shows as the default that a
// missing key is stored with (the design captions for the first switch,
// then those the last switch gave). With any file, every caption is one
// line of at most 255 bytes, and the file, once a switch to each language
// has filled it, reads the same again: switching to English, to Chinese,
// and to both once more gives the captions of the first two switches.
#include "fuzz/fuzzsupport.h"

#include "core/language.h"
#include "mainwindow/real.h"
#include "platform/progfolder.h"
#include "platform/textcodec.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"

#include <QHash>
#include <QQueue>

namespace {

// The captions of the window as it is built, one per language key (the
// first object of the name, nearest first, as the switch finds it).
const QStringList& designCaptions()
{
    static const QStringList captions = [] {
        fuzz::EnsureApplication();
        CReal& r = real();
        QHash<QString, QObject*> named;
        QQueue<QObject*> queue;
        queue.enqueue(&r);
        while (!queue.isEmpty())
            for (QObject* child : queue.dequeue()->children()) {
                if (!child->objectName().isEmpty() && !named.contains(child->objectName()))
                    named.insert(child->objectName(), child);
                queue.enqueue(child);
            }
        QStringList out;
        for (const QString& key : CReal::LanguageKeys()) {
            QObject* o = named.value(key.trimmed());
            if (auto* m = qobject_cast<platform::VbMenu*>(o)) out << m->Caption();
            else if (auto* l = qobject_cast<platform::VbLabel*>(o)) out << l->Caption();
            else if (auto* b = qobject_cast<platform::VbCommandButton*>(o)) out << b->Caption();
            else if (auto* t = qobject_cast<platform::VbTextBox*>(o)) out << t->Text();
            else if (auto* f = qobject_cast<platform::VbFrame*>(o)) out << f->Caption();
            else out << QString();
        }
        core::LanguageFilePath() = platform::ProgramFile(QStringLiteral("language.dat"));
        return out;
    }();
    return captions;
}

// One switch: the section's captions, the ones shown now as defaults.
QStringList switchTo(const QString& section, const QStringList& shown)
{
    const QStringList keys = CReal::LanguageKeys();
    QList<QPair<QString, QString>> keysAndDefaults;
    for (qsizetype i = 0; i < keys.size(); ++i) keysAndDefaults << qMakePair(keys[i], shown[i]);
    const QStringList captions = core::ReadLanguageCaptions(section, keysAndDefaults);
    FUZZ_CHECK(captions.size() == keys.size(), QString::number(captions.size()));
    for (const QString& c : captions) {
        FUZZ_CHECK(!c.contains(u'\r') && !c.contains(u'\n'), c);
        FUZZ_CHECK(platform::EncodeAnsi(c).size() <= 255, c);
    }
    return captions;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList& design = designCaptions();
    fuzz::WriteFile(core::LanguageFilePath(), QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    const QStringList english = switchTo(QStringLiteral("ENGLISH"), design);
    const QStringList chinese = switchTo(QStringLiteral("CHINESE"), english);
    const QStringList english2 = switchTo(QStringLiteral("ENGLISH"), chinese);
    FUZZ_CHECK(english2 == english, english.join(u'|') + QStringLiteral(" / ") + english2.join(u'|'));
    const QStringList chinese2 = switchTo(QStringLiteral("CHINESE"), english2);
    FUZZ_CHECK(chinese2 == chinese, chinese.join(u'|') + QStringLiteral(" / ") + chinese2.join(u'|'));
    return 0;
}
