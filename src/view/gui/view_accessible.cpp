/*
 * Lets assistive tools read a text view through Qt's accessibility: the view is one read-only
 * document, and its links, attachment lines and pictures are child items that can be pressed or
 * asked for their menu. Qt gets a view's interface from the factory on first need; queries then go
 * through Text() and Children(), which fill their caches late and renew them when the document
 * went stale. The other way round, the Announce functions turn the view's changes into events,
 * sent through one shared function pointer. A view's navigator must exist before MakeAccessible,
 * which connects to it only if it finds one.
 */
#include "view/gui/view_accessible.h"

#include "platform/gui/message_boxes.h"
#include "platform/qt/qt_text.h"
#include "view/gui/item_navigator.h"
#include "view/gui/text_edit.h"
#include "view/item_focus.h"
#include "view/view_text.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <algorithm>
#include <vector>

namespace quillet {

namespace {

    // Named ahead because the two classes refer to each other: items keep a reference to the
    // view's interface, which makes and deletes them. The item methods that need its members are
    // defined below both.
    class t_viewaccessible;

    // Where the events go. Listening() also compares it with Qt's own function to tell whether
    // another one is installed.
    t_announcer g_announcer = &QAccessible::updateAccessibility;

    // Set on a view once its interface exists: something reads the view, and
    // its changes are worth telling.
    constexpr const char *kReadProperty = "quilletAccessibleRead";

    // Built from width and height because QRect's right() is inclusive: Left 10 and a width of 20
    // give a right() of 29.
    QRect ToQRect(const t_rect &r)
    {
        return { r.Left, r.Top, r.Width(), r.Height() };
    }

    // A link, attachment line or picture of the view.
    class t_itemaccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
    public:
        // Takes the item's index and its address. The address serves only for comparison in
        // Item(), which reaches the block anew through the index, as the document may have changed
        // meanwhile.
        t_itemaccessible(t_viewaccessible &view, std::size_t index, const t_block *item)
            : m_view(view)
            , m_index(index)
            , m_item(item)
        {
        }

        // Gives nullptr once the document no longer has this block at this index, so callers test
        // the result before they touch the block.
        [[nodiscard]] t_block *Item() const;

        [[nodiscard]] bool isValid() const override { return Item() != nullptr; }
        // An item is no QObject: Qt knows it by the id from its registration, and events about it
        // are built from the interface.
        [[nodiscard]] QObject *object() const override { return nullptr; }
        [[nodiscard]] QWindow *window() const override;
        [[nodiscard]] QAccessibleInterface *parent() const override;
        [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
        [[nodiscard]] int childCount() const override { return 0; }
        int indexOfChild(const QAccessibleInterface *) const override { return -1; }
        [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }
        [[nodiscard]] QString text(QAccessible::Text t) const override;
        void setText(QAccessible::Text, const QString &) override { }
        [[nodiscard]] QRect rect() const override;
        [[nodiscard]] QAccessible::Role role() const override
        {
            const t_block *item = Item();
            if (item == nullptr)
                return QAccessible::NoRole;
            if (item->ItemKind == ikAttachment)
                return QAccessible::Button;
            if (item->ItemKind == ikPicture)
                return QAccessible::Graphic;
            // Whatever is neither attachment nor picture counts as a link here; state() sets
            // linked more narrowly, for ikUrl and ikMail.
            return QAccessible::Link;
        }
        [[nodiscard]] QAccessible::State state() const override;
        void *interface_cast(QAccessible::InterfaceType t) override
        {
            // The cast must come before the conversion to void*: with two base classes, the action
            // part lies at another address than the start of the object.
            return t == QAccessible::ActionInterface
                ? static_cast<QAccessibleActionInterface *>(this)
                : nullptr;
        }

        // Qt's predefined names, which doAction and keyBindingsForAction compare against.
        [[nodiscard]] QStringList actionNames() const override
        {
            return { pressAction(), showMenuAction() };
        }
        void doAction(const QString &actionName) override;
        // Names the keys that the navigator's event filter takes for the same two actions.
        [[nodiscard]] QStringList keyBindingsForAction(const QString &actionName) const override
        {
            if (actionName == pressAction())
                return { QStringLiteral("Return") };
            if (actionName == showMenuAction())
                return { QStringLiteral("Menu"), QStringLiteral("Shift+F10") };
            return {};
        }

    private:
        // Outlives the item, since the view's interface deletes its items in its own destructor.
        t_viewaccessible &m_view;
        std::size_t m_index;
        const t_block *m_item;
    };

