/*
 * Decides whether the text forms can run without Qt, gives them a desktop that answers without it,
 * and otherwise loads the painting module at run time. TextFormsNeedNoQt answers from the
 * environment and the mime databases on disk. Start must succeed before a painting or printing
 * method is called, since those call straight through pointers it looks up in the module. The
 * destructor hands the services that Start obtained back to the module.
 */
#include "app/paint_module.h"

#include "app/error_box.h"
#include "platform/files.h"
#include "platform/icon_handle.h"
#include "platform/locale_dates.h"

#include <cstring>
#include <dlfcn.h>
#include <string_view>
#include <unistd.h>

namespace quillet {

namespace {

    // The folder of the installed module relative to the installed program's.
    constexpr const char *kInstalledModuleDir = QUILLET_PAINT_MODULE_DIR;

    // The value of a variable, empty when unset.
    std::string_view Variable(const char *(*getenv)(const char *), const char *name)
    {
        // An unset variable and one set to an empty string look the same to callers, so both get
        // the defaults in TextFormsNeedNoQt.
        const char *value = getenv(name);
        return value != nullptr ? std::string_view(value) : std::string_view();
    }

    // Whether the shared-mime-info database in dir (a data folder) names no
    // icon and no type with a comma. The text lists update-mime-database
    // writes beside its cache are read; a database of packages without them
    // cannot be told, and is taken as one with a comma.
    bool MimeDatabaseWithoutComma(const std::string &dir)
    {
        const std::string mime = dir + "/mime";
        // With no cache the answer rests on the packages folder: if that is missing too, there is
        // no database here and nothing to object to; if it exists, its types cannot be checked and
        // the answer is false.
        if (::access((mime + "/mime.cache").c_str(), F_OK) != 0)
            return ::access((mime + "/packages").c_str(), F_OK) != 0;
        for (const char *list : { "/types", "/icons", "/generic-icons" }) {
            std::string text;
            // A list that fails to read counts like one with a comma, so doubt leads to loading
            // Qt. The search covers the whole text, not just the icon names.
            if (ReadWholeFile(mime + list, text, 1 << 24) != 0
                || text.find(',') != std::string::npos)
                return false;
        }
        return true;
    }

} // namespace

bool TextFormsNeedNoQt(const char *(*getenv)(const char *))
{
    if (!SystemDates(getenv))
        return false;
    // The data folders as Qt finds the mime databases in them.
    std::string home(Variable(getenv, "XDG_DATA_HOME"));
    if (home.empty())
        home = std::string(Variable(getenv, "HOME")) + "/.local/share";
    std::string_view dirs = Variable(getenv, "XDG_DATA_DIRS");
    if (dirs.empty())
        dirs = "/usr/local/share:/usr/share";
    // The user's folder and each system folder must pass, because one type with a comma in any of
    // them is enough to need Qt.
    if (!MimeDatabaseWithoutComma(home))
        return false;
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        // Without a colon, substr takes all that is left. "/a::/b" gives "/a", an empty entry that
        // is skipped, then "/b", after which dirs is empty and the loop ends.
        const std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty() && !MimeDatabaseWithoutComma(std::string(dir)))
            return false;
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    return true;
}

std::optional<std::string> t_blankicondesktop::DefaultClientKey(std::string_view, bool)
{
    return std::nullopt;
}

std::optional<std::string> t_blankicondesktop::ClientDisplayName(std::string_view, std::string_view)
{
    return std::nullopt;
}

std::optional<std::string> t_blankicondesktop::ExtensionClass(std::string_view)
{
    return std::nullopt;
}

std::optional<std::string> t_blankicondesktop::ClassDefaultIcon(std::string_view)
{
    return std::nullopt;
}

std::unique_ptr<t_iconhandle> t_blankicondesktop::ExtractIcon(std::string_view, int)
{
    t_raster blank;
    blank.Width = 16;
    blank.Height = 16;
    // 256 zero pixels, one for each point of the 16 x 16 raster set above.
    blank.Pixels.assign(std::size_t { 16 } * 16, 0);
    return std::make_unique<t_iconhandle>(MakeIconHandle(std::move(blank)));
}

