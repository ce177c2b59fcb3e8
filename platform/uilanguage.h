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

// The locale's short date format with the year in four digits: a short
// date stands beside long ones, and "12/13/26" could be any century.
QString ShortDateFormat(const QLocale& locale);

// Lends the interface's locale to the toolkit as its default locale for as
// long as it lives, so that what the toolkit words in the default locale's
// language (the descriptions of file types) comes in the interface's. Hold
// it on the GUI thread around one piece of work (a question, a modal
// dialog), while no other thread reads the default locale.
class UiLocaleAsDefault {
public:
    UiLocaleAsDefault();
    ~UiLocaleAsDefault();
    UiLocaleAsDefault(const UiLocaleAsDefault&) = delete;
    UiLocaleAsDefault& operator=(const UiLocaleAsDefault&) = delete;

private:
    QLocale saved_;
};

} // namespace platform
