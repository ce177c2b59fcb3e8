// The registry store: any store file loads; once saved, a reload gives every
// key and value back as it was, with its type; a file that could not be read
// is kept beside the store byte for byte before the save writes it anew.
#include "fuzz/fuzzsupport.h"

#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace platform;

namespace {
// Everything under the four roots, one line a value.
QStringList dump(Registry& reg)
{
    QStringList out;
    QStringList keys;
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
        QStringList todo{QString()};
        while (!todo.isEmpty()) {
            const QString key = todo.takeFirst();
            keys << RootName(root) + u'\\' + key;
            for (const QString& name : reg.valueNames(root, key)) {
                const auto v = reg.queryValue(root, key, name);
                if (!v) continue;
                QString line = RootName(root) + u'\\' + key + QStringLiteral(" : ") + name + QStringLiteral(" = ") +
                               QString::number(v->type) + u' ';
                if (v->type == REG_SZ || v->type == REG_EXPAND_SZ) line += v->text;
                else if (v->type == REG_DWORD) line += QString::number(v->dword);
                else line += QString::fromLatin1(v->binary.toHex());
                out << line;
            }
            for (const QString& sub : reg.subKeys(root, key)) todo << (key.isEmpty() ? sub : key + u'\\' + sub);
        }
    }
    return keys + out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::UseOwnHome();
    Registry& reg = Registry::instance();
    QDir().mkpath(QFileInfo(reg.filePath()).absolutePath());
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzz::WriteFile(reg.filePath(), input);
    reg.reload();
    const QStringList loaded = dump(reg);
    // A change anywhere saves the whole store: a value put under a root key and taken away.
    const QString scratch = QStringLiteral("\x01quorvella fuzz\x02");
    const bool saved = reg.setValue(HKEY_USERS, QString(), scratch, RegValue::Dword(1));
    // What the save kept aside is the file as it was.
    const QDir folder = QFileInfo(reg.filePath()).absoluteDir();
    for (const QString& kept : folder.entryList({QStringLiteral("registry.json.bad-*")}, QDir::Files)) {
        FUZZ_CHECK(fuzz::ReadFile(folder.filePath(kept)) == input, kept);
        QFile::remove(folder.filePath(kept));
    }
    if (!saved) return 0;
    reg.deleteValue(HKEY_USERS, QString(), scratch);
    reg.reload();
    const QStringList again = dump(reg);
    FUZZ_CHECK(again == loaded, loaded.join(u'\n') + QStringLiteral("\n--\n") + again.join(u'\n'));
    return 0;
}
