/*
 * Lets the user pick a message file in an open dialog, which is set up before it is shown.
 */
#include "app/choose_message_file.h"

#include "app/message_commands.h"
#include "dialogs/dialogs_ex.h"

namespace quillet {

void SetupOpenDialog(TOpenInfoDialog &dialog)
{
    dialog.DefaultExt = ".eml";
    dialog.Options = { TOpenOption::ofFileMustExist };
    // Reads DefaultExt, so that is set first.
    dialog.Filter = FilterForExtension(dialog.DefaultExt);
    dialog.SetFilterIndex(1);
}

std::string ChooseMessageFile()
{
    TOpenInfoDialog dialog;
    SetupOpenDialog(dialog);
    return dialog.Execute() ? dialog.FileName() : std::string();
}

} // namespace quillet
