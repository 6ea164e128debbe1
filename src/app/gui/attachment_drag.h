#pragma once

// Attachments leave the window by drag: pressing on an attachment line or a
// picture and moving the mouse drags the decoded file, offered as a
// text/uri-list of a copy written under its plain name into a folder of this
// window inside the private temporary folder (the one the HTML copy uses).
// The copies and their folder go when the window does.

#include <QMimeData>
#include <QObject>
#include <QPoint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quillet {

class TTextEdit;
class t_mimeparts;
struct t_block;

class t_attachmentdrag : public QObject {
    Q_OBJECT
public:
    t_attachmentdrag(TTextEdit &view, std::function<const t_mimeparts *()> parts);
    ~t_attachmentdrag() override;
    t_attachmentdrag(const t_attachmentdrag &) = delete;
    t_attachmentdrag &operator=(const t_attachmentdrag &) = delete;

    // The data a drag of item offers: the URL of its copy, written on the
    // first drag; nullptr for items that show no part with a body.
    [[nodiscard]] std::unique_ptr<QMimeData> DragData(const t_block &item);

    // Carries out a drag of data; by default QDrag with the copy action.
    std::function<void(std::unique_ptr<QMimeData> data)> RunDrag;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // The copy of the part item shows, written when first asked for.
    [[nodiscard]] std::string CopyOf(const t_block &item);

    TTextEdit &m_view;
    std::function<const t_mimeparts *()> m_parts;
    const t_block *m_pressed = nullptr;
    QPoint m_pressAt;
    // This window's folder for the copies, made with the first copy.
    std::string m_folder;
    std::map<int, std::string> m_copies; // part index -> path
};

} // namespace quillet
