#pragma once

// TSourceForm: the message source window, a second window of the viewer that
// shows the message file as it is stored (t_sourcelines), headers and body,
// in a fixed-width font, with its own find bar. The lines are added a block
// at a time from the event loop, so that a file of many megabytes shows its
// first lines at once and the window answers while the rest comes.

#include <QMainWindow>
#include <memory>
#include <string>

class QTimer;

namespace quillet {

class TFindBar;
class TTextEdit;
class t_sourcelines;

class TSourceForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 600;
    // Lines added before the window shows, and then with each turn of the
    // event loop.
    static constexpr std::size_t kBlockLines = 4000;

    // file: the stored message; subject (Windows-1251) names the window.
    TSourceForm(std::string file, const std::string &subject, QWidget *parent = nullptr);
    ~TSourceForm() override;

    TTextEdit *TextEdit = nullptr;
    TFindBar *FindBar = nullptr;

    // Every line has been added.
    [[nodiscard]] bool Complete() const;
    // Adds the next block of lines; false when there were none left.
    bool AddBlock();

private:
    std::string m_file;
    std::unique_ptr<t_sourcelines> m_lines;
    // Blank lines held back from the end of a block: a blank line widens the
    // gap above the line that follows it, which is in the next block.
    std::size_t m_blankLines = 0;
    QTimer *m_timer = nullptr;
};

} // namespace quillet
