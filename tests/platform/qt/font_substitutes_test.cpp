// The Windows faces the view asks for and the installed faces drawn for them:
// each face resolves to its first installed stand-in, the stand-ins are the
// installed faces nearest to the original in width on Latin and Cyrillic
// text, and installing twice changes nothing.

#include "platform/qt/font_substitutes.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStandardPaths>

#include <cmath>
#include <vector>

using namespace quillet;

namespace {

// One Latin and one Cyrillic pangram: the text the widths are measured on.
const QString &Sample()
{
    static const QString text = QString::fromUtf8(
        "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs. "
        "Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая электрификация "
        "южных губерний даст мощный толчок подъёму сельского хозяйства.");
    return text;
}

// The sample's average advance of a character, in 1/2048 em.
double AverageWidth(const QString &family)
{
    QFont f(family);
    f.setPixelSize(2048);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return QFontMetricsF(f).horizontalAdvance(Sample()) / static_cast<double>(Sample().size());
}

struct t_facerow {
    const char *Face;
    // The original's published average width of Latin text against Arial's
    // 975 (one weighting for every face), or, for the bitmap MS Sans Serif,
    // its own width on the sample (its 8-point Cyrillic strike).
    double Published;
    bool Absolute;
    bool Serif;
};

const t_facerow kFaces[] = {
    { "Segoe UI", 970, false, false },
    { "Tahoma", 967, false, false },
    { "MS Sans Serif", 991, true, false },
    { "Verdana", 1108, false, false },
    { "Times New Roman", 890, false, true },
};

// The candidates of the font packages the setup installs.
const QStringList kSans { QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans Display"),
    QStringLiteral("Open Sans"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans") };
const QStringList kSerif { QStringLiteral("Liberation Serif"), QStringLiteral("Noto Serif"),
    QStringLiteral("DejaVu Serif") };

bool Installed(const QString &family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

class FontSubstitutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Installed(QStringLiteral("Liberation Sans")))
            GTEST_SKIP() << "fonts-liberation2 is not installed";
        InstallFontSubstitutes();
    }
};

TEST_F(FontSubstitutes, EachFaceIsDrawnWithItsFirstInstalledStandIn)
{
    const bool wine = !QStandardPaths::locate(
        QStandardPaths::GenericDataLocation, QStringLiteral("wine/fonts/tahoma.ttf"))
                           .isEmpty();
    for (const t_facerow &row : kFaces) {
        SCOPED_TRACE(row.Face);
        const QString face = QLatin1String(row.Face);
        QString expected;
        if (face == QLatin1String("Tahoma") && wine) {
            expected = face;
        } else {
            for (const QString &standIn : FaceStandIns(face))
                if (Installed(standIn) && expected.isEmpty())
                    expected = standIn;
        }
        ASSERT_FALSE(expected.isEmpty());
        for (const bool bold : { false, true }) {
            QFont f(face);
            f.setPixelSize(17);
            f.setBold(bold);
            EXPECT_EQ(QFontInfo(f).family(), expected) << (bold ? "bold" : "regular");
        }
    }
}

TEST_F(FontSubstitutes, EachFaceIsDrawnWithTheInstalledCandidateNearestInWidth)
{
    // The published figures are scaled to the sample by Liberation Sans,
    // Arial's metric copy.
    const double arial = AverageWidth(QStringLiteral("Liberation Sans"));
    for (const t_facerow &row : kFaces) {
        SCOPED_TRACE(row.Face);
        const double target = row.Absolute ? row.Published : row.Published / 975 * arial;
        const QString drawn = QFontInfo(QFont(QLatin1String(row.Face))).family();
        const double distance = std::abs(AverageWidth(drawn) - target);
        EXPECT_LT(distance / target, 0.02) << drawn.toStdString() << " " << AverageWidth(drawn);
        // No candidate is nearer (by more than half a percent, the figures'
        // own precision).
        for (const QString &other : row.Serif ? kSerif : kSans) {
            if (Installed(other)) {
                EXPECT_LE(distance, std::abs(AverageWidth(other) - target) + 0.005 * target)
                    << other.toStdString();
            }
        }
        // The stand-ins come in order of distance.
        double previous = 0;
        for (const QString &standIn : FaceStandIns(QLatin1String(row.Face))) {
            if (!Installed(standIn))
                continue;
            const double d = std::abs(AverageWidth(standIn) - target);
            EXPECT_GE(d, previous) << standIn.toStdString();
            previous = d;
        }
    }
}

TEST_F(FontSubstitutes, InstallingAgainChangesNothing)
{
    std::vector<QStringList> before;
    for (const t_facerow &row : kFaces)
        before.push_back(QFont::substitutes(QLatin1String(row.Face)));
    const QStringList families = QFontDatabase::families();
    InstallFontSubstitutes();
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(QFont::substitutes(QLatin1String(kFaces[i].Face)), before[i]) << kFaces[i].Face;
    EXPECT_EQ(QFontDatabase::families(), families);
}

TEST(FaceStandIns, OtherFacesHaveNone)
{
    EXPECT_TRUE(FaceStandIns(QStringLiteral("Arial")).isEmpty());
    EXPECT_EQ(
        FaceStandIns(QStringLiteral("Verdana")), QStringList { QStringLiteral("DejaVu Sans") });
}

} // namespace
