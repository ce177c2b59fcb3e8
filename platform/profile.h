// Profile-string files ("INI" files such as the language file) with the
// semantics of the classic profile functions: sections and keys compare
// without regard to letter case, keys and values are trimmed of blanks,
// a value in double quotes loses them, writes edit the file line by line in
// place (creating the file or the section when missing), and a value read
// into a buffer of n bytes keeps at most n - 1 bytes.
#pragma once

#include <QString>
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

} // namespace platform