    class t_viewaccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
    public:
        explicit t_viewaccessible(TTextEdit *view)
            : QAccessibleWidget(view, QAccessible::Document)
            , m_edit(view)
        {
            // Listening() tests this mark before it asks Qt for the interface, so it is set where
            // the interface is made.
            view->setProperty(kReadProperty, true);
        }
        // The items hold a reference to this object, so they must go before it does.
        ~t_viewaccessible() override { DropChildren(); }

        [[nodiscard]] TTextEdit &Edit() const { return *m_edit; }

        // The text, read anew when the document changed.
        const t_viewtext &Text() const
        {
            if (!m_built || m_text.Stale(*m_edit)) {
                Guarded([this] { m_text.Build(*m_edit); });
                m_built = true;
                // The items were made from indices into the old document, so they go together with
                // the old text. Children() makes new ones at the next request.
                DropChildren();
            }
            return m_text;
        }
        // The text before a rebuild, to announce the change.
        [[nodiscard]] std::string TextBefore() const
        {
            // Read directly, because Text() would rebuild a stale text and the old one would be
            // lost.
            return m_built ? m_text.Text() : std::string();
        }
        void Rebuild() const
        {
            // Clearing the flag forces the build even where Stale() reports no change.
            m_built = false;
            Text();
        }

        // The reachable items' interfaces, made when first asked for.
        const std::vector<QAccessible::Id> &Children() const
        {
            // Must come first: with a stale document it drops the children and clears
            // m_childrenMade, so the list below is made for the present blocks.
            Text();
            // A flag rather than a test for an empty list, so a view without items is not searched
            // again at each request.
            if (!m_childrenMade) {
                for (std::size_t index : ReachableItems(m_edit->Blocks())) {
                    auto *child = new t_itemaccessible(const_cast<t_viewaccessible &>(*this), index,
                        &m_edit->Blocks().Item(index));
                    // The cache owns the interface from here on; DropChildren
                    // deletes it through the cache.
                    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
                    m_children.push_back(QAccessible::registerAccessibleInterface(child));
                    // Kept parallel to m_children: entry i of both lists belongs to the same item,
                    // which ChildOf relies on.
                    m_childIndex.push_back(index);
                }
                m_childrenMade = true;
            }
            return m_children;
        }
        // The child interface of the item, or nullptr.
        QAccessibleInterface *ChildOf(const t_block *item) const
        {
            // Children() has just brought the stored indices up to date, so they can be used to
            // compare the blocks by address.
            const std::vector<QAccessible::Id> &ids = Children();
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (&m_edit->Blocks().Item(m_childIndex[i]) == item)
                    return QAccessible::accessibleInterface(ids[i]);
            return nullptr;
        }

        // QAccessibleInterface
        void *interface_cast(QAccessible::InterfaceType t) override
        {
            // The text interface is this class's own addition; requests for other types keep the
            // widget's answers.
            if (t == QAccessible::TextInterface)
                return static_cast<QAccessibleTextInterface *>(this);
            return QAccessibleWidget::interface_cast(t);
        }
        QAccessible::State state() const override
        {
            // Starts from the widget's own state, so what Qt reports there, such as being
            // disabled, is kept.
            QAccessible::State s = QAccessibleWidget::state();
            s.readOnly = true;
            s.multiLine = true;
            s.selectableText = true;
            s.focusable = true;
            return s;
        }
        int childCount() const override { return static_cast<int>(Children().size()); }
        QAccessibleInterface *child(int index) const override
        {
            const std::vector<QAccessible::Id> &ids = Children();
            return index >= 0 && static_cast<std::size_t>(index) < ids.size()
                ? QAccessible::accessibleInterface(ids[static_cast<std::size_t>(index)])
                : nullptr;
        }
        int indexOfChild(const QAccessibleInterface *child) const override
        {
            const std::vector<QAccessible::Id> &ids = Children();
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (QAccessible::accessibleInterface(ids[i]) == child)
                    return static_cast<int>(i);
            return -1;
        }
        QAccessibleInterface *childAt(int x, int y) const override
        {
            // x and y are screen coordinates. They are mapped to the viewport and from there to
            // the document, in whose coordinates the items are looked up.
            const QPoint p = m_edit->viewport()->mapFromGlobal(QPoint(x, y));
            const t_block *item = m_edit->Blocks().ItemAt(m_edit->ToLogical(p.x(), p.y()));
            return item != nullptr && Reachable(*item) ? ChildOf(item) : nullptr;
        }
        QAccessibleInterface *focusChild() const override
        {
            // The item with the navigator's focus frame counts as the focused child, although Qt's
            // keyboard focus stays on the view. Without a navigator there is none.
            const t_itemnavigator *navigator = t_itemnavigator::Of(m_edit);
            const t_block *item = navigator != nullptr ? navigator->Focused() : nullptr;
            return item != nullptr ? ChildOf(item) : nullptr;
        }

