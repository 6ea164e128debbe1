#pragma once

// The process-wide values of start-up. The desktop's language and fonts, which
// lower layers read too, are in platform/desktop_values.h.

#include "platform/desktop_values.h"

#include <string>

namespace quillet {

// Path of the message file to show, exactly as given.
extern std::string MessageFileName;

// True when the language of the first set of LC_ALL, LC_MESSAGES and LANG
// (in that order) is "ru". getenv is the lookup used, so tests can feed their
// own environment.
[[nodiscard]] bool DetectRussianUI(const char *(*getenv)(const char *));

// Fills the process-wide values and ignores SIGXFSZ (a write past the
// file-size limit fails with EFBIG instead); called once at the start of
// every program.
void InitStartupValues();

} // namespace quillet
