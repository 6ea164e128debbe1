#include "visual/gui/form_font.h"

#include "platform/cp1251.h"
#include "platform/desktop_values.h"
#include "platform/font_record.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>

namespace quillet {

namespace {

    QString Face(const std::string &cp1251)
    {
        return QString::fromStdString(Cp1251ToUtf8(cp1251));
    }

    bool FromSystem(QFontDatabase::SystemFont which, t_fontrecord &font)
    {
        const QFont f = QFontDatabase::systemFont(which);
        if (f.family().isEmpty() || f.pointSize() <= 0)
            return false;
        // The family the font is drawn with: a generic name ("Sans Serif"
        // where no desktop sets the font) has no fonts of its own, and Qt
        // would have fontconfig sort every installed font for it on each
        // style and script it is drawn in; the family it resolves to is found
        // at once.
        font.Name = Utf8ToCp1251(QFontInfo(f).family().toStdString());
        font.Size = f.pointSize();
        return true;
    }

} // namespace

void LoadDesktopFonts()
{
    if (!FromSystem(QFontDatabase::GeneralFont, StatusFont))
        StatusFont.Size = 9;
    FromSystem(QFontDatabase::GeneralFont, MessageFont);
    StatusFont.Color = clInfoText;
    MessageFont.Color = clWindowText;
}

void AdaptFormFont(QWidget &control)
{
    const QString oldName = control.font().family();
    const int oldSize = control.font().pointSize();
    const QString newName = Face(MessageFont.Name);
    const int newSize = MessageFont.Size;

    QFont f = control.font();
    f.setFamily(newName);
    f.setPointSize(newSize);
    control.setFont(f);

    for (QWidget *child : control.findChildren<QWidget *>()) {
        // A widget without a font of its own follows its parent already.
        if (!child->testAttribute(Qt::WA_SetFont))
            continue;
        QFont cf = child->font();
        if (cf.family() == oldName)
            cf.setFamily(newName);
        if (cf.pointSize() == oldSize)
            cf.setPointSize(newSize);
        child->setFont(cf);
    }
}

} // namespace quillet
