// The theme's answers kept between runs: what one run adds a later run (a new
// cache object on the same file) reads back exactly, a file of another key or
// a damaged one is an empty cache, and the icons handed out through the cache
// are the pixels Qt's own lookup gives.

#include "platform/icon_handle.h"
#include "platform/qt/theme_icon_cache.h"
#include "platform/qt/theme_icons.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <fstream>
#include <string>

using namespace quillet;

namespace {

t_raster Gradient(int width, int height)
{
    t_raster raster;
    raster.Width = width;
    raster.Height = height;
    for (int i = 0; i < width * height; ++i)
        raster.Pixels.push_back(0x01020304U * static_cast<t_pixel>(i + 1) ^ 0xff00ff00U);
    return raster;
}

class ThemeIconCache : public ::testing::Test {
protected:
    [[nodiscard]] std::string File() const { return m_dir.path().toStdString() + "/sub/icons"; }
    QTemporaryDir m_dir;
};

TEST_F(ThemeIconCache, WhatOneRunAddsALaterRunReadsBack)
{
    const t_raster icon = Gradient(16, 16);
    const t_raster wide = Gradient(32, 16);
    {
        t_themeiconcache cache(File(), "theme=A");
        EXPECT_FALSE(cache.HasIcon("text-plain").has_value());
        cache.AddHasIcon("text-plain", false);
        cache.AddHasIcon("text-x-generic", true);
        cache.AddIcon("text-x-generic", 16, icon);
        cache.AddIcon("text-x-generic", 32, wide);
        cache.AddIcon("no-such-icon", 16, t_raster {});
        cache.AddHasIcon("two\nlines", true);
    }
    t_themeiconcache later(File(), "theme=A");
    EXPECT_EQ(later.HasIcon("text-plain"), std::optional<bool>(false));
    EXPECT_EQ(later.HasIcon("text-x-generic"), std::optional<bool>(true));
    EXPECT_FALSE(later.HasIcon("two\nlines").has_value());
    EXPECT_FALSE(later.HasIcon("image-x-generic").has_value());
    const auto small = later.Icon("text-x-generic", 16);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->Width, 16);
    EXPECT_EQ(small->Pixels, icon.Pixels);
    const auto large = later.Icon("text-x-generic", 32);
    ASSERT_TRUE(large.has_value());
    EXPECT_EQ(large->Width, 32);
    EXPECT_EQ(large->Height, 16);
    EXPECT_EQ(large->Pixels, wide.Pixels);
    const auto none = later.Icon("no-such-icon", 16);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->IsEmpty());
    EXPECT_FALSE(later.Icon("text-x-generic", 24).has_value());
}

TEST_F(ThemeIconCache, AnotherKeyOrADamagedFileIsAnEmptyCache)
{
    {
        t_themeiconcache cache(File(), "theme=A");
        cache.AddHasIcon("folder", true);
        cache.AddIcon("folder", 16, Gradient(16, 16));
    }
    t_themeiconcache other(File(), "theme=B");
    EXPECT_FALSE(other.HasIcon("folder").has_value());
    EXPECT_FALSE(other.Icon("folder", 16).has_value());

    // Cut inside the pixels, or a side past any icon's: what came before the
    // damaged entry stays, nothing after it is read.
    std::string whole;
    {
        std::ifstream in(File(), std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Damage {
        const char *name;
        std::string text;
    };
    const Damage damages[] = {
        { "cut", whole.substr(0, whole.size() - 100) },
        { "huge side", "quillet theme icons 1\ntheme=A\nh 1 folder\ni 16 100000 16 folder\n" },
        { "garbage", "quillet theme icons 1\ntheme=A\nh 1 folder\nzzz\n" },
        { "empty", "" },
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << damage.text;
        t_themeiconcache cache(File(), "theme=A");
        EXPECT_FALSE(cache.Icon("folder", 16).has_value());
        EXPECT_EQ(cache.HasIcon("folder").has_value(), !damage.text.empty());
    }
}

// Through the cache, twice (the second answer from the cache), the pixels of
// Qt's own lookup in the system's theme.
TEST(ThemeIcons, TheCachedIconIsQtsOwnLookup)
{
    QStandardPaths::setTestModeEnabled(true);
    // The themes of the system's data folders, as the viewer sets them.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &dir :
        qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
            .split(u':'))
        paths.append(dir + QStringLiteral("/icons"));
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    ASSERT_TRUE(QIcon::hasThemeIcon(QStringLiteral("text-x-generic")));
    for (const char *name : { "text-x-generic", "folder", "no-such-icon-anywhere" }) {
        SCOPED_TRACE(name);
        const bool has = QIcon::hasThemeIcon(QString::fromLatin1(name));
        EXPECT_EQ(ThemeHasIcon(name), has);
        EXPECT_EQ(ThemeHasIcon(name), has);
        const QIcon direct = QIcon::fromTheme(QString::fromLatin1(name));
        for (int pass = 0; pass < 2; ++pass) {
            const auto icon = ThemeIcon(name, 16);
            if (direct.isNull()) {
                EXPECT_EQ(icon, nullptr);
                continue;
            }
            ASSERT_NE(icon, nullptr);
            const QImage image =
                direct.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
            const t_raster &raster = icon->Color;
            ASSERT_EQ(raster.Width, image.width());
            ASSERT_EQ(raster.Height, image.height());
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ASSERT_EQ(raster.At(x, y), image.pixel(x, y)) << x << "," << y;
        }
    }
}

} // namespace
