// Captions of the two interface languages, kept in language.dat (sections
// CHINESE and ENGLISH, one key per control). The file fills itself: a caption
// that is not stored yet is written with the text the control shows now.
//
// The program ships a language.dat with both sections filled; start-up copies
// it into a program folder that has none.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace core {

// Full path of the language file; start-up sets it before the first caption is read.
QString& LanguageFilePath();

// The caption of key in section; when missing or empty, `def` is stored and returned.
QString ReadLanguageCaption(const QString& section, const QString& key, const QString& def);

// ReadLanguageCaption for many keys of one section (key, default), with one
// read of the file and at most one save for all the defaults it stores.
QStringList ReadLanguageCaptions(const QString& section, const QList<QPair<QString, QString>>& keysAndDefaults);

// The language file that ships with the program: beside the executable, or
// in the installed data folder (../share/quorvella); "" when there is none.
QString ShippedLanguageFile();

// Points LanguageFilePath at the program folder's language.dat, first
// copying the shipped file there when the folder has none.
void SetUpLanguageFile();

} // namespace core
