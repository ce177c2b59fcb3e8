// Profile-string files ("INI" files such as the language file) with the
// semantics of the classic profile functions: sections and keys compare
// without regard to letter case, keys and values are trimmed of blanks,
// a value in double quotes loses them, writes edit the file line by line in
// place (creating the file or the section when missing), and a value read
// into a buffer of n bytes keeps at most n - 1 bytes.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// Reads section/key of the file at path. Returns the value, or `def` when the
// file, the section or the key is missing. The value is cut to bufferBytes - 1
// bytes of its ANSI form, at a character boundary. `count`, when given,
// receives the length of the returned text in characters.
QString GetProfileString(const QString& section, const QString& key, const QString& def,
                         const QString& path, int bufferBytes = 256, int* count = nullptr);

// Writes key=value into section; std::nullopt as the value deletes the key.
// Returns false when the file cannot be written (the old file then stays).
bool WriteProfileString(const QString& section, const QString& key,
                        const std::optional<QString>& value, const QString& path);

// One section of a profile file, read once and written back once, for
// callers that read or add many keys in one go (the language switch reads
// more than a hundred captions and stores the missing ones with one save).
// Reads and edits follow the rules of the two functions above.
class ProfileSection {
public:
    // `keys`: those that will be read or set. Each of them costs the same
    // whatever the file's length; any other key is looked up line by line.
    ProfileSection(const QString& path, const QString& section, const QStringList& keys = {});
    // The value of key, cut to bufferBytes - 1 bytes; nullopt when missing.
    std::optional<QString> value(const QString& key, int bufferBytes = 256) const;
    // Sets key in the copy held here; save() writes it.
    void set(const QString& key, const QString& value);
    // Writes the file when anything was set. False when it cannot be written
    // (or was there but could not be read): the old file then stays.
    bool save();

private:
    struct Known {
        QString key;                    // trimmed
        qsizetype firstPartLine = -1;   // its line in the section's first part
        std::optional<QString> value;   // as read
    };
    // Finds the section's parts and the keys asked for, from the first line.
    void index();
    int knownIndex(QStringView key) const;  // -1: not one of the keys asked for
    Known* known(QStringView key);
    // Takes note of the key on line i (of the section's first part when
    // inFirstPart; `replaced`: the line of a key already noted, rewritten).
    void noteKeyLine(qsizetype i, bool inFirstPart, bool replaced = false);

    QString path_;
    QString section_;
    QStringList lines_;
    bool readable_ = true;
    bool changed_ = false;
    qsizetype sectionLine_ = -1;     // the header of the section's first part
    qsizetype lastInSection_ = -1;   // that part's last line that is not blank
    QList<Known> known_;
    QHash<size_t, QList<int>> byHash_;  // folded hash of a key -> its places in known_
};

} // namespace platform
