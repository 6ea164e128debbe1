#pragma once

// The faces the view and the forms ask for ("Segoe UI", "Tahoma", "MS Sans
// Serif", "Verdana", "Times New Roman") are Windows faces that a Linux desktop
// rarely has; fontconfig's fallback for the sans faces is one of the widest
// there is, and the layout of the view was made for faces of their widths. So
// each of them that fontconfig has no real family of is drawn with the
// installed face nearest to it in width (not in look).

#include <QString>
#include <QStringList>

namespace quillet {

// Starts fontconfig's own start (reading its configuration and font caches,
// some milliseconds) on a thread, for a program that will draw text with
// Qt: called first thing in main, it runs while the libraries start and the
// QGuiApplication is made. The thread then adds Wine's Tahoma (see
// InstallFontSubstitutes) to fontconfig's fonts of this process, so that Qt
// finds it among the installed faces. InstallFontSubstitutes waits for it
// before the font database is first used.
void StartFontconfig();
// Whether the thread of StartFontconfig is still at work: a wait in
// InstallFontSubstitutes now is time the caller may spend on other work.
[[nodiscard]] bool FontconfigStarting();

// Once the QGuiApplication exists (does nothing before): for each of the five
// faces that the font database has no family of, Tahoma becomes Wine's Tahoma
// when its file is in a wine/fonts folder of the XDG data folders (added as an
// application font unless StartFontconfig added it first), and the
// others (Tahoma too when Wine's is missing) get their stand-ins as QFont
// substitutions. A face the user has installed is used as it is. Calling it
// again changes nothing.
void InstallFontSubstitutes();

// The family face is drawn with once InstallFontSubstitutes has run: face
// itself when it is installed (Wine's Tahoma too), else its first installed
// stand-in; face for any other face, and before the substitutes are in. A
// QFont made for this family finds it in the font database at once, where a
// missing face would first have fontconfig sort every installed font for it
// (on each style and script), which is most of a window's first font work.
[[nodiscard]] QString DrawnFace(const QString &face);

// The installed faces that stand in for face, nearest in width first; empty
// for a face that is not one of the five.
[[nodiscard]] QStringList FaceStandIns(const QString &face);

} // namespace quillet
