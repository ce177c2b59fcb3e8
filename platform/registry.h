// A small registry of our own: keys under the classic root keys holding
// typed values, with the open-key semantics the program relies on (a value
// can only be written into a key that exists; reading a missing key or a
// value of another type falls back to the caller's default). It keeps what
// the program reads back; the desktop effects of file types and autostart
// are written beside it by the code that registers them. A store file that
// cannot be read is copied to "registry.json.bad-<date>-<time>" before the
// first save writes the store anew (standard error says so); when no copy
// can be made, the file is not written over.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace platform {

using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

constexpr int REG_NONE = 0;
constexpr int REG_SZ = 1;
constexpr int REG_EXPAND_SZ = 2;
constexpr int REG_BINARY = 3;
constexpr int REG_DWORD = 4;

struct RegValue {
    int type = REG_NONE;
    QString text;       // REG_SZ, REG_EXPAND_SZ
    uint32_t dword = 0; // REG_DWORD
    QByteArray binary;  // REG_BINARY
    static RegValue String(const QString& s) { RegValue v; v.type = REG_SZ; v.text = s; return v; }
    static RegValue Dword(uint32_t d) { RegValue v; v.type = REG_DWORD; v.dword = d; return v; }
};

class Registry {
public:
    static Registry& instance();

    bool keyExists(HKEY root, const QString& subKey) const;
    // Creates the key and every missing key above it. False for an unknown root.
    bool createKey(HKEY root, const QString& subKey);
    // Deletes the key with everything below it. False when it does not exist.
    bool deleteKey(HKEY root, const QString& subKey);

    std::optional<RegValue> queryValue(HKEY root, const QString& subKey, const QString& name) const;
    // Writes into an existing key; false when the key does not exist.
    bool setValue(HKEY root, const QString& subKey, const QString& name, const RegValue& value);
    // False when the key or the value does not exist.
    bool deleteValue(HKEY root, const QString& subKey, const QString& name);

    QStringList subKeys(HKEY root, const QString& subKey) const;
    QStringList valueNames(HKEY root, const QString& subKey) const;

    // Re-reads the backing file (after HOME changed in tests).
    void reload();
    QString filePath() const;

    // While one lives, changes are kept in memory and stored once, when the
    // last one ends: a run of registrations writes the store once, not once
    // a key or value (the file is written whole each time).
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

private:
    Registry();
    struct Impl;
    Impl* d;
};

QString RootName(HKEY root);

} // namespace platform
