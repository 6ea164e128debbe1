#include "app/gui/view_pdf.h"

#include "app/file_names.h"
#include "app/message_view.h"
#include "app/qt/view_image.h"
#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/gui/qt_printer.h"
#include "platform/message_error.h"
#include "platform/version_text.h"
#include "text/terminal_text.h"
#include "view/printing.h"
#include "view/text_control.h"

#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

namespace quillet {

namespace {

    // Prints the composed view into the PDF file out through the viewer's
    // printing; false with the reason in error.
    bool PrintInto(t_textcontrol &view, const std::string &out, t_paper paper, std::string &error)
    {
        // A printer of no device: the PDF engine alone, without asking the
        // print system for its printers.
        QPrinter printer(QPrinterInfo(), QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QFile::decodeName(out.c_str()));
        printer.setCreator(QString::fromStdString(ApplicationTitle()));
        const bool letter =
            paper == t_paper::Letter || (paper == t_paper::Locale && LocalePaperIsLetter());
        printer.setPageSize(QPageSize(letter ? QPageSize::Letter : QPageSize::A4));
        t_qtprinter device(printer);
        try {
            PrintView(view, device, nullptr, nullptr);
        } catch (const t_messageerror &e) {
            error = Cp1251ToUtf8(e.what());
            return false;
        }
        return true;
    }

    // The PDF's name for a message file: its last component without ".eml"
    // (in any case), and ".pdf"; standard input is "stdin.pdf".
    std::string PdfName(const std::string &file)
    {
        std::string name = file == "-" ? std::string("stdin") : file.substr(file.rfind('/') + 1);
        if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".eml") == 0)
            name.resize(name.size() - 4);
        return PlainFileName(Utf8ToCp1251(name) + ".pdf");
    }

    // The progress line on a terminal's stderr: "[done/total] file", drawn
    // over itself and cleared before anything else is written and at the end.
    class t_progress {
    public:
        explicit t_progress(std::size_t total)
            : m_total(total)
            , m_shown(::isatty(STDERR_FILENO) == 1)
        {
        }
        ~t_progress() { Clear(); }
        t_progress(const t_progress &) = delete;
        t_progress &operator=(const t_progress &) = delete;

        void Show(std::size_t done, const std::string &file)
        {
            if (!m_shown)
                return;
            const std::string line = "[" + std::to_string(done) + "/" + std::to_string(m_total)
                + "] " + TerminalSafeText(file);
            // Cut to a usual terminal's width, so that the line never wraps.
            std::fprintf(stderr, "\r\033[K%.*s", 79, line.c_str());
            std::fflush(stderr);
        }
        void Clear()
        {
            if (m_shown) {
                std::fputs("\r\033[K", stderr);
                std::fflush(stderr);
            }
        }

    private:
        std::size_t m_total;
        bool m_shown;
    };

} // namespace

bool LocalePaperIsLetter()
{
    const locale_t paper = ::newlocale(LC_PAPER_MASK, "", nullptr);
    if (paper == nullptr)
        return false;
    // The C library hands the height in millimetres as the pointer's value.
    const auto height = static_cast<unsigned>(
        reinterpret_cast<std::uintptr_t>(::nl_langinfo_l(_NL_PAPER_HEIGHT, paper)));
    ::freelocale(paper);
    return height == 279;
}

int PrintPdf(const std::string &file, const std::string &out, t_paper paper)
{
    int status = 0;
    ComposeMessageView(LoadMessageFile(file), [&](t_messageview &message, t_textcontrol &view) {
        std::string error;
        if (!PrintInto(view, out, paper, error)) {
            WriteErrorText("quillet-cat: " + error + "\n");
            status = 3;
        } else if (!message.ErrorText.empty()) {
            WriteErrorText("quillet-cat: " + Cp1251ToUtf8(message.ErrorText) + "\n");
            status = 1;
        }
    });
    return status;
}

int PrintPdfFolder(const std::string &dir, const std::vector<std::string> &files, t_paper paper)
{
    const t_filedescriptor folder = OpenFolder(dir);
    if (!folder.Valid()) {
        WriteErrorText(
            "quillet-cat: cannot open folder " + dir + ": " + std::strerror(errno) + "\n");
        return 1;
    }
    t_progress progress(files.size());
    int status = 0;
    // One error line of the pieces given.
    auto fail = [&](const auto &...pieces) {
        progress.Clear();
        std::string text = "quillet-cat: ";
        ((text += pieces), ...);
        text += '\n';
        WriteErrorText(text);
        status = 1;
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string &file = files[i];
        progress.Show(i, file);
        ComposeMessageView(LoadMessageFile(file), [&](t_messageview &message, t_textcontrol &view) {
            if (!message.ErrorText.empty()) {
                const std::string reason = Cp1251ToUtf8(message.ErrorText);
                if (reason.find(file) != std::string::npos)
                    fail(reason);
                else
                    fail(file, ": ", reason);
                return;
            }
            // The name is taken by a new empty file first, so that no file
            // is ever written over; the printer then fills that one.
            std::string name = PdfName(file);
            t_filedescriptor taken = CreateUniqueFile(folder, name);
            if (!taken.Valid()) {
                fail("cannot create ", dir, "/", name, ": ", std::strerror(errno));
                return;
            }
            taken.Close();
            std::string error;
            std::string path = dir;
            path += '/';
            path += name;
            if (!PrintInto(view, path, paper, error)) {
                RemoveFileAt(folder, name);
                fail(file, ": ", error);
            }
        });
    }
    return status;
}

} // namespace quillet
