// The application as the program prepares it: apart from the other window tests, since
// it changes the application's translation and locale for the rest of the run.
#include "ui/qt_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#include <memory>

namespace tankora {
namespace {

TEST(Application, SpeaksChineseWhateverTheUsersLocale) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(prepareApplication(*qApp)) << "Qt's Chinese translation (qt6-translations-l10n) is missing";
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);

    // The edit boxes' own context menu.
    QLineEdit edit;
    edit.setText(QStringLiteral("x"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) texts << action->text();
    }
    ASSERT_FALSE(texts.isEmpty());
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains(QStringLiteral("Undo")) || text.contains(QStringLiteral("Copy")) ||
                     text.contains(QStringLiteral("Paste")) || text.contains(QStringLiteral("Select All")))
            << text.toStdString();
    }
    EXPECT_TRUE(texts.join(QString()).contains(QString::fromUtf8("复制"))) << texts.join(u'|').toStdString();

    // The date picker's calendar names its months and days in Chinese.
    QDateTimeEdit date;
    date.setCalendarPopup(true);
    QCalendarWidget* calendar = date.calendarWidget();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->locale().language(), QLocale::Chinese);
    EXPECT_EQ(calendar->locale().standaloneMonthName(3), QString::fromUtf8("三月"));
}

TEST(Application, WindowsCarryTheProgramsIconAndDesktopName) {
    prepareApplication(*qApp);
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("tankora"));
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_GE(icon.availableSizes().size(), 4);
    // Drawn, not blank: the icon's green ground shows in its middle.
    const QImage image = icon.pixmap(64, 64).toImage();
    ASSERT_EQ(image.size(), QSize(64, 64));
    const QColor middle = image.pixelColor(8, 32);
    EXPECT_EQ(middle.alpha(), 255);
    EXPECT_EQ(middle.name(), QStringLiteral("#2f6f4f"));
    QWidget window;
    EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey());
}

}  // namespace
}  // namespace tankora
