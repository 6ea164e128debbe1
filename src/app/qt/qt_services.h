#pragma once

// The Qt start-up services of a program: the application object, the
// freedesktop answers and the date text of the user's locale. The header is
// free of Qt so that a program's main needs none.

#include <memory>

namespace quillet {

// While it lives: the QGuiApplication (on the offscreen platform unless
// QT_QPA_PLATFORM names another, when offscreen is set), the freedesktop
// answers as Desktop(), the date text of the user's locale and the stand-ins
// of the Windows faces (InstallFontSubstitutes). Qt's warnings
// are not printed; its critical messages go to stderr after "program: ".
class t_qtservices {
public:
    t_qtservices(int &argc, char **argv, const char *program, bool offscreen);
    // For compositions that are never painted: a QCoreApplication, and the
    // freedesktop answers without icons (t_freedesktop's text-only form),
    // which make the QGuiApplication (offscreen) only if they must read the
    // icon theme after all. argc and argv must outlive the services.
    struct t_textonly { };
    t_qtservices(int &argc, char **argv, const char *program, t_textonly);
    ~t_qtservices();
    t_qtservices(const t_qtservices &) = delete;
    t_qtservices &operator=(const t_qtservices &) = delete;

private:
    struct t_impl;
    std::unique_ptr<t_impl> m_impl;
};

} // namespace quillet
