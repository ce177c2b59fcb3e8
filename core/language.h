// Captions of the two interface languages, kept in language.dat (sections
// CHINESE and ENGLISH, one key per control). The file fills itself: a caption
// that is not stored yet is written with the text the control shows now.
#pragma once

#include <QString>

namespace core {

// Full path of the language file; start-up sets it before the first caption is read.
QString& LanguageFilePath();

// The caption of key in section; when missing or empty, `def` is stored and returned.
QString ReadLanguageCaption(const QString& section, const QString& key, const QString& def);

} // namespace core