std::string t_blankicondesktop::TypeDescription(std::string_view)
{
    return {};
}

bool t_blankicondesktop::OpenRequest(std::string_view)
{
    SetLastOSErrorText("No desktop to open the request");
    return false;
}

bool t_blankicondesktop::OpenFile(const std::string &)
{
    return false;
}

t_paintmodule::~t_paintmodule()
{
    // m_services is set only after Start has checked every entry point, so m_stop is not null
    // here; after a failed Start there is nothing to stop.
    if (m_services != nullptr)
        m_stop(m_services);
}

bool t_paintmodule::Start(
    int &argc, char **argv, const char *program, bool textOnly, std::string &error)
{
    const std::string folder = ProgramFolder() + "/";
    void *module = nullptr;
    for (const std::string &path :
        { folder + kPaintModuleName, folder + kInstalledModuleDir + "/" + kPaintModuleName }) {
        // RTLD_NOW resolves the module's function symbols at once, so an unmet dependency fails
        // here with a reason instead of ending the program at a later call. RTLD_LOCAL keeps its
        // symbols from resolving those of libraries loaded afterwards.
        module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module != nullptr)
            break;
        // A file that exists but does not load ends the search with the loader's reason; going on
        // to the next folder could hide it behind "not found". Only an absent file lets the loop
        // continue.
        if (::access(path.c_str(), F_OK) == 0) {
            error = ::dlerror();
            return false;
        }
    }
    if (module == nullptr) {
        error = std::string(kPaintModuleName) + " not found beside the program";
        return false;
    }
    auto *start = reinterpret_cast<t_paintstart *>(::dlsym(module, "quillet_paint_start"));
    m_stop = reinterpret_cast<t_paintstop *>(::dlsym(module, "quillet_paint_stop"));
    m_png = reinterpret_cast<t_paintpng *>(::dlsym(module, "quillet_paint_png"));
    m_thumbnail = reinterpret_cast<t_paintthumbnail *>(::dlsym(module, "quillet_paint_thumbnail"));
    m_pdf = reinterpret_cast<t_paintpdf *>(::dlsym(module, "quillet_paint_pdf"));
    m_pdfDir = reinterpret_cast<t_paintpdfdir *>(::dlsym(module, "quillet_paint_pdf_dir"));
    // Checked before start runs, so a module lacking any one entry point is refused while no
    // services exist that would have to be stopped.
    if (start == nullptr || m_stop == nullptr || m_png == nullptr || m_thumbnail == nullptr
        || m_pdf == nullptr || m_pdfDir == nullptr) {
        error = std::string(kPaintModuleName) + " lacks its entry points";
        return false;
    }
    // argc goes by address because Qt removes its own options from it and argv; the caller sees
    // the shortened list.
    m_services = start(&argc, argv, program, textOnly ? 1 : 0);
    return true;
}

int t_paintmodule::PaintPng(const std::string &file, const std::string &out, int width) const
{
    return m_png(file.c_str(), out.c_str(), width);
}

int t_paintmodule::PaintThumbnail(const std::string &file, const std::string &out, int size) const
{
    return m_thumbnail(file.c_str(), out.c_str(), size);
}

int t_paintmodule::PrintPdf(const std::string &file, const std::string &out, t_paper paper) const
{
    return m_pdf(file.c_str(), out.c_str(), static_cast<int>(paper));
}

int t_paintmodule::PrintPdfDir(
    const std::string &dir, const std::vector<std::string> &files, t_paper paper) const
{
    // The pointers refer to the strings in files, which the caller keeps unchanged during the
    // call, so no text is copied.
    std::vector<const char *> names;
    names.reserve(files.size());
    for (const std::string &file : files)
        names.push_back(file.c_str());
    return m_pdfDir(
        dir.c_str(), names.data(), static_cast<int>(names.size()), static_cast<int>(paper));
}

} // namespace quillet
