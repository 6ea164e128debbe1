#pragma once

// An error sink for tests: error boxes and questions are recorded, and every
// question gets Answer.

#include "app/error_box.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillet::test {

class t_answeringsink final : public t_errorsink {
public:
    void ShowError(std::string_view, std::string_view message) override
    {
        Messages.emplace_back(message);
    }
    bool Ask(std::string_view, std::string_view question) override
    {
        Questions.emplace_back(question);
        return Answer;
    }
    std::vector<std::string> Messages;
    std::vector<std::string> Questions;
    bool Answer = false;
};

} // namespace quillet::test
