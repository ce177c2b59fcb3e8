// The interface language as the toolkit sees it: its own texts (standard
// buttons of message boxes, file dialogs, network errors) come from its
// Chinese translations while the interface is Chinese and stay English
// while it is English, and dates are written the interface's way.
#pragma once

#include <QLocale>

namespace platform {

enum class UiLanguage { Chinese, English };

// Switches the toolkit's texts to the language. Windows made afterwards,
// and texts the toolkit makes afterwards, follow it.
void SetUiLanguage(UiLanguage language);
// The language last set; Chinese, the interface's own, until then.
UiLanguage CurrentUiLanguage();
// The locale dates are written in: simplified Chinese for the Chinese
// interface; for the English one the system's own when that is English,
// else US English.
QLocale UiLocale();

} // namespace platform
