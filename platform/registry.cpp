#include "platform/registry.h"
#include "platform/ownfolder.h"
#include "platform/settings.h"
#include "platform/textcodec.h"
#include "platform/wholefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <cstdio>

namespace platform {

QString RootName(HKEY root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS: return QStringLiteral("HKEY_USERS");
    default: return {};
    }
}

namespace {
// "<path>.bad-<date>-<time>", with "-2", "-3" ... when that name is taken.
QString FreeBadCopyName(const QString& path)
{
    const QString base = path + QStringLiteral(".bad-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n) name = base + u'-' + QString::number(n);
    return name;
}

// A stored number as a 32-bit value; what a hand-edited file holds beyond
// that range (or not a number at all) is clamped, never undefined.
uint32_t dwordOf(double d)
{
    if (!(d >= 0)) return 0;
    if (d >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(d);
}
} // namespace

struct Registry::Impl {
    struct Val { QString name; RegValue v; };
    struct Key { QString name; QMap<QString, Val> values; };  // values by lower-case name
    QMap<QString, Key> keys;  // by lower-case full path
    bool loaded = false;
    int batches = 0;       // Batch objects alive
    bool unsaved = false;  // a change made during them

    static QString norm(const QString& p)
    {
        QString s = p;
        s.replace(u'/', u'\\');
        while (s.contains(QStringLiteral("\\\\"))) s.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        while (s.endsWith(u'\\')) s.chop(1);
        while (s.startsWith(u'\\')) s.remove(0, 1);
        return s;
    }
    static QString full(HKEY root, const QString& sub)
    {
        const QString r = RootName(root);
        if (r.isEmpty()) return {};
        const QString s = norm(sub);
        return s.isEmpty() ? r : r + u'\\' + s;
    }

    // Why the file on disk could not be read ("" when it could, or there is
    // none). Its content is kept beside it before the first save.
    QString damage;
    bool refusalTold = false;

    QString path() const { return ConfigFolder() + QStringLiteral("/registry.json"); }

    void load()
    {
        keys.clear();
        loaded = true;
        damage.clear();
        refusalTold = false;
        // A folder another user owns is not read (nor written: the save says why).
        if (!ForeignFolderReason(ConfigFolder()).isEmpty()) return;
        QByteArray bytes;
        QString why;
        switch (ReadWholeFile(path(), &bytes, &why)) {
        case WholeFile::Missing: return;
        // Told already, and set aside whole by the next save (WriteFileAtomic): no copy of it is made.
        case WholeFile::TooLarge: return;
        case WholeFile::Unreadable: damage = why; return;
        case WholeFile::Read: break;
        }
        if (bytes.trimmed().isEmpty()) return;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError) {
            damage = QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset);
            return;
        }
        if (!doc.isObject()) {
            damage = QStringLiteral("not a JSON object");
            return;
        }
        const QJsonObject root = doc.object();
        for (auto it = root.begin(); it != root.end(); ++it) {
            // Key paths as the program writes them: a hand-edited "HKEY_USERS\\"
            // is the root itself, never a key with an empty name.
            const QString name = norm(it.key());
            if (name.isEmpty()) continue;
            Key& k = keys[name.toLower()];
            if (k.name.isEmpty()) k.name = name;
            const QJsonObject vals = it.value().toObject();
            for (auto vi = vals.begin(); vi != vals.end(); ++vi) {
                const QJsonObject o = vi.value().toObject();
                Val v;
                v.name = vi.key();
                v.v.type = o.value(QStringLiteral("type")).toInt();
                v.v.text = o.value(QStringLiteral("text")).toString();
                v.v.dword = dwordOf(o.value(QStringLiteral("dword")).toDouble());
                v.v.binary = QByteArray::fromHex(o.value(QStringLiteral("binary")).toString().toLatin1());
                k.values.insert(v.name.toLower(), v);
            }
        }
    }

    void ensure() { if (!loaded) load(); }

    // Copies the file that could not be read to "registry.json.bad-<date>-<time>"
    // before it is written over. False (and the file left alone) when no copy
    // could be made.
    bool keepDamagedFile()
    {
        if (damage.isEmpty()) return true;
        const QString kept = FreeBadCopyName(path());
        // A pipe or a device in its place is neither copied (that would wait on it) nor written over.
        if (IsNoRegularFile(path()) || !QFile::copy(path(), kept)) {
            if (!refusalTold)
                std::fprintf(stderr, "quorvella: %s could not be read (%s) nor copied aside; it is not written over\n",
                             QFile::encodeName(path()).constData(), damage.toLocal8Bit().constData());
            refusalTold = true;
            return false;
        }
        std::fprintf(stderr, "quorvella: %s could not be read (%s); it is kept as %s and the store starts anew\n",
                     QFile::encodeName(path()).constData(), damage.toLocal8Bit().constData(),
                     QFile::encodeName(kept).constData());
        damage.clear();
        return true;
    }

