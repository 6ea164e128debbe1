#pragma once

// The composed view printed into PDF files (quillet-cat --pdf, --pdf-dir)
// through the viewer's printing: one copy, the job title as the document's
// title, the program's title as its creator. The text stays text. The header
// is free of Qt.

#include "app/paint_module.h"

#include <string>
#include <vector>

namespace quillet {

// Whether the locale's paper (LC_PAPER, read from the environment as the C
// library does) is Letter; A4 otherwise.
[[nodiscard]] bool LocalePaperIsLetter();

// Composes the message file ("-": standard input) as the viewer does and
// prints it into the PDF file out. Returns the exit status: 0, 1 when the
// composition ended in an error line (the PDF is still written), 3 when the
// PDF cannot be written. Messages go to stderr after "quillet-cat: ".
int PrintPdf(const std::string &file, const std::string &out, t_paper paper);

// Prints each file into dir as "<its name without .eml>.pdf", never over an
// existing file (a taken name gets "[1]", "[2]"...). A message that cannot be
// composed whole gets no PDF and one error line naming it; the others go on.
// On a terminal's stderr one line shows the progress, and is cleared at the
// end. Returns 0, or 1 when any message failed or dir cannot be opened.
int PrintPdfFolder(const std::string &dir, const std::vector<std::string> &files, t_paper paper);

} // namespace quillet
