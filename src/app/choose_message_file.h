#pragma once

// The open dialog that picks the message file when none is given on the
// command line.

#include <string>

namespace quillet {

class TOpenInfoDialog;

// ".eml" as the default extension, the file must exist, the ".eml" type's
// filter first and "*.*" second, the first selected.
void SetupOpenDialog(TOpenInfoDialog &dialog);

// The chosen path (file-system bytes), or empty when the user cancels.
[[nodiscard]] std::string ChooseMessageFile();

} // namespace quillet
