#pragma once

// Stand-ins for the printer object and the print dialog: a printer whose page
// size, offsets and resolution the test chooses, whose page surface is a
// plain canvas logging its drawing calls page by page; a print dialog that
// records what it was asked and answers as the test says.

#include "dialogs/print_dialog.h"
#include "platform/message_error.h"
#include "platform/plain_canvas.h"
#include "platform/printer.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace quillet::test {

class t_fakeprinter : public t_printer {
public:
    explicit t_fakeprinter(int ppi = 720)
        : Page(ppi, ppi)
    {
    }

    int Copies() const override { return CopiesValue; }
    void SetCopies(int copies) override
    {
        CopiesValue = copies;
        Events.push_back("copies " + std::to_string(copies));
    }
    void SetTitle(std::string_view title) override { Title = std::string(title); }
    t_pagemetrics PageMetrics() const override { return Metrics; }
    void BeginDoc() override
    {
        if (RefuseJob)
            RaiseMessageError("the printer is offline");
        Events.push_back("begin");
        CopiesAtBegin = CopiesValue;
        StartPage();
    }
    void NewPage() override
    {
        if (static_cast<int>(Pages.size()) == FailAtPage)
            RaiseMessageError("out of paper");
        Events.push_back("page");
        StartPage();
    }
    void EndDoc() override
    {
        Events.push_back("end");
        Page.SetLog(nullptr);
    }
    void Abort() override
    {
        Events.push_back("abort");
        Page.SetLog(nullptr);
    }
    Canvas &PageCanvas() override { return Page; }

    // The texts drawn on each page, in order.
    [[nodiscard]] std::vector<std::vector<std::string>> Texts() const
    {
        std::vector<std::vector<std::string>> texts;
        for (const auto &page : Pages) {
            texts.emplace_back();
            for (const t_plaindraw &d : page)
                if (d.Kind == t_plaindraw::t_kind::Text)
                    texts.back().push_back(d.Text);
        }
        return texts;
    }

    t_pagemetrics Metrics { 30, 40, 8000 };
    t_plaincanvas Page;
    // A deque, so that the log pointer of the current page stays valid.
    std::deque<std::vector<t_plaindraw>> Pages;
    std::vector<std::string> Events;
    std::string Title;
    int CopiesValue = 7; // anything but 1, so that telling it 1 shows
    int CopiesAtBegin = 0;
    bool RefuseJob = false;
    int FailAtPage = -1; // NewPage fails when this many pages exist

private:
    void StartPage()
    {
        Pages.emplace_back();
        Page.SetLog(&Pages.back());
    }
};

// Answer may change the request; its result is Run's (true: the dialog was
// shown). Without an answer the dialog is shown and its request left as is.
class t_fakeprintdialog : public t_printdialogservice {
public:
    void Run(t_printdialogrequest &request) override
    {
        ++Runs;
        Asked = request;
        if (Answer)
            Answer(request);
    }
    int Runs = 0;
    t_printdialogrequest Asked;
    std::function<void(t_printdialogrequest &)> Answer;
};

} // namespace quillet::test
