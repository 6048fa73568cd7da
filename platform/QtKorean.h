#pragma once
// Qt's own texts (message-box buttons, file dialogs) in Korean: every program
// of the suite (QZ415, Plotwise, Logfetch, Lumasend) calls install() right
// after it creates its application object.

class QCoreApplication;

namespace QtKorean {

// Loads Qt's Korean translation (qtbase_ko.qm from Qt's translations folder,
// Debian package qt6-translations-l10n) into app. False when it is missing:
// Qt's texts then stay English and the program runs on.
bool install(QCoreApplication& app);

} // namespace QtKorean
