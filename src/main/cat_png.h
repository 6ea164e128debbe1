#pragma once

// The Qt side of quillet-cat: the application object on the offscreen
// platform, the freedesktop answers, the locale's date text, and painting the
// composed view into a PNG file.

#include <memory>
#include <string>

namespace quillet {

// While it lives: the offscreen QGuiApplication, the freedesktop answers and
// the date text of the user's locale. Qt's warnings are not printed; the tool
// reports what matters itself.
class t_qtservices {
public:
    t_qtservices(int &argc, char **argv);
    ~t_qtservices();
    t_qtservices(const t_qtservices &) = delete;
    t_qtservices &operator=(const t_qtservices &) = delete;

private:
    struct t_impl;
    std::unique_ptr<t_impl> m_impl;
};

// Composes the message file ("-": standard input) with real fonts and paints
// the whole view into the PNG file out, width pixels wide (0: as wide as the
// view). Returns the exit
// status: 0, 1 when the composition ended in an error line (the picture is
// still written), 3 when the image cannot be written.
int RenderPng(const std::string &file, const std::string &out, int width);

} // namespace quillet
