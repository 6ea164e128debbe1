#pragma once

// quillet-cat's painting module: Qt, the icon theme, the fonts and the date
// text of the user's locale, in a shared module that is opened only for the
// forms that need one of them. The text form, the part list and the saving
// compose on the plain canvas without it.

#include "app/desktop.h"

#include <memory>
#include <string>
#include <vector>

namespace quillet {

// The module's entry points (C linkage, so that the names are plain).
//   quillet_paint_start: the Qt services as in the viewer's other programs
//     (argc and argv lose Qt's own options; they must outlive the services);
//     textOnly 1: the QCoreApplication form for compositions never painted.
//   quillet_paint_stop: ends what start made.
//   quillet_paint_png: composes file ("-": standard input) with real fonts
//     and paints it into the PNG file out; the exit status of RenderPng.
//   quillet_paint_thumbnail: the top of the view within size x size pixels
//     into the PNG file out; the exit status of RenderThumbnail.
//   quillet_paint_pdf: prints file into the PDF file out on the paper (a
//     t_paper); the exit status of PrintPdf.
//   quillet_paint_pdf_dir: prints count files into the folder dir; the exit
//     status of PrintPdfFolder.
extern "C" {
using t_paintstart = void *(int *argc, char **argv, const char *program, int textOnly);
using t_paintstop = void(void *services);
using t_paintpng = int(const char *file, const char *out, int width);
using t_paintthumbnail = int(const char *file, const char *out, int size);
using t_paintpdf = int(const char *file, const char *out, int paper);
using t_paintpdfdir = int(const char *dir, const char *const *files, int count, int paper);
}

// The paper of a PDF: the locale's (LC_PAPER) unless one is named.
enum class t_paper : int { Locale = 0, A4 = 1, Letter = 2 };

// The module's file name; it is looked for beside the program, then in the
// folder cmake --install puts it in (relative to the program's folder).
inline constexpr const char *kPaintModuleName = "quillet-cat-paint.so";

// Whether the text forms compose exactly as with Qt without loading it: the
// date text of the user's locale is told without Qt (SystemDates, to be
// installed as EnvironmentDateTimeText), and no file type of the
// shared-mime-info databases names an icon with a comma (read as an icon
// source and an index, which the view checks). getenv is the lookup used, so
// tests can feed their own environment.
[[nodiscard]] bool TextFormsNeedNoQt(const char *(*getenv)(const char *));

// The desktop of the text forms without Qt: every icon a blank 16-pixel one,
// as the Qt desktop hands out when the icons are never painted; no file
// types, programs or requests.
class t_blankicondesktop final : public t_desktop {
public:
    std::optional<std::string> DefaultClientKey(std::string_view, bool) override;
    std::optional<std::string> ClientDisplayName(std::string_view, std::string_view) override;
    std::optional<std::string> ExtensionClass(std::string_view) override;
    std::optional<std::string> ClassDefaultIcon(std::string_view) override;
    std::unique_ptr<t_iconhandle> ExtractIcon(std::string_view, int) override;
    std::string TypeDescription(std::string_view) override;
    bool OpenRequest(std::string_view) override;
    bool OpenFile(const std::string &) override;
};

// The loaded module and the services it started; stops them when it ends.
// The module stays mapped until the process ends (Qt is not made to be
// unloaded).
class t_paintmodule {
public:
    t_paintmodule() = default;
    ~t_paintmodule();
    t_paintmodule(const t_paintmodule &) = delete;
    t_paintmodule &operator=(const t_paintmodule &) = delete;

    // Opens the module and starts its services; false with the reason in
    // error.
    bool Start(int &argc, char **argv, const char *program, bool textOnly, std::string &error);
    // The painting entry points of the started module.
    [[nodiscard]] int PaintPng(const std::string &file, const std::string &out, int width) const;
    [[nodiscard]] int PaintThumbnail(
        const std::string &file, const std::string &out, int size) const;
    [[nodiscard]] int PrintPdf(
        const std::string &file, const std::string &out, t_paper paper) const;
    [[nodiscard]] int PrintPdfDir(
        const std::string &dir, const std::vector<std::string> &files, t_paper paper) const;

private:
    t_paintstop *m_stop = nullptr;
    t_paintpng *m_png = nullptr;
    t_paintthumbnail *m_thumbnail = nullptr;
    t_paintpdf *m_pdf = nullptr;
    t_paintpdfdir *m_pdfDir = nullptr;
    void *m_services = nullptr;
};

} // namespace quillet