        // QAccessibleTextInterface
        void selection(int selectionIndex, int *startOffset, int *endOffset) const override
        {
            std::size_t start = 0;
            std::size_t end = 0;
            // There is one selection at most, so any other index gives 0 and 0.
            if (selectionIndex == 0)
                Text().Selection(*m_edit, start, end);
            *startOffset = static_cast<int>(start);
            *endOffset = static_cast<int>(end);
        }
        int selectionCount() const override { return m_edit->SelectionEmpty() ? 0 : 1; }
        void addSelection(int startOffset, int endOffset) override
        {
            // With room for only one selection, adding one replaces what was selected.
            setSelection(0, startOffset, endOffset);
        }
        void removeSelection(int selectionIndex) override
        {
            // cursorPosition() gives the end of a selection, so one from 3 to 7 becomes the empty
            // range at 7.
            if (selectionIndex == 0)
                setCursorPosition(cursorPosition());
        }
        void setSelection(int selectionIndex, int startOffset, int endOffset) override
        {
            if (selectionIndex != 0)
                return;
            const std::size_t start = Offset(startOffset);
            const std::size_t end = Offset(endOffset);
            // The caret takes the higher offset, so 3 to 7 and 7 to 3 both leave it at 7. It is
            // set before Select runs, so a selection handler that asks for it reads the new value.
            m_cursor = static_cast<int>(std::max(start, end));
            Guarded([&] { Text().Select(*m_edit, start, end); });
        }
        // With a selection, the caret is its end. Otherwise it is m_cursor, cut to the present
        // length because the text may have become shorter since: 40 in a text of 25 characters
        // gives 25.
        int cursorPosition() const override
        {
            std::size_t start = 0;
            std::size_t end = 0;
            Text().Selection(*m_edit, start, end);
            return end > start ? static_cast<int>(end)
                               : std::min(m_cursor, static_cast<int>(Text().Length()));
        }
        // The caret without the selection: where the keyboard's focus is.
        void MoveCaret(int position) { m_cursor = static_cast<int>(Offset(position)); }
        void setCursorPosition(int position) override
        {
            m_cursor = static_cast<int>(Offset(position));
            Guarded([&] { Text().Select(*m_edit, Offset(position), Offset(position)); });
        }
        QString text(int startOffset, int endOffset) const override
        {
            const std::string &all = Text().Text();
            const std::size_t start = Offset(startOffset);
            // Kept from falling below start, or end - start would wrap round as an unsigned
            // number. A reversed range gives an empty text.
            const std::size_t end = std::max(start, Offset(endOffset));
            return Cp1251ToQString(std::string_view(all).substr(start, end - start));
        }
        // Finds the unit at offset, then the one that holds the character just before it. With the
        // lines "ab" and "cd", offset 4 lies in 3 to 5, so offset 2 is looked up next and gives 0
        // to 3, the first line with its break.
        QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
            int *endOffset) const override
        {
            int start = 0;
            int end = 0;
            Boundary(offset, type, start, end);
            // Nothing lies before the first unit, which is told by -1 in both offsets and an empty
            // text.
            if (start <= 0) {
                *startOffset = *endOffset = -1;
                return {};
            }
            Boundary(start - 1, type, *startOffset, *endOffset);
            return text(*startOffset, *endOffset);
        }
        // The end of one unit is the first offset of the next, so it is looked up without a step.
        // By words, offset 0 of "ab cd" lies in 0 to 2, and the next unit is the space, 2 to 3,
        // not "cd".
        QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
            int *endOffset) const override
        {
            int start = 0;
            int end = 0;
            Boundary(offset, type, start, end);
            if (end >= characterCount()) {
                *startOffset = *endOffset = -1;
                return {};
            }
            Boundary(end, type, *startOffset, *endOffset);
            return text(*startOffset, *endOffset);
        }
        QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
            int *endOffset) const override
        {
            Boundary(offset, type, *startOffset, *endOffset);
            return text(*startOffset, *endOffset);
        }
        int characterCount() const override { return static_cast<int>(Text().Length()); }
        QRect characterRect(int offset) const override
        {
            t_rect r;
            Guarded([&] { r = m_edit->ToClient(Text().CharRect(*m_edit, Offset(offset))); });
            // Only a rectangle without width and height is reported as empty. One with a height of
            // 14 but no width becomes 1 by 14, so the place can still be shown.
            if (r.IsEmpty() && r.Width() == 0 && r.Height() == 0)
                return {};
            return { m_edit->viewport()->mapToGlobal(QPoint(r.Left, r.Top)),
                QSize(std::max(1, r.Width()), std::max(1, r.Height())) };
        }
        int offsetAtPoint(const QPoint &point) const override
        {
            const QPoint p = m_edit->viewport()->mapFromGlobal(point);
            long long offset = -1;
            Guarded([&] { offset = Text().OffsetAt(*m_edit, m_edit->ToLogical(p.x(), p.y())); });
            return static_cast<int>(offset);
        }
        // Brings the start of the range into view; the end is not looked at.
        void scrollToSubstring(int startIndex, int /*endIndex*/) override
        {
            Guarded(
                [&] { m_edit->ScrollItemIntoView(Text().CharRect(*m_edit, Offset(startIndex))); });
        }
        QString attributes(int /*offset*/, int *startOffset, int *endOffset) const override
        {
            // One run without attributes over the whole text.
            *startOffset = 0;
            *endOffset = characterCount();
            return {};
        }

    private:
        // An offset of a caller, within the text.
        std::size_t Offset(int offset) const
        {
            // Negative offsets become 0 and those past the end become the length, itself allowed
            // as the place after the last character: in a text of 10, -1 gives 0 and 15 gives 10.
            return std::min(static_cast<std::size_t>(std::max(0, offset)), Text().Length());
        }

        // The range of the unit of type that holds offset: a character, a word
        // (letters and digits; anything else is a unit of one character), a
        // line with its line break (also for sentences and paragraphs), or
        // the whole text.
        void Boundary(int offset, QAccessible::TextBoundaryType type, int &start, int &end) const
        {
            const std::string &all = Text().Text();
            const int length = static_cast<int>(all.size());
            const int at = std::clamp(offset, 0, length);
            // Begins with the one-character unit, which is already the answer for CharBoundary and
            // for a word unit that is no letter or digit. At the end of the text it is empty, with
            // start and end both at the length.
            start = at;
            end = std::min(length, at + 1);
            switch (type) {
            case QAccessible::CharBoundary:
                break;
            case QAccessible::WordBoundary: {
                // One byte is one character: only the bytes looked at are
                // converted.
                const auto word = [&all](int i) {
                    const QString c = Cp1251ToQString(
                        std::string_view(all).substr(static_cast<std::size_t>(i), 1));
                    return !c.isEmpty() && c.at(0).isLetterOrNumber();
                };
                // Grows both ways from offset: in "ab, cd" offset 1 gives 0 to 2, while offset 2,
                // the comma, stays 2 to 3. The length is tested first because no character stands
                // there.
                if (at < length && word(at)) {
                    while (start > 0 && word(start - 1))
                        --start;
                    while (end < length && word(end))
                        ++end;
                }
                break;
            }
            case QAccessible::SentenceBoundary:
            case QAccessible::ParagraphBoundary:
            case QAccessible::LineBoundary: {
                // The search starts before at, so a line break belongs to the line it ends: with
                // the lines "ab" and "cd", offset 2 gives 0 to 3 and offset 3 gives 3 to 5. At 0
                // nothing lies before, and at - 1 would become npos and search the whole text.
                const std::size_t before =
                    at == 0 ? std::string::npos : all.rfind('\n', static_cast<std::size_t>(at - 1));
                start = before == std::string::npos ? 0 : static_cast<int>(before) + 1;
                const std::size_t after = all.find('\n', static_cast<std::size_t>(at));
                end = after == std::string::npos ? length : static_cast<int>(after) + 1;
                break;
            }
            case QAccessible::NoBoundary:
                start = 0;
                end = length;
                break;
            }
        }

        // Deletes through Qt's cache, which owns the interfaces, so ids that a tool still holds no
        // longer lead to an item. It is const because Text() calls it.
        void DropChildren() const
        {
            for (QAccessible::Id id : m_children)
                QAccessible::deleteAccessibleInterface(id);
            m_children.clear();
            m_childIndex.clear();
            m_childrenMade = false;
        }

        TTextEdit *m_edit;
        // The caches are mutable because Qt's queries are const and fill them on the way.
        mutable t_viewtext m_text;
        mutable bool m_built = false;
        mutable std::vector<QAccessible::Id> m_children;
        mutable std::vector<std::size_t> m_childIndex;
        mutable bool m_childrenMade = false;
        // The caret for when nothing is selected. It may lie past the end after a change of the
        // text, so it is read through cursorPosition().
        int m_cursor = 0;
        friend class t_itemaccessible;
    };

    t_block *t_itemaccessible::Item() const
    {
        // Tested first, because Edit() must not be followed once the widget is gone.
        if (!m_view.isValid())
            return nullptr;
        t_blocks &blocks = m_view.Edit().Blocks();
        // Both tests are needed: a changed document may be shorter than the index, or have another
        // block there. m_item may point to a deleted block, so it is compared and not followed.
        return m_index < blocks.Count() && &blocks.Item(m_index) == m_item ? &blocks.Item(m_index)
                                                                           : nullptr;
    }

    QWindow *t_itemaccessible::window() const
    {
        return m_view.window();
    }

    QAccessibleInterface *t_itemaccessible::parent() const
    {
        return &m_view;
    }

    QString t_itemaccessible::text(QAccessible::Text t) const
    {
        const t_block *item = Item();
        if (item == nullptr || t != QAccessible::Name)
            return {};
        if (!item->Text.empty())
            return Cp1251ToQString(item->Text);
        // An item without text of its own gets its name from the navigator's callback. With no
        // navigator or no callback the name stays empty.
        const t_itemnavigator *navigator = t_itemnavigator::Of(&m_view.Edit());
        std::string name;
        if (navigator != nullptr && navigator->ItemName)
            Guarded([&] { name = navigator->ItemName(*item); });
        return Cp1251ToQString(name);
    }

    QRect t_itemaccessible::rect() const
    {
        const t_block *item = Item();
        if (item == nullptr)
            return {};
        TTextEdit &edit = m_view.Edit();
        const QRect r = ToQRect(edit.ToClient(item->ItemRect));
        // Only the corner is mapped to the screen; the size is the same in both.
        return { edit.viewport()->mapToGlobal(r.topLeft()), r.size() };
    }

    QAccessible::State t_itemaccessible::state() const
    {
        QAccessible::State s;
        const t_block *item = Item();
        if (item == nullptr) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.linked = item->ItemKind == ikUrl || item->ItemKind == ikMail;
        const t_itemnavigator *navigator = t_itemnavigator::Of(&m_view.Edit());
        s.focused = navigator != nullptr && navigator->Focused() == item;
        TTextEdit &edit = m_view.Edit();
        // A partly visible item counts as on screen: in a viewport 300 high, one from 290 to 310
        // does, while one that starts at 300 is offscreen.
        if (!QRect(QPoint(0, 0), edit.viewport()->size())
                 .intersects(ToQRect(edit.ToClient(item->ItemRect))))
            s.offscreen = true;
        return s;
    }

    void t_itemaccessible::doAction(const QString &actionName)
    {
        t_block *item = Item();
        if (item == nullptr)
            return;
        TTextEdit &edit = m_view.Edit();
        // Pressing goes straight to the view. The menu goes through the navigator, which also
        // makes the item the focused one; in a view without a navigator nothing opens. Other
        // action names are ignored.
        if (actionName == pressAction()) {
            Guarded([&] { edit.ActivateItem(item); });
        } else if (actionName == showMenuAction()) {
            if (t_itemnavigator *navigator = t_itemnavigator::Of(&edit))
                navigator->OpenPopupFor(item);
        }
    }

    // Qt calls this for objects of other classes too, and nullptr leaves those to other factories.
    // Qt's cache owns the interface returned.
    QAccessibleInterface *ViewFactory(const QString & /*key*/, QObject *object)
    {
        if (auto *view = qobject_cast<TTextEdit *>(object))
            return new t_viewaccessible(view);
        return nullptr;
    }

    // The view's interface once something has read the view (an assistive
    // tool through the bridge), else nullptr: nothing needs telling then,
    // and nothing is built. Qt makes the interface on any change of the
    // view's accessible name, so without an active assistive tool (or an
    // announcer of a test) nobody listens: a whole message's text is not
    // converted for nobody.
    t_viewaccessible *Listening(TTextEdit &view)
    {
        if (g_announcer == &QAccessible::updateAccessibility && !QAccessible::isActive())
            return nullptr;
        // Must come before the query below, which would itself make the interface of a view that
        // nothing has read yet.
        if (!view.property(kReadProperty).toBool())
            return nullptr;
        return dynamic_cast<t_viewaccessible *>(QAccessible::queryAccessibleInterface(&view));
    }

    void AnnounceSelection(TTextEdit &view)
    {
        t_viewaccessible *iface = Listening(view);
        if (iface == nullptr)
            return;
        int start = 0;
        int end = 0;
        iface->selection(0, &start, &end);
        QAccessibleTextSelectionEvent selection(&view, start, end);
        selection.setCursorPosition(end);
        g_announcer(&selection);
    }

    void AnnounceFocus(TTextEdit &view, const t_block *item)
    {
        t_viewaccessible *iface = Listening(view);
        // A lost focus, told by a null item, is not announced.
        if (iface == nullptr || item == nullptr)
            return;
        if (QAccessibleInterface *child = iface->ChildOf(item)) {
            QAccessibleEvent focus(child, QAccessible::Focus);
            g_announcer(&focus);
        }
        // The caret of the text moves to the focused item's start.
        const long long offset = iface->Text().ItemOffset(view, *item);
        // A negative offset means the item has no place in the text, and the caret stays.
        // Otherwise it moves before the event goes out, so a tool that answers by asking for the
        // cursor gets the same offset while nothing is selected.
        if (offset >= 0) {
            iface->MoveCaret(static_cast<int>(offset));
            QAccessibleTextCursorEvent caret(&view, static_cast<int>(offset));
            g_announcer(&caret);
        }
    }

} // namespace

