/*
 * Shows a stored message's lines in a text view with a find bar. The constructor builds the view,
 * adds the first block itself and leaves the rest to a zero-interval timer, which calls AddBlock
 * until it returns false. The read position in m_lines and the count in m_blankLines carry over
 * between calls.
 */
#include "app/gui/source_form.h"

#include "app/message_source.h"
#include "app/window_layout.h"
#include "platform/gui/message_boxes.h"
#include "platform/qt/qt_text.h"
#include "view/gui/find_bar.h"
#include "view/gui/text_edit.h"
#include "view/gui/view_actions.h"

#include <QAction>
#include <QFontDatabase>
#include <QKeySequence>
#include <QTimer>

namespace quillet {

TSourceForm::TSourceForm(std::string file, const std::string &subject, QWidget *parent)
    : QMainWindow(parent, Qt::Window)
    , m_file(std::move(file))
    , m_lines(std::make_unique<t_sourcelines>(m_file))
{
    // Closing the window deletes it, so it must be created with new, and a pointer kept to it
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Cp1251ToQString(SourceTitleText(subject)));
    resize(kWidth, kHeight);

    TextEdit = new TTextEdit(this);
    TextEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    TextEdit->Color = clWhite;
    TextEdit->BottomMargin = 10;
    TextEdit->LeftMargin = 8;
    TextEdit->PrintTitle = "source";
    setCentralWidget(TextEdit);
    FindBar = new TFindBar(*TextEdit, this);
    addToolBar(Qt::BottomToolBarArea, FindBar);

    AddViewActions(
        *this, *TextEdit, [this]() -> TFindBar & { return *FindBar; },
        [this] { return !FindBar->isHidden(); });
    auto *closeWindow = new QAction(this);
    closeWindow->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_W) });
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    addAction(closeWindow);

    Guarded([this] {
        TextEdit->Clear();
        TextEdit->SetTextStyle(clWindowText, 0);
        AddBlock();
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Stays false when Guarded returns without AddBlock having finished, so a failed block
        // stops the timer.
        bool more = false;
        Guarded([&] { more = AddBlock(); });
        if (!more)
            m_timer->stop();
    });
    if (!Complete())
        m_timer->start();
    TextEdit->setFocus(Qt::OtherFocusReason);
}

TSourceForm::~TSourceForm() = default;

bool TSourceForm::Complete() const
{
    return m_lines->AtEnd();
}

bool TSourceForm::AddBlock()
{
    if (m_lines->AtEnd())
        return false;
    std::vector<std::string> lines(m_blankLines);
    m_blankLines = 0;
    std::vector<std::string> block = m_lines->Take(kBlockLines);
    // Trailing blanks are held back only while more lines follow: a block of 4000 ending in two
    // blank lines adds 3998, and the next call starts with those two. At the end of the file they
    // are added at once.
    if (!m_lines->AtEnd())
        while (!block.empty() && block.back().empty()) {
            block.pop_back();
            ++m_blankLines;
        }
    lines.insert(
        lines.end(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    TextEdit->AddLineList(0, 0, lines, 0, false);
    return true;
}

} // namespace quillet