    bool save()
    {
        if (batches > 0) {
            unsaved = true;
            return true;
        }
        if (!keepDamagedFile()) return false;
        QJsonObject root;
        for (const Key& k : keys) {
            QJsonObject vals;
            for (const Val& v : k.values) {
                QJsonObject o;
                o.insert(QStringLiteral("type"), v.v.type);
                if (v.v.type == REG_SZ || v.v.type == REG_EXPAND_SZ) o.insert(QStringLiteral("text"), v.v.text);
                else if (v.v.type == REG_DWORD) o.insert(QStringLiteral("dword"), static_cast<double>(v.v.dword));
                else o.insert(QStringLiteral("binary"), QString::fromLatin1(v.v.binary.toHex()));
                vals.insert(v.name, o);
            }
            root.insert(k.name, vals);
        }
        // A folder another user owns is not written (the start-up has said so).
        if (!MakeOwnFolder(ConfigFolder())) return false;
        return WriteFileAtomic(path(), QJsonDocument(root).toJson(QJsonDocument::Indented));
    }
};

Registry::Registry() : d(new Impl) {}

Registry& Registry::instance()
{
    static Registry r;
    return r;
}

void Registry::reload() { d->load(); }
QString Registry::filePath() const { return d->path(); }

Registry::Batch::Batch() { ++instance().d->batches; }

Registry::Batch::~Batch()
{
    Impl& d = *instance().d;
    if (--d.batches > 0 || !d.unsaved) return;
    d.unsaved = false;
    d.save();
}

bool Registry::keyExists(HKEY root, const QString& subKey) const
{
    d->ensure();
    const QString f = Impl::full(root, subKey);
    if (f.isEmpty()) return false;
    if (Impl::norm(subKey).isEmpty()) return true;  // the root keys always exist
    return d->keys.contains(f.toLower());
}

bool Registry::createKey(HKEY root, const QString& subKey)
{
    d->ensure();
    const QString f = Impl::full(root, subKey);
    if (f.isEmpty()) return false;
    if (Impl::norm(subKey).isEmpty()) return true;
    // Create every level, keeping the case of levels that exist already.
    const QStringList parts = Impl::norm(subKey).split(u'\\');
    QString path = RootName(root);
    bool changed = false;
    for (const QString& part : parts) {
        path += u'\\' + part;
        if (!d->keys.contains(path.toLower())) {
            Impl::Key k;
            k.name = path;
            d->keys.insert(path.toLower(), k);
            changed = true;
        } else {
            path = d->keys.value(path.toLower()).name;
        }
    }
    return changed ? d->save() : true;
}

bool Registry::deleteKey(HKEY root, const QString& subKey)
{
    d->ensure();
    const QString f = Impl::full(root, subKey).toLower();
    if (f.isEmpty() || Impl::norm(subKey).isEmpty() || !d->keys.contains(f)) return false;
    const QString prefix = f + u'\\';
    for (auto it = d->keys.begin(); it != d->keys.end();) {
        if (it.key() == f || it.key().startsWith(prefix)) it = d->keys.erase(it);
        else ++it;
    }
    return d->save();
}

std::optional<RegValue> Registry::queryValue(HKEY root, const QString& subKey, const QString& name) const
{
    d->ensure();
    const QString f = Impl::full(root, subKey).toLower();
    auto it = d->keys.constFind(f);
    if (it == d->keys.cend()) return std::nullopt;
    auto vi = it->values.constFind(name.toLower());
    if (vi == it->values.cend()) return std::nullopt;
    return vi->v;
}

bool Registry::setValue(HKEY root, const QString& subKey, const QString& name, const RegValue& value)
{
    d->ensure();
    const QString f = Impl::full(root, subKey).toLower();
    if (f.isEmpty()) return false;
    if (Impl::norm(subKey).isEmpty()) {
        // Values directly under a root key: keep them in a key of the root's name.
        if (!d->keys.contains(f)) { Impl::Key k; k.name = RootName(root); d->keys.insert(f, k); }
    }
    auto it = d->keys.find(f);
    if (it == d->keys.end()) return false;
    Impl::Val v{name, value};
    auto vi = it->values.find(name.toLower());
    if (vi != it->values.end()) v.name = vi->name;
    it->values.insert(name.toLower(), v);
    return d->save();
}

bool Registry::deleteValue(HKEY root, const QString& subKey, const QString& name)
{
    d->ensure();
    const QString f = Impl::full(root, subKey).toLower();
    auto it = d->keys.find(f);
    if (it == d->keys.end()) return false;
    if (it->values.remove(name.toLower()) == 0) return false;
    return d->save();
}

QStringList Registry::subKeys(HKEY root, const QString& subKey) const
{
    d->ensure();
    const QString f = Impl::full(root, subKey).toLower();
    QStringList out;
    if (f.isEmpty()) return out;
    const QString prefix = f + u'\\';
    for (const Impl::Key& k : d->keys) {
        const QString low = k.name.toLower();
        if (low.startsWith(prefix) && !low.mid(prefix.size()).contains(u'\\'))
            out << k.name.mid(prefix.size());
    }
    return out;
}

QStringList Registry::valueNames(HKEY root, const QString& subKey) const
{
    d->ensure();
    QStringList out;
    auto it = d->keys.constFind(Impl::full(root, subKey).toLower());
    if (it == d->keys.cend()) return out;
    for (const Impl::Val& v : it->values) out << v.name;
    return out;
}

} // namespace platform