void InstallViewAccessibility()
{
    // The initialiser of a static runs once, so the factory is installed a single time however
    // many views call this.
    static const bool installed = [] {
        QAccessible::installFactory(ViewFactory);
        return true;
    }();
    (void)installed;
}

void MakeAccessible(TTextEdit &view)
{
    InstallViewAccessibility();
    // Replaces a handler set on the view before.
    view.OnSelectionChange = [&view](t_textcontrol &) { AnnounceSelection(view); };
    // The view is the connection's context, so the connection ends with it. Each call adds one: a
    // second call for the same view would announce focus changes twice.
    if (t_itemnavigator *navigator = t_itemnavigator::Of(&view))
        QObject::connect(navigator, &t_itemnavigator::FocusChanged, &view,
            [&view](t_block *item) { AnnounceFocus(view, item); });
}

void AnnounceTextChanged(TTextEdit &view)
{
    t_viewaccessible *iface = Listening(view);
    if (iface == nullptr)
        return;
    // Copied before Rebuild() overwrites it. The change is told as the whole text replaced from
    // offset 0, not as a difference: "ab" becoming "abc" is two characters out and three in.
    const std::string before = iface->TextBefore();
    iface->Rebuild();
    QAccessibleTextUpdateEvent update(
        &view, 0, Cp1251ToQString(before), Cp1251ToQString(iface->Text().Text()));
    g_announcer(&update);
}

} // namespace quillet

namespace quillet {

t_announcer SetAnnouncer(t_announcer announcer)
{
    const t_announcer previous = g_announcer;
    // nullptr puts Qt's own function back. The previous one is returned so that a caller can
    // restore it later.
    g_announcer = announcer != nullptr ? announcer : &QAccessible::updateAccessibility;
    return previous;
}

} // namespace quillet
